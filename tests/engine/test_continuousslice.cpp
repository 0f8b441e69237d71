// Cross-page seal slicing: slice widths per group, where each slice goes,
// the exact log lines, the viewer's centred silent variant and the vertical
// position text of batch continuous seals.
#include "engine/continuousslice.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

// A4 page in points. Slices are drawn flush with its right edge, so drawRect.x is 595 minus the
// slice width. With a top value of 50, y is (1 - 0.5) * 842 - 124 / 2 = 359 for a 124-high seal.
const QRectF kA4(0, 0, 595, 842);

// All other Seal fields keep their defaults: 36 pages per seal, single-sided, no first-page extra
// width and no minimum run length, as the logged lines below show.
Seal makeSeal(double width = 124, double height = 124)
{
    Seal seal;
    seal.width = width;
    seal.height = height;
    return seal;
}

// What `action` (given a log) logs.
template<typename Action>
QStringList logOf(Action action)
{
    TestRun run;
    action(&run.log());
    return run.messages();
}

void expectLines(const QStringList &actual, const QStringList &expected)
{
    // Joining both lists into one string makes a mismatch show as a single readable diff. Order
    // and count of lines matter as much as their text.
    EXPECT_EQ(actual.join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

// Three pages share one 124-wide seal. floor(124 / 3) = 41 for each slice but the last, and the
// last takes the remainder, 124 - 82 = 42. Page 2 is slice index 1, so it crops x 41..82 and is
// drawn at x 595 - 41 = 554.
TEST(ContinuousSlice, ThreePagesLogEveryStep)
{
    const Seal seal = makeSeal();
    std::optional<ContinuousSlice> slice;
    const QStringList lines = logOf([&](RunLog *log) {
        // Arguments are the seal, the run's first and last page, the page being drawn, the page
        // rectangle, the top value and an optional log.
        slice = ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 3, 2, kA4, 50, log);
    });
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->cropRect, QRectF(41, 0, 41, 124));
    EXPECT_EQ(slice->drawRect, QRectF(595 - 41, 359, 41, 124));
    EXPECT_EQ(slice->sealWidth, 124);
    EXPECT_EQ(slice->sealHeight, 124);
    expectLines(lines, {
        QStringLiteral("calculateContinuousSealSlice: totalPages=3, startPage=1, endPage=3, pageNumber=2"),
        QStringLiteral("每章盖的页数: 36"),
        QStringLiteral("isDoubleSided=false, continuousPrintMode='单面盖章'"),
        QStringLiteral("actualPages: [1, 2, 3], totalSealPages=3"),
        QStringLiteral("currentSealPage=0, positionInCurrentSeal=1, sealPageCount=3"),
        QStringLiteral("首页加宽: 0.0"),
        QStringLiteral("切片宽度分布: [41.0, 41.0, 42.0]"),
        QStringLiteral("返回 drawRect=(554.0, 359.0, 41.0, 124.0), cropRect=(41.0, 0.0, 41.0, 124.0)"),
    });
}

// One row of the worked table. crop is the part of the seal image expected on `page`. The draw
// rectangle is derived from its width.
struct SliceCase {
    const char *name;
    double width;
    QString extra;
    qint64 pagesPerSeal;
    bool doubleSided;
    int start, end, page;
    std::optional<QRectF> crop; // nothing: the page gets no slice
};

// With a first-page extra E, every slice is floor((W - E) / n) wide and the first gains E. For
// "20": floor(104 / 3) = 34, giving [54, 34, 36]. For "200": floor(-76 / 3) = -26, giving [174,
// -26, -24]. Extra text with a blank, letters, a minus sign, a dangling exponent or "inf" counts
// as 0. With 40 pages and 36 per seal, group 0 gives 3-wide slices and a last slice of 124 - 105 =
// 19; group 1 (4 pages) gives 31 each. In double-sided mode only pages 1, 3 and 5 of 1..6 take
// slices.
TEST(ContinuousSlice, WorkedExamplesTable)
{
    const std::vector<SliceCase> cases = {
        {"3 pages slice 1", 124, "", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"3 pages slice 3", 124, "", 36, false, 1, 3, 3, QRectF(82, 0, 42, 124)},
        {"extra 20 slice 1", 124, "20", 36, false, 1, 3, 1, QRectF(0, 0, 54, 124)},
        {"extra 20 slice 2", 124, "20", 36, false, 1, 3, 2, QRectF(54, 0, 34, 124)},
        {"extra 20 slice 3", 124, "20", 36, false, 1, 3, 3, QRectF(88, 0, 36, 124)},
        {"extra 20.5", 124, "20.5", 36, false, 1, 3, 3, QRectF(88.5, 0, 35.5, 124)},
        {"extra 1e1", 124, "1e1", 36, false, 1, 3, 1, QRectF(0, 0, 48, 124)},
        {"extra with blank is 0", 124, " 20", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"extra letters is 0", 124, "abc", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"extra negative is 0", 124, "-5", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"extra with exponent", 124, "1e1", 36, false, 1, 3, 1, QRectF(0, 0, 48, 124)},
        {"extra with sign", 124, "+10", 36, false, 1, 3, 1, QRectF(0, 0, 48, 124)},
        {"extra fraction only", 124, ".5e1", 36, false, 1, 3, 1, QRectF(0, 0, 44, 124)},
        {"extra with blank is 0", 124, " 20", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"extra half exponent is 0", 124, "1e", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"extra inf is 0", 124, "inf", 36, false, 1, 3, 1, QRectF(0, 0, 41, 124)},
        {"extra on one page ignored", 124, "20", 36, false, 4, 4, 4, QRectF(0, 0, 124, 124)},
        {"40 pages group 0 first", 124, "", 36, false, 1, 40, 1, QRectF(0, 0, 3, 124)},
        {"40 pages group 0 last", 124, "", 36, false, 1, 40, 36, QRectF(105, 0, 19, 124)},
        {"40 pages group 1 first", 124, "", 36, false, 1, 40, 37, QRectF(0, 0, 31, 124)},
        {"40 pages group 1 last", 124, "", 36, false, 1, 40, 40, QRectF(93, 0, 31, 124)},
        {"K 0 is 36", 124, "", 0, false, 1, 40, 37, QRectF(0, 0, 31, 124)},
        {"K -3 is 36", 124, "", -3, false, 1, 40, 36, QRectF(105, 0, 19, 124)},
        {"K 2 group 2", 124, "", 2, false, 3, 7, 7, QRectF(0, 0, 124, 124)},
        {"double-sided front", 124, "", 36, true, 1, 6, 5, QRectF(82, 0, 42, 124)},
        {"double-sided back", 124, "", 36, true, 1, 6, 2, std::nullopt},
        {"page before run", 124, "", 36, false, 3, 6, 2, std::nullopt},
        {"page after run", 124, "", 36, false, 3, 6, 7, std::nullopt},
        {"falling run", 124, "", 36, false, 6, 3, 4, std::nullopt},
        {"one page", 124, "", 36, false, 5, 5, 5, QRectF(0, 0, 124, 124)},
        {"extra larger than W slice 1", 124, "200", 36, false, 1, 3, 1, QRectF(0, 0, 174, 124)},
        {"extra larger than W slice 2", 124, "200", 36, false, 1, 3, 2, QRectF(174, 0, -26, 124)},
        {"extra larger than W slice 3", 124, "200", 36, false, 1, 3, 3, QRectF(148, 0, -24, 124)},
    };
    for (const SliceCase &c : cases) {
        SCOPED_TRACE(c.name);
        Seal seal = makeSeal(c.width);
        seal.continuousFirstPageExtraWidth = c.extra;
        seal.continuousPagesPerSeal = c.pagesPerSeal;
        seal.continuousPrintMode = c.doubleSided ? kDoubleSided : kSingleSided;
        // A null log is accepted; the result must not depend on logging.
        const auto slice = ContinuousSlicing::calculateContinuousSealSlice(seal, c.start, c.end, c.page,
                                                                       kA4, 50, nullptr);
        ASSERT_EQ(slice.has_value(), c.crop.has_value());
        if (!slice)
            continue;
        EXPECT_EQ(slice->cropRect, *c.crop);
        // Each slice is right-aligned on the page and vertically placed from the top value 50, as
        // worked on kA4.
        EXPECT_EQ(slice->drawRect, QRectF(595 - c.crop->width(), 359, c.crop->width(), 124));
        // The viewer shows the same strip at the same x.
        const auto viewer = ContinuousSlicing::viewerContinuousSealSlice(seal, c.start, c.end, c.page, kA4);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->cropRect, slice->cropRect);
        EXPECT_EQ(viewer->drawRect.x(), slice->drawRect.x());
    }
}

// Double-sided runs slice only every other page from the start, [1, 3, 5]. Page 2 is refused right
// after the page list is logged, and no slice widths are logged.
TEST(ContinuousSlice, DoubleSidedBackPageIsLoggedAndSkipped)
{
    Seal seal = makeSeal();
    seal.continuousPrintMode = kDoubleSided;
    std::optional<ContinuousSlice> slice;
    const QStringList lines = logOf([&](RunLog *log) {
        slice = ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 6, 2, kA4, 50, log);
    });
    EXPECT_FALSE(slice);
    expectLines(lines, {
        QStringLiteral("calculateContinuousSealSlice: totalPages=6, startPage=1, endPage=6, pageNumber=2"),
        QStringLiteral("每章盖的页数: 36"),
        QStringLiteral("isDoubleSided=true, continuousPrintMode='双面盖章'"),
        QStringLiteral("actualPages: [1, 3, 5], totalSealPages=3"),
        QStringLiteral("当前页 2 不在 actualPages 中，返回 nil"),
    });
}

// A 4-page run is below continuousMinPages = 5. Every page is refused after the header line, so
// the log holds exactly two lines, and the viewer refuses too.
TEST(ContinuousSlice, RunShorterThanMinimumGetsNothing)
{
    Seal seal = makeSeal();
    seal.continuousMinPages = 5;
    for (int page = 1; page <= 4; ++page) {
        std::optional<ContinuousSlice> slice;
        const QStringList lines = logOf([&](RunLog *log) {
            slice = ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 4, page, kA4, 50, log);
        });
        EXPECT_FALSE(slice) << page;
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines.at(1), QStringLiteral("totalPages < continuousMinPages (5)，返回 nil"));
        EXPECT_FALSE(ContinuousSlicing::viewerContinuousSealSlice(seal, 1, 4, page, kA4));
    }
    // A 5-page run meets the minimum, so its pages get slices again.
    EXPECT_TRUE(ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 5, 5, kA4, 50, nullptr));
}

// A pages-per-seal value of zero or below is replaced by 36 before it is logged.
TEST(ContinuousSlice, PagesPerSealBelowOneIsLoggedAs36)
{
    for (qint64 k : {0, -1}) {
        Seal seal = makeSeal();
        seal.continuousPagesPerSeal = k;
        const QStringList lines = logOf([&](RunLog *log) {
            ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 2, 1, kA4, 50, log);
        });
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(1), QStringLiteral("每章盖的页数: 36"));
    }
}

// Widths are logged as computed, without clamping: floor((124 - 200) / 3) = -26 for the middle
// slice, and 124 - 148 = -24 for the last.
TEST(ContinuousSlice, ExtraWiderThanSealLogsNegativeWidths)
{
    Seal seal = makeSeal();
    seal.continuousFirstPageExtraWidth = QStringLiteral("200");
    const QStringList lines = logOf([&](RunLog *log) {
        ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 3, 2, kA4, 50, log);
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("首页加宽: 200.0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("切片宽度分布: [174.0, -26.0, -24.0]")));
}

TEST(ContinuousSlice, VerticalPosition)
{
    const Seal seal = makeSeal(124, 100);
    // The page's origin is not used, only its size; a landscape page as shown.
    const QRectF landscape(10, 20, 842, 595);
    // Top value 30 puts the seal's centre 30% of the height up from the bottom: 0.7 * 595 - 100 /
    // 2 = 366.5.
    const auto at30 = ContinuousSlicing::calculateContinuousSealSlice(seal, 1, 1, 1, landscape, 30, nullptr);
    ASSERT_TRUE(at30);
    EXPECT_EQ(at30->drawRect, QRectF(842 - 124, 0.7 * 595 - 50, 124, 100));
    // The viewer centres vertically instead: 595 / 2 - 50 = 247.5.
    const auto centred = ContinuousSlicing::viewerContinuousSealSlice(seal, 1, 1, 1, landscape);
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->drawRect, QRectF(842 - 124, 595 / 2.0 - 50, 124, 100));

    // 842 * 0.5 - 124 / 2 = 359, the y used throughout the table.
    const auto a4 = ContinuousSlicing::calculateContinuousSealSlice(makeSeal(), 1, 1, 1, kA4, 50, nullptr);
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->drawRect.y(), 359);
}

TEST(ContinuousSlice, SecondGroupIsLogged)
{
    const QStringList lines = logOf([&](RunLog *log) {
        // Page 37 of 1..40 is the first page of the second group. That group holds only the 4
        // remaining pages, so each gets 124 / 4 = 31.
        ContinuousSlicing::calculateContinuousSealSlice(makeSeal(), 1, 40, 37, kA4, 50, log);
    });
    EXPECT_TRUE(lines.contains(
        QStringLiteral("currentSealPage=1, positionInCurrentSeal=0, sealPageCount=4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("切片宽度分布: [31.0, 31.0, 31.0, 31.0]")));
}

// A run claiming billions of pages (a damaged record) is answered without
// building a list of them; the log line lists the first pages only.
TEST(ContinuousSlice, HugeRunStaysCheap)
{
    // One group of a billion pages covers the whole run. Page 5 is slice 4, at x 4 * 0 = 0.
    Seal seal = makeSeal();
    seal.continuousPagesPerSeal = 1000000000;
    std::optional<ContinuousSlice> slice;
    const QStringList lines = logOf([&](RunLog *log) {
        slice = ContinuousSlicing::calculateContinuousSealSlice(seal, 1, INT_MAX, 5, kA4, 50, log);
    });
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->cropRect.x(), 0);
    EXPECT_EQ(slice->cropRect.width(), 0); // floor(124 / 10^9)
    ASSERT_GE(lines.size(), 4);
    // Line index 3 is the page list, cut short with "..." while the logged total still reads
    // INT_MAX.
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("actualPages: [1, 2, 3,")));
    EXPECT_TRUE(lines.at(3).endsWith(QStringLiteral(", ...], totalSealPages=2147483647")));
}

// A run's page list and a group's slice widths describe the whole run: a
// long run logs them once, not on each of its pages.
TEST(ContinuousSlice, RunWideLinesAreLoggedOncePerLog)
{
    // All 40 calls share one log, so the log itself remembers which run-wide lines it has already
    // written.
    const QStringList lines = logOf([&](RunLog *log) {
        for (int page = 1; page <= 40; ++page)
            ContinuousSlicing::calculateContinuousSealSlice(makeSeal(), 1, 40, page, kA4, 50, log);
    });
    EXPECT_EQ(lines.filter(QStringLiteral("actualPages:")).size(), 1);
    // Widths are logged once per group: the 36-page group and the 4-page group.
    EXPECT_EQ(lines.filter(QStringLiteral("切片宽度分布:")).size(), 2); // groups of 36 and of 4 pages
    // The header line is written on every call, unlike the run-wide lines.
    EXPECT_EQ(lines.filter(QStringLiteral("calculateContinuousSealSlice: totalPages=40")).size(), 40);
}

TEST(ContinuousSlice, ViewerVariantWritesNothing)
{
    // The log handed to the action is ignored. Nothing reaching the run's log proves the viewer
    // calls write nothing, both for an in-run page and for page 9, which lies outside the run.
    const QStringList lines = logOf([&](RunLog *) {
        ContinuousSlicing::viewerContinuousSealSlice(makeSeal(), 1, 3, 2, kA4);
        ContinuousSlicing::viewerContinuousSealSlice(makeSeal(), 1, 3, 9, kA4);
    });
    EXPECT_TRUE(lines.isEmpty());
}

// Every group of consecutive slicing pages shows the whole seal exactly once:
// its slices start at the seal's left edge, follow each other without gap or
// overlap and sum to the seal's width.
TEST(ContinuousSlice, GroupsSumToSealWidth)
{
    for (double width : {124.0, 100.0, 37.0, 200.5, 1.0}) {
        for (int runLength : {1, 2, 3, 7, 36, 37, 40, 73}) {
            for (qint64 k : {36, 5, 1}) {
                for (const QString &extra : {QString(), QStringLiteral("20"), QStringLiteral("7.5")}) {
                    for (bool doubleSided : {false, true}) {
                        SCOPED_TRACE(QStringLiteral("W %1 run %2 K %3 extra '%4' double %5")
                                         .arg(width).arg(runLength).arg(k).arg(extra)
                                         .arg(doubleSided).toStdString());
                        Seal seal = makeSeal(width);
                        seal.continuousPagesPerSeal = k;
                        seal.continuousFirstPageExtraWidth = extra;
                        seal.continuousPrintMode = doubleSided ? kDoubleSided : kSingleSided;
                        // Starting at page 3 checks that offsets are taken from the run's start,
                        // not from page 1.
                        const int start = 3;
                        const int end = start + runLength - 1;
                        QList<ContinuousSlice> slices;
                        for (int page = start; page <= end; ++page) {
                            const auto slice =
                                ContinuousSlicing::viewerContinuousSealSlice(seal, start, end, page, kA4);
                            // In double-sided mode only even offsets from the start (the 1st, 3rd,
                            // 5th... page of the run) get a slice.
                            const bool expected = !doubleSided || (page - start) % 2 == 0;
                            ASSERT_EQ(slice.has_value(), expected) << page;
                            if (slice)
                                slices.append(*slice);
                        }
                        // Groups are counted in slicing pages, not physical pages. In double-sided
                        // mode a group of K slices spans about 2K pages.
                        for (qsizetype first = 0; first < slices.size(); first += k) {
                            double sum = 0;
                            const qsizetype last = std::min<qsizetype>(first + k, slices.size());
                            for (qsizetype i = first; i < last; ++i) {
                                const ContinuousSlice &s = slices.at(i);
                                // Each slice must begin where the previous one ended, starting at
                                // 0, so that no strip is skipped or shown twice.
                                EXPECT_EQ(s.cropRect.x(), sum) << i;
                                EXPECT_EQ(s.drawRect.right(), 595) << i;
                                EXPECT_EQ(s.drawRect.width(), s.cropRect.width()) << i;
                                sum += s.cropRect.width();
                            }
                            // Exact equality holds because the last slice of a group takes
                            // whatever the floored slices left. For 200.5 over 3 that is 66 + 66 +
                            // 68.5.
                            EXPECT_EQ(sum, width) << "group starting at slice " << first;
                        }
                    }
                }
            }
        }
    }
}

TEST(ContinuousSlice, TopFractionTable)
{
    // Percent signs around the number are dropped, and a bare number is read as a percentage.
    // Values are not clamped ("120%" gives 1.2). Anything else, including blanks, "inf" and "nan",
    // falls back to 0.1.
    const std::vector<std::pair<QString, double>> cases = {
        {QStringLiteral("30%"), 0.3},
        {QStringLiteral("30"), 0.3},
        {QStringLiteral("50%"), 0.5},
        {QStringLiteral("12.5%"), 0.125},
        {QStringLiteral("%30%"), 0.3},
        {QStringLiteral("120%"), 1.2},
        {QStringLiteral(""), 0.1},
        {QStringLiteral("%"), 0.1},
        {QStringLiteral("abc"), 0.1},
        {QStringLiteral(" 30"), 0.1},
        {QStringLiteral("30 %"), 0.1},
        {QStringLiteral("inf"), 0.1},
        {QStringLiteral("nan%"), 0.1},
    };
    // EXPECT_DOUBLE_EQ allows for rounding, since fractions such as 0.125 are computed by dividing
    // by 100.
    for (const auto &[text, fraction] : cases)
        EXPECT_DOUBLE_EQ(ContinuousSlicing::continuousTopFraction(text), fraction) << text.toStdString();
}

} // namespace
