// What keeps the store's data safe: owner-only files, refused out-of-range
// integers, a failed open, and one store used from two threads at once.
#include "storefixture.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <atomic>
#include <limits>
#include <thread>

namespace {

// Keeps only the permission bits of the mode (owner, group, other, plus setuid, setgid and sticky)
// and returns 0 when stat fails, so a missing path never matches an expected mode such as 0600.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Both the name and the added time come from the argument, so sealAt(5) gives name "s5" and
// addedTime 5; tests use it to push one chosen value into a column.
Seal sealAt(int64_t addedTime)
{
    Seal seal;
    seal.name = QStringLiteral("s%1").arg(addedTime);
    seal.path = "/s.png";
    seal.addedTime = addedTime;
    return seal;
}

} // namespace

TEST_F(StoreTest, newDatabaseFolderAndFileAreOwnerOnly)
{
    // Neither folder exists yet, so the first store() call has to create both levels before it
    // opens the file.
    m_path = m_folder.path() + QStringLiteral("/nested/store/seal_app.db");
    store();
    // 0600 lets only the owner read and write the file; 0700 on the folder also lets only the
    // owner enter it.
    EXPECT_EQ(modeOf(m_path), 0600u);
    EXPECT_EQ(modeOf(m_folder.path() + "/nested/store"), 0700u);
    // Journals take the database file's mode; a write must not loosen anything.
    EXPECT_GT(store().addCertificate(Certificate{0, "c", "/c.pfx", "pw", 1, false}), 0);
    EXPECT_EQ(modeOf(m_path), 0600u);
}

TEST_F(StoreTest, existingDatabaseFileIsMadeOwnerOnlyWhenOpened)
{
    store().addSeal(sealAt(1));
    closeStore();
    // The test loosens the closed file so that group and others can read it, and the next open has
    // to tighten it back.
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0644), 0);

    // Reading the row back shows the reopened store still uses the same file after its mode
    // changed.
    EXPECT_EQ(store().getAllSeals().size(), 1);
    EXPECT_EQ(modeOf(m_path), 0600u);
}

TEST(SharedStore, livesInTheApplicationFolderWhichIsOwnerOnly)
{
    const QString folder = Folders::applicationSupport() + QStringLiteral("/Tessaro");
    // This check passes only when the application folder lies under HOME, so a test run cannot
    // write into a real user's folder.
    ASSERT_TRUE(folder.startsWith(QDir::homePath())) << "tests run with a private HOME";

    DatabaseManager &store = DatabaseManager::shared();
    // The shared store is a single instance: two calls return the same address.
    EXPECT_EQ(&store, &DatabaseManager::shared());
    EXPECT_EQ(store.databasePath(), folder + QStringLiteral("/seal_app.db"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/seal_app.db")), 0600u);
    EXPECT_GT(store.addPdfFile(PdfFile{0, "/a.pdf", "a.pdf", 1, 1, 1, 0}), 0);
    EXPECT_EQ(store.getAllPdfFiles().size(), 1);
}

TEST_F(StoreTest, storeThatCannotOpenItsFileReturnsEmptyResults)
{
    QFile blocker(m_folder.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The database path runs through a plain file, so creating its folder and opening it must both
    // fail.
    m_path = blocker.fileName() + QStringLiteral("/seal_app.db");

    // The store reports these failures on stdout, so output is captured only around the first
    // store() call.
    testing::internal::CaptureStdout();
    DatabaseManager &broken = store();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Error creating app directory: "), std::string::npos);
    EXPECT_NE(output.find("Error opening database: "), std::string::npos);
    EXPECT_EQ(output.find("Database opened successfully"), std::string::npos);

    // With no open connection, every add returns id 0, every update returns false and every read
    // returns nothing; the deletes at the end only have to return without crashing.
    EXPECT_EQ(broken.addSeal(sealAt(1)), 0);
    EXPECT_TRUE(broken.getAllSeals().isEmpty());
    EXPECT_EQ(broken.addPdfFile(PdfFile{0, "/a.pdf", "a.pdf", 1, 1, 1, 0}), 0);
    EXPECT_TRUE(broken.getAllPdfFiles().isEmpty());
    EXPECT_EQ(broken.addSealedItem(SealedItem{}), 0);
    EXPECT_FALSE(broken.updateSealedItem(SealedItem{}));
    EXPECT_FALSE(broken.updateSeal(sealAt(1)));
    EXPECT_EQ(broken.addCertificate(Certificate{}), 0);
    EXPECT_FALSE(broken.getCertificateById(1).has_value());
    broken.deletePdfFile("/a.pdf");
    broken.deleteSeal(1);
}

// Integers are kept as 32-bit values: the limits round-trip, anything beyond
// them is refused instead of being stored wrapped around.
TEST_F(StoreTest, integersAtThe32BitLimitsRoundTrip)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    // Because kMax is passed as the added time, addedTime, sortOrder and continuousPagesPerSeal
    // together cover both ends of the int32 range.
    Seal seal = sealAt(kMax);
    seal.sortOrder = kMin;
    seal.continuousPagesPerSeal = kMax;
    seal.id = store().addSeal(seal);
    ASSERT_GT(seal.id, 0);
    // Comparing the whole list shows that every field reads back equal, not just the extreme ones.
    EXPECT_EQ(store().getAllSeals(), QList<Seal>({seal}));

    const PdfFile file{0, "/big.pdf", "big.pdf", kMax, kMax, kMax, kMin};
    ASSERT_GT(store().addPdfFile(file), 0);
    const PdfFile read = store().getAllPdfFiles().value(0);
    EXPECT_EQ(read.fileSize, kMax);
    EXPECT_EQ(read.sortOrder, kMin);
}

TEST_F(StoreTest, integersBeyondThe32BitRangeAreRefusedNotWrapped)
{
    constexpr int64_t kTooBig = int64_t(std::numeric_limits<int32_t>::max()) + 1; // a 2 GiB file, 2038
    constexpr int64_t kTooSmall = int64_t(std::numeric_limits<int32_t>::min()) - 1;

    Seal seal = sealAt(kTooBig);
    EXPECT_EQ(store().addSeal(seal), 0);
    seal = sealAt(1);
    seal.certificateId = kTooSmall;
    EXPECT_EQ(store().addSeal(seal), 0);
    // RawDatabase counts rows straight from the file, which proves a refused insert wrote nothing
    // rather than only returning 0.
    EXPECT_EQ(RawDatabase(m_path).count("seals"), 0);

    // 3'000'000'000 is larger than the int32 maximum of 2'147'483'647, so the file size alone
    // makes this insert fail.
    const PdfFile huge{0, "/huge.pdf", "huge.pdf", 3'000'000'000LL, 1, 1, 0};
    EXPECT_EQ(store().addPdfFile(huge), 0);
    EXPECT_EQ(RawDatabase(m_path).count("pdf_files"), 0);

    SealedItem item;
    item.pdfPath = "/doc.pdf";
    item.pageNumber = int64_t(1) << 32; // would wrap to page 0
    EXPECT_EQ(store().addSealedItem(item), 0);
    item.pageNumber = 1;
    item.endPage = kTooBig;
    EXPECT_EQ(store().addSealedItem(item), 0);
    EXPECT_EQ(RawDatabase(m_path).count("sealed_items"), 0);

    // Here only the certificate's addedTime is out of range.
    EXPECT_EQ(store().addCertificate(Certificate{0, "c", "/c.pfx", "pw", kTooBig, false}), 0);
    EXPECT_EQ(RawDatabase(m_path).count("certificates"), 0);

    // A refused update leaves the row alone, and no transaction stays open.
    seal = sealAt(5);
    seal.id = store().addSeal(seal);
    ASSERT_GT(seal.id, 0);
    Seal changed = seal;
    changed.name = "changed";
    changed.minPages = kTooBig;
    // Only minPages is out of range, yet the name change must be dropped along with it, so the
    // list still holds the unchanged seal.
    EXPECT_FALSE(store().updateSeal(changed));
    EXPECT_EQ(store().getAllSeals(), QList<Seal>({seal}));
    // The low 32 bits of this id are the real row's id: it must not be hit.
    store().deleteSeal(seal.id + (int64_t(1) << 32));
    // One seal left means the id was range-checked rather than truncated to its low 32 bits.
    EXPECT_EQ(store().getAllSeals().size(), 1);
    // A later insert succeeds only if the refused update left no transaction open.
    EXPECT_GT(store().addPdfFile(PdfFile{0, "/ok.pdf", "ok.pdf", 1, 1, 1, 0}), 0);
}

// The GUI thread moves and deletes placed seals (each call re-opens the
// connection) while a worker adds and reads them: no call may fail or see a
// closed connection.
TEST_F(StoreTest, reopeningOnOneThreadDoesNotBreakCallsOnAnother)
{
    // After round r the worker expects r+1 items, the moved one plus its own r; the main thread
    // adds none, because it only updates and deletes ids that are never created.
    constexpr int kRounds = 60;
    SealedItem moved;
    moved.pdfPath = "/doc.pdf";
    moved.pageNumber = 1;
    moved.addedTime = 0;
    moved.id = store().addSealedItem(moved);
    ASSERT_GT(moved.id, 0);

    // Atomic because both threads increment it.
    std::atomic<int> failures{0};
    std::thread worker([&] {
        for (int round = 1; round <= kRounds; ++round) {
            SealedItem item;
            item.pdfPath = "/doc.pdf";
            item.pageNumber = round;
            item.addedTime = round;
            if (store().addSealedItem(item) <= 0)
                ++failures;
            if (store().getSealedItems("/doc.pdf").size() != round + 1)
                ++failures;
        }
    });
    testing::internal::CaptureStdout(); // the re-opens are chatty
    for (int round = 1; round <= kRounds; ++round) {
        moved.xPercentage = round;
        if (!store().updateSealedItem(moved))
            ++failures;
        SealedItem ghost;
        // No item here ever gets an id above 1'000'000, so this delete matches no row but still
        // runs the delete path on the GUI side.
        ghost.id = 1'000'000 + round;
        store().deleteSealedItem(ghost);
    }
    worker.join();
    // The captured text is thrown away: capturing only silences the output.
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(failures.load(), 0);
    const QList<SealedItem> items = store().getSealedItems("/doc.pdf");
    ASSERT_EQ(items.size(), kRounds + 1);
    // The entry listed last is expected to be the moved item, carrying the main thread's last x of
    // kRounds.
    EXPECT_EQ(items.last().xPercentage, kRounds);
}
