// The store's documents and the seals placed on them.
#include "storefixture.h"

namespace {

// Builds an unsaved document whose fileName is the text after the last slash, so "/x.pdf" gives
// "x.pdf"; size and page count are fixed.
PdfFile document(const QString &path, int64_t addedTime, int64_t sortOrder = 0)
{
    PdfFile file;
    file.path = path;
    file.fileName = path.section('/', -1);
    file.fileSize = 123456;
    file.addedTime = addedTime;
    file.pageCount = 12;
    file.sortOrder = sortOrder;
    return file;
}

// Builds an unsaved placed seal with seal id 4, fractional positions and a negative rotation, so a
// round trip must keep non-integer reals.
SealedItem placed(const QString &pdfPath, int64_t page, int64_t addedTime)
{
    SealedItem item;
    item.pdfPath = pdfPath;
    item.sealId = 4;
    item.pageNumber = page;
    item.xPercentage = 12.5;
    item.yPercentage = 87.25;
    item.rotation = -15.5;
    item.addedTime = addedTime;
    return item;
}

// Compares field by field, so a failure names the field that differs.
void expectSameDocument(const PdfFile &actual, const PdfFile &expected)
{
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.path, expected.path);
    EXPECT_EQ(actual.fileName, expected.fileName);
    EXPECT_EQ(actual.fileSize, expected.fileSize);
    EXPECT_EQ(actual.addedTime, expected.addedTime);
    EXPECT_EQ(actual.pageCount, expected.pageCount);
    EXPECT_EQ(actual.sortOrder, expected.sortOrder);
}

QStringList paths(const QList<PdfFile> &files)
{
    QStringList result;
    for (const PdfFile &file : files)
        result << file.path;
    return result;
}

} // namespace

TEST_F(StoreTest, documentRoundTripKeepsEveryField)
{
    // The path has a non-ASCII folder and file name plus a space; sortOrder 3 round-trips a
    // non-default value.
    PdfFile file = document("/home/user/合同/协议 v2.pdf", 1700000000, 3);
    file.id = store().addPdfFile(file);
    ASSERT_GT(file.id, 0);

    const QList<PdfFile> files = store().getAllPdfFiles();
    ASSERT_EQ(files.size(), 1);
    expectSameDocument(files[0], file);
    // section('/', -1) took everything after the last slash, the space included.
    EXPECT_EQ(files[0].fileName, "协议 v2.pdf");
}

TEST_F(StoreTest, documentWithoutPathOrFileNameIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char *name;
        QString path;
        QString fileName;
    };
    // Each case overwrites the path or file name after document() has filled both.
    for (const Case &c : {Case{"empty file name", "/a.pdf", ""}, Case{"empty path", "", "a.pdf"},
                          Case{"both empty", "", ""}}) {
        PdfFile file = document("/x.pdf", 1);
        file.path = c.path;
        file.fileName = c.fileName;
        testing::internal::CaptureStdout();
        EXPECT_EQ(store().addPdfFile(file), 0) << c.name;
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Error: PDF file path or fileName is empty\n"), std::string::npos) << c.name;
        // The output must not mention BEGIN TRANSACTION, so the refusal is expected before any
        // transaction is begun.
        EXPECT_EQ(output.find("BEGIN TRANSACTION"), std::string::npos) << c.name;
    }
    // A second connection confirms that none of the three attempts left a row.
    EXPECT_EQ(RawDatabase(m_path).count("pdf_files"), 0);
}

TEST_F(StoreTest, documentsAreOrderedBySortOrderThenNewestAndNamelessRowsAreSkipped)
{
    // The order is sortOrder ascending, then addedTime descending: "/new.pdf" (0, 300), then
    // "/old.pdf" (0, 100), then "/later.pdf" (1, 900) last, although it is the newest.
    store().addPdfFile(document("/old.pdf", 100));
    store().addPdfFile(document("/new.pdf", 300));
    store().addPdfFile(document("/later.pdf", 900, 1));
    // Written past the store with an empty file_name. getAllPdfFiles is expected to skip it while
    // still counting it, so the log reports 4 rows and 3 files.
    RawDatabase(m_path).exec("INSERT INTO pdf_files (path, file_name, file_size, added_time) "
                             "VALUES ('/nameless.pdf', '', 1, 500)");

    testing::internal::CaptureStdout();
    const QList<PdfFile> files = store().getAllPdfFiles();
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(paths(files), QStringList({"/new.pdf", "/old.pdf", "/later.pdf"}));
    // rfind at position 0 matches only at the very start, so this checks that the output begins
    // with that line.
    EXPECT_EQ(output.rfind("getAllPdfFiles: 开始查询PDF文件，数据库连接状态: 已连接\n", 0), 0u);
    // old.pdf is the first row added, so its id is 1.
    EXPECT_NE(output.find("getAllPdfFiles: 找到PDF文件 - ID: 1, 文件名: old.pdf, 路径: /old.pdf\n"),
              std::string::npos);
    EXPECT_NE(output.find("getAllPdfFiles: 查询完成，共找到 4 行，添加了 3 个有效PDF文件\n"), std::string::npos);
}

TEST_F(StoreTest, deletingADocumentRemovesItAndItsPlacedSealsTogether)
{
    store().addPdfFile(document("/doc.pdf", 1));
    store().addPdfFile(document("/other.pdf", 2));
    // Three placed seals go on /doc.pdf and one on /other.pdf, so the deletion must remove exactly
    // the first three.
    for (int page = 1; page <= 3; ++page)
        ASSERT_GT(store().addSealedItem(placed("/doc.pdf", page, page)), 0);
    ASSERT_GT(store().addSealedItem(placed("/other.pdf", 1, 9)), 0);

    testing::internal::CaptureStdout();
    store().deletePdfFile("/doc.pdf");
    const std::string output = testing::internal::GetCapturedStdout();

    // The reported affected-row count is 1, the document row itself.
    EXPECT_NE(output.find("Deleted PDF file: /doc.pdf, 影响行数: 1\n"), std::string::npos);
    EXPECT_NE(output.find("deletePdfFile: 事务提交成功\n"), std::string::npos);
    EXPECT_EQ(paths(store().getAllPdfFiles()), QStringList({"/other.pdf"}));
    EXPECT_TRUE(store().getSealedItems("/doc.pdf").isEmpty());
    EXPECT_EQ(store().getSealedItems("/other.pdf").size(), 1);
    // Only the seal placed on /other.pdf is left in the raw table.
    EXPECT_EQ(RawDatabase(m_path).count("sealed_items"), 1);
}

TEST_F(StoreTest, deletingWithAnEmptyPathDoesNothing)
{
    store().addPdfFile(document("/doc.pdf", 1));
    testing::internal::CaptureStdout();
    store().deletePdfFile("");
    // The empty path is rejected with an error, and the document added above stays.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error: PDF path is empty\n"), std::string::npos);
    EXPECT_EQ(store().getAllPdfFiles().size(), 1);
}

TEST_F(StoreTest, documentStaysWhenItsPlacedSealsCannotBeRemoved)
{
    store().addPdfFile(document("/doc.pdf", 1));
    // Dropping the placed-seal table makes the removal of placed seals fail inside deletePdfFile.
    RawDatabase(m_path).exec("DROP TABLE sealed_items");

    testing::internal::CaptureStdout();
    store().deletePdfFile("/doc.pdf");
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_NE(output.find("deletePdfFile: 事务回滚\n"), std::string::npos);
    EXPECT_EQ(output.find("事务提交成功"), std::string::npos);
    // The document row is still there after the rollback.
    EXPECT_EQ(RawDatabase(m_path).count("pdf_files"), 1);
    // The rollback ended the transaction: the store keeps working.
    EXPECT_GT(store().addPdfFile(document("/next.pdf", 2)), 0);
    EXPECT_EQ(RawDatabase(m_path).count("pdf_files"), 2);
}

TEST_F(StoreTest, placedSealRoundTripKeepsEveryFieldWithOptionalsAbsentOrPresent)
{
    // Added at time 100, older than the unplaced seal at 200 and the slices at 300.
    SealedItem ordinary = placed("/doc.pdf", 2, 100);
    SealedItem unplaced = placed("/doc.pdf", 1, 200);
    // An unplaced seal has no page; the store is expected to write NULL, which the raw query below
    // checks.
    unplaced.pageNumber.reset();
    unplaced.rotation = 0;
    QList<SealedItem> expected = {unplaced, ordinary};
    for (int64_t page = 3; page <= 5; ++page) { // one continuous seal over pages 3 to 5
        SealedItem slice = placed("/doc.pdf", page, 300);
        slice.isContinuous = true;
        slice.xPercentage = 100.0;
        slice.yPercentage = 50.0;
        slice.startPage = 3;
        slice.endPage = 5;
        // Prepending pages 3, 4 and 5 leaves expected as [page 5, page 4, page 3, unplaced,
        // ordinary], newest first.
        expected.prepend(slice);
    }
    for (SealedItem &item : expected) {
        // Ids are written back into expected, so the comparisons below include them.
        item.id = store().addSealedItem(item);
        ASSERT_GT(item.id, 0);
    }

    const QList<SealedItem> items = store().getSealedItems("/doc.pdf");
    ASSERT_EQ(items.size(), 5);
    // Newest first; rows with the same time come in any order.
    for (const SealedItem &item : expected)
        EXPECT_TRUE(items.contains(item)) << "item " << item.id;
    // The three slices share time 300 and may come in any order, but unplaced (200) must be at
    // index 3 and ordinary (100) at index 4.
    EXPECT_EQ(items[3], expected[3]);
    EXPECT_EQ(items[4], expected[4]);
    EXPECT_FALSE(items[3].pageNumber.has_value());
    EXPECT_EQ(RawDatabase(m_path).column("SELECT COUNT(*) FROM sealed_items WHERE page_number IS NULL"),
              QStringList({"1"}));
    // Items are selected by document path, so another path finds none.
    EXPECT_TRUE(store().getSealedItems("/elsewhere.pdf").isEmpty());
}

TEST_F(StoreTest, updatingAPlacedSealWritesOnlyItsPositionAndRotation)
{
    SealedItem item = placed("/doc.pdf", 2, 100);
    item.id = store().addSealedItem(item);
    SealedItem moved = item;
    moved.xPercentage = 99.5;
    moved.yPercentage = 0.5;
    moved.rotation = 45;
    // Page, seal id and document path are changed as well, yet none of them may be written.
    moved.pageNumber = 7;
    moved.sealId = 8;
    moved.pdfPath = "/elsewhere.pdf";

    testing::internal::CaptureStdout();
    EXPECT_TRUE(store().updateSealedItem(moved));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(QStringLiteral("updateSealedItem: 印章位置更新成功，ID = %1, 影响行数: 1\n")
                              .arg(item.id)
                              .toStdString()),
              std::string::npos);
    EXPECT_NE(output.find("Database opened successfully"), std::string::npos) << "the update re-opens";

    SealedItem expected = item;
    expected.xPercentage = 99.5;
    expected.yPercentage = 0.5;
    expected.rotation = 45;
    // Only x, y and rotation differ from the original, and the item is still found under /doc.pdf.
    EXPECT_EQ(store().getSealedItems("/doc.pdf"), QList<SealedItem>({expected}));
}

TEST_F(StoreTest, deletingAPlacedSealRemovesOnlyThatRow)
{
    SealedItem first = placed("/doc.pdf", 1, 1);
    first.id = store().addSealedItem(first);
    SealedItem second = placed("/doc.pdf", 2, 2);
    second.id = store().addSealedItem(second);

    // Removes only the row with first's id; second keeps every field.
    store().deleteSealedItem(first);
    EXPECT_EQ(store().getSealedItems("/doc.pdf"), QList<SealedItem>({second}));
}
