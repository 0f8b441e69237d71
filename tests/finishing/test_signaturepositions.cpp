// Signature positions of a seal (placed items, batch pages) and the box each
// signature widget gets on its page.
#include "engine/pdfio.h"
#include "finishing/signaturegeometry.h"
#include "finishing/signaturepositions.h"
#include "support/testrun.h"
#include "support/pdftools.h"
#include "support/recordbuilders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Replays fixed numbers in [0, 1), then repeats the last one.
UniformRandom fixedRandom(QList<double> values)
{
    // The counter sits in a shared_ptr because the lambda's call operator is const and copies of
    // the callable must advance the same position. For example, {0.0, 0.25} yields 0.0, then 0.25,
    // then 0.25 again, because std::min holds the index at the last element.
    auto index = std::make_shared<qsizetype>(0);
    return [values, index] {
        const double v = values.at(std::min(*index, values.size() - 1));
        ++*index;
        return v;
    };
}


// Only the id varies between seals; the name is derived from it and the certificate id is fixed at
// 1.
Seal sealWithId(int64_t id)
{
    Seal seal;
    seal.id = id;
    seal.name = QStringLiteral("seal %1").arg(id);
    seal.certificateId = 1;
    return seal;
}

} // namespace

TEST(ManualSignaturePositions, keepsOwnNonContinuousItemsOnRealPagesAndSkipsZeroCoordinates)
{
    TestRun run;
    const Seal seal = sealWithId(7);
    const QList<SealedItem> items{
        placed(7, 1, 50, 50, 15),
        placed(8, 1, 20, 20),                 // another seal
        placed(7, 3, 100, 40, 0, true),       // continuous slice
        placed(7, std::nullopt, 30, 30),      // no page
        placed(7, 0, 30, 30),                 // page 0
        placed(7, 2, 0, 40),                  // x = 0
        placed(7, 4, 40, -1),                 // y below 0
        placed(7, 3, 12.5, 87.25, -30),
    };
    // Only the items for seal 7 that are on page 1 or later, not continuous, and have x and y
    // above 0 survive. Their percentages and angle are kept, with isCenter true. The y = -1 item
    // on page 4 is logged with the same message as x = 0.
    const auto positions = manualSignaturePositions(seal, items, fixedRandom({0.5}), run.log());
    const QList<SignaturePosition> expected{{1, 50, 50, true, 15}, {3, 12.5, 87.25, true, -30}};
    EXPECT_EQ(positions, expected);
    const QString log = run.text();
    EXPECT_TRUE(log.contains(QStringLiteral("跳过坐标为0的盖章位置: page=2")));
    EXPECT_TRUE(log.contains(QStringLiteral("跳过坐标为0的盖章位置: page=4")));
}

TEST(ManualSignaturePositions, randomRotationReplacesTheItemsAngleWithinMinus100To100)
{
    TestRun run;
    Seal seal = sealWithId(3);
    seal.randomRotation = true;
    const QList<SealedItem> items{placed(3, 1, 50, 50, 15), placed(3, 2, 50, 50, 15),
                                  placed(3, 3, 50, 50, 15)};
    // Judging by the expected values, the angle is -100 + 200 * r. So 0.0 gives -100, 0.25 gives
    // -50 and 0.9999 gives 99.98, which stays inside [-100, 100).
    const auto positions = manualSignaturePositions(seal, items, fixedRandom({0.0, 0.25, 0.9999}), run.log());
    ASSERT_EQ(positions.size(), 3);
    EXPECT_DOUBLE_EQ(positions[0].rotation, -100.0);
    EXPECT_DOUBLE_EQ(positions[1].rotation, -50.0);
    EXPECT_NEAR(positions[2].rotation, 99.98, 1e-9);
}

// One row of the batch table: a page-range text, a print mode, the document's page count and the
// pages expected back.
struct BatchCase {
    const char *name;
    QString pageRange;
    QString printMode;
    int pageCount;
    QList<int> pages;
};

class BatchPages : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchPages, selectsPagesWithDoubleSidedSkipping)
{
    TestRun run;
    const BatchCase &c = GetParam();
    Seal seal = sealWithId(1);
    seal.batchSeal = true;
    seal.pageRange = c.pageRange;
    seal.printMode = c.printMode;
    // Only the page numbers of the result are compared, so the A4 size and the random value do not
    // matter here.
    const auto positions = batchSignaturePositions(seal, c.pageCount, QSizeF(595, 842), fixedRandom({0.5}), run.log());
    QList<int> pages;
    for (const auto &p : positions)
        pages.append(p.page);
    EXPECT_EQ(pages, c.pages);
}

// A double-sided range takes every other page from the start of the range: 2-7 on 10 pages gives
// 2, 4, 6. A range past the end is clipped, so 1-10000 on 5 pages gives 1, 3, 5. A comma list
// keeps every listed page even in double-sided mode and comes back sorted, so 4,1 gives 1, 4.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchPages,
    testing::Values(
        BatchCase{"singleSidedRange", QStringLiteral("2-5"), kSingleSided, 6, {2, 3, 4, 5}},
        BatchCase{"doubleSidedRange", QStringLiteral("2-7"), kDoubleSided, 10, {2, 4, 6}},
        BatchCase{"doubleSidedClippedToDocument", QStringLiteral("1-10000"), kDoubleSided, 5, {1, 3, 5}},
        BatchCase{"doubleSidedListKeepsEveryListedPage", QStringLiteral("1,2,3"), kDoubleSided, 5, {1, 2, 3}},
        BatchCase{"listAscending", QStringLiteral("4,1"), kSingleSided, 5, {1, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BatchSignaturePositions, centreOfTheSealAtItsMarginsAsPercentagesOfTheFirstPage)
{
    TestRun run;
    Seal seal = sealWithId(1);
    seal.batchSeal = true;
    seal.pageRange = QStringLiteral("1");
    seal.leftMargin = 100;
    seal.topMargin = 200;
    seal.width = 120;
    seal.height = 80;
    const auto positions = batchSignaturePositions(seal, 3, QSizeF(400, 800), fixedRandom({0.5}), run.log());
    ASSERT_EQ(positions.size(), 1);
    // The centre is the margin plus half the seal size, as a percentage of the page. x is (100 +
    // 60) / 400 * 100 = 40 and y is (200 + 40) / 800 * 100 = 30.
    EXPECT_DOUBLE_EQ(positions[0].x, (100 + 60) / 400.0 * 100);
    EXPECT_DOUBLE_EQ(positions[0].y, (200 + 40) / 800.0 * 100);
    EXPECT_TRUE(positions[0].isCenter);
    EXPECT_EQ(positions[0].rotation, 0);
}

TEST(BatchSignaturePositions, randomRotationAndOffsetsStayInTheirRanges)
{
    TestRun run;
    Seal seal = sealWithId(1);
    seal.batchSeal = true;
    seal.pageRange = QStringLiteral("1-2");
    seal.leftMargin = 100;
    seal.topMargin = 100;
    seal.width = 100;
    seal.height = 100;
    seal.randomRotation = true;
    seal.randomPosition = true;
    // Per page: angle, dx, dy.
    const auto positions = batchSignaturePositions(
        seal, 2, QSizeF(500, 1000), fixedRandom({0.0, 0.0, 0.9999, 1.0 - 1e-12, 0.5, 0.0}), run.log());
    ASSERT_EQ(positions.size(), 2);
    EXPECT_DOUBLE_EQ(positions[0].rotation, -100);
    EXPECT_DOUBLE_EQ(positions[0].x, (150 - 50) / 500.0 * 100);
    EXPECT_NEAR(positions[0].y, (150 + 49.99) / 1000.0 * 100, 1e-9);
    EXPECT_NEAR(positions[1].rotation, 100, 1e-9);
    EXPECT_LT(positions[1].rotation, 100);
    EXPECT_DOUBLE_EQ(positions[1].x, 150 / 500.0 * 100);
    EXPECT_DOUBLE_EQ(positions[1].y, 100 / 1000.0 * 100);
}

TEST(BatchSignaturePositions, noPageSizeMeansNoBatchPositions)
{
    TestRun run;
    Seal seal = sealWithId(1);
    seal.batchSeal = true;
    // Without a page size there are no batch positions at all, and the reason is logged.
    EXPECT_TRUE(batchSignaturePositions(seal, 3, std::nullopt, fixedRandom({0.5}), run.log()).isEmpty());
    EXPECT_TRUE(run.text().contains(QStringLiteral("无法获取PDF页面尺寸，跳过批量盖章")));
}

TEST(CollectSignaturePositions, batchPercentagesComeFromTheFirstPageWhenPagesDiffer)
{
    TestRun run;
    QTemporaryDir dir;
    FixturePage small;
    small.mediaBox = QRectF(0, 0, 400, 500);
    FixturePage large;
    large.mediaBox = QRectF(0, 0, 800, 1000);
    // The two pages differ in size, 400x500 and 800x1000.
    const QString pdf = makeFixturePdf(dir.filePath(QStringLiteral("mixed.pdf")), {small, large});

    Seal seal = sealWithId(5);
    seal.batchSeal = true;
    seal.leftMargin = 40;
    seal.topMargin = 50;
    seal.width = 80;
    seal.height = 100;
    const QList<SealedItem> items{placed(5, 2, 30, 60)};
    // The placed item comes first, then one batch position per page. No page range is set, and
    // pages 1 and 2 both come back. The percentages use the first page: (40 + 40) / 400 * 100 = 20
    // and (50 + 50) / 500 * 100 = 20. Page 2 gets the same 20, 20 although it is twice as large.
    const auto positions = collectSignaturePositions(pdf, seal, items, false, run.log(), fixedRandom({0.5}));
    const QList<SignaturePosition> expected{
        {2, 30, 60, true, 0}, {1, 20, 20, true, 0}, {2, 20, 20, true, 0}};
    EXPECT_EQ(positions, expected);
}

TEST(CollectSignaturePositions, aSealWithoutBatchSettingsOnlyHasItsPlacedItems)
{
    TestRun run;
    QTemporaryDir dir;
    const QString pdf = makeA4Pdf(dir.filePath(QStringLiteral("a4.pdf")), 3);
    const Seal seal = sealWithId(5);
    // Without batchSeal only the placed item is returned, and the skip is logged.
    const auto positions =
        collectSignaturePositions(pdf, seal, {placed(5, 2, 30, 60)}, true, run.log(), fixedRandom({0.5}));
    EXPECT_EQ(positions, (QList<SignaturePosition>{{2, 30, 60, true, 0}}));
    EXPECT_TRUE(run.text().contains(QStringLiteral("不是批量盖章，跳过批量位置收集")));
    // The same small fixture also checks PdfIo::pageCount: it returns 3 here and an empty result
    // for a file that does not exist.
    EXPECT_EQ(PdfIo::pageCount(pdf), 3);
    EXPECT_FALSE(PdfIo::pageCount(dir.filePath(QStringLiteral("missing.pdf"))));
}

// One geometry case: the page boxes and /Rotate, a percentage position and seal size, and the
// expected boxes on the page as shown and in PDF user space.
struct BoxCase {
    const char *name;
    QRectF mediaBox;
    std::optional<QRectF> cropBox;
    int rotate;
    SignaturePosition position;
    double width;
    double height;
    QRectF displayBox;
    QRectF userBox;
};

class SignatureBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(SignatureBoxes, centreAndClampInDisplaySpaceThenMapToUserSpace)
{
    const BoxCase &c = GetParam();
    const PageGeometry page = PageGeometry::fromBoxes(c.mediaBox, c.cropBox, c.rotate);
    const SignatureBox box = signatureBox(page, c.position, c.width, c.height);
    EXPECT_EQ(box.displayBox, c.displayBox);
    EXPECT_EQ(box.userBox, c.userBox);
    // The reported rotation is normalised into 0..359, so -90 becomes 270.
    EXPECT_EQ(box.pageRotation, ((c.rotate % 360) + 360) % 360);
}

// The y percentage counts from the top, while the boxes' y counts up from the bottom. In a4Centre,
// x is 297.5 - 62 = 235.5 and y is 421 - 62 = 359. Positions past an edge are clamped: 99% puts
// the centre at 589.05, and x is clamped to 595 - 124 = 471. In topLeftCorner the position is the
// box's top-left corner: x is 59.5 and y is 842 * 0.9 - 50 = 707.8.
INSTANTIATE_TEST_SUITE_P(
    Table, SignatureBoxes,
    testing::Values(
        BoxCase{"a4Centre", {0, 0, 595, 842}, std::nullopt, 0, {1, 50, 50}, 124, 124,
                {235.5, 359, 124, 124}, {235.5, 359, 124, 124}},
        BoxCase{"pastRightAndBottomMovedInside", {0, 0, 595, 842}, std::nullopt, 0, {1, 99, 99}, 124, 124,
                {471, 0, 124, 124}, {471, 0, 124, 124}},
        BoxCase{"pastLeftAndTopMovedInside", {0, 0, 595, 842}, std::nullopt, 0, {1, 1, 1}, 100, 60,
                {0, 782, 100, 60}, {0, 782, 100, 60}},
        BoxCase{"widerThanThePageStartsAtTheLeftEdge", {0, 0, 100, 100}, std::nullopt, 0, {1, 50, 50}, 150, 40,
                {0, 30, 150, 40}, {0, 30, 150, 40}},
        BoxCase{"topLeftCorner", {0, 0, 595, 842}, std::nullopt, 0, {1, 10, 10, false}, 100, 50,
                {59.5, 707.8, 100, 50}, {59.5, 707.8, 100, 50}},
        BoxCase{"offsetCropBox", {0, 0, 600, 800}, QRectF(100, 200, 400, 500), 0, {1, 50, 50}, 100, 100,
                {150, 200, 100, 100}, {250, 400, 100, 100}},
        // Shown 600 wide, 400 high; display (x, y) is user (500 - y, 50 + x).
        BoxCase{"rotate90OffsetMediaBox", {100, 50, 400, 600}, std::nullopt, 90, {1, 25, 30}, 124, 124,
                {88, 218, 124, 124}, {158, 138, 124, 124}},
        BoxCase{"rotate180", {0, 0, 600, 400}, std::nullopt, 180, {1, 25, 25}, 100, 50,
                {100, 275, 100, 50}, {400, 75, 100, 50}},
        BoxCase{"rotate270NonSquare", {0, 0, 400, 600}, std::nullopt, -90, {1, 50, 50}, 120, 60,
                {240, 170, 120, 60}, {170, 240, 60, 120}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageGeometryOf, readsTheBoxesAndRotationOfTheAskedPage)
{
    QTemporaryDir dir;
    FixturePage plain;
    FixturePage turned;
    turned.mediaBox = QRectF(100, 50, 400, 600);
    turned.cropBox = QRectF(120, 60, 300, 500);
    turned.rotate = 270;
    const QString pdf = makeFixturePdf(dir.filePath(QStringLiteral("g.pdf")), {plain, turned});
    // Page numbers start at 1. Page 2 reports its crop box as the visible box and a size of
    // 500x300, swapped by the 270 turn.
    const auto geometry = PdfIo::pageGeometryOf(pdf, 2);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->rotation(), 270);
    EXPECT_EQ(geometry->visibleBox(), QRectF(120, 60, 300, 500));
    EXPECT_EQ(geometry->size(), QSizeF(500, 300));
    EXPECT_FALSE(PdfIo::pageGeometryOf(pdf, 3));
    // Page 3 is past the end and page 0 is before the start, so both give an empty result, as does
    // a missing file.
    EXPECT_FALSE(PdfIo::pageGeometryOf(pdf, 0));
    EXPECT_FALSE(PdfIo::pageGeometryOf(dir.filePath(QStringLiteral("none.pdf")), 1));
}
