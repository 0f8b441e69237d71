// The single-document stamping pass, checked on rendered pages.
#include "generation/stampingrun.h"
#include "support/privatetemporaryfolder.h"
#include "support/recordingpresenter.h"
#include "support/stampingfixtures.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

class StampingPass : public ::testing::Test {
protected:
    // Each test gets a fresh seal PNG in its own temporary folder; echo is off so the run log goes
    // only to its files.
    void SetUp() override
    {
        m_sealPath = makeSealPng(m_dir.filePath("seal.png"));
        m_log.setEchoToStandardOutput(false);
    }
    // Runs the pass with its boxes and returns its result; boxes are recorded.
    GenerationResult stamp(const QString &pdf, const QList<SealedItem> &items, const QList<Seal> &seals)
    {
        // A new StampingRun per call with default RunOptions, so the user defaults play no part;
        // all runs of a test write into the same m_log, which logText reads back.
        StampingRun run(RunOptions{}, nullptr, &m_log);
        return run.stampDocument(pdfRecord(pdf), items, seals, ShowMessages::Yes);
    }
    QString logText() { return loggedText(m_log); }

    // Must stay declared before m_log: members are built in declaration order, and m_log is
    // constructed with this folder's path.
    QTemporaryDir m_logFolder;
    RunLog m_log{m_logFolder.path()};
    QTemporaryDir m_dir;
    PrivateTemporaryFolder m_tmp; // to see what the pass leaves there
    QString m_sealPath;
    // Installed for each test, so boxes the pass would show are captured and can be counted and
    // read by title, text and buttons.
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

// One rotation to try, with the display-space offset from the seal's centre where the blue bar
// must appear.
struct PlacedCase {
    const char *name;
    double rotation;
    QPointF barOffset; // where the blue bar lies from the seal's centre, display space
};

class PlacedSeal : public StampingPass, public ::testing::WithParamInterface<PlacedCase> {};

// The worked example: (50, 50) on A4 with a 124-point seal is drawn in
// (235.5, 359, 124, 124); the blue bar (left half of the image) shows where
// the turn went.
TEST_P(PlacedSeal, drawnAtItsCentreAndTurnedCounterClockwise)
{
    const PlacedCase &c = GetParam();
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("placed_%1.pdf").arg(c.name)), 2);
    // placedItem puts seal 7 with its centre at 50 % across and 50 % down page 1: 595 × 0.5 =
    // 297.5 and 842 × 0.5 = 421, minus half of 124 gives the corner (235.5, 359) expected in the
    // log.
    const GenerationResult result = stamp(in, {placedItem(1, 7, 1, 50, 50, c.rotation)}, {sealRecord(7, m_sealPath)});
    ASSERT_TRUE(result.success);
    ASSERT_TRUE(result.outputPath);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    EXPECT_TRUE(logText().contains(QStringLiteral("位置: (235.5, 359.0, 124.0, 124.0)")));

    const QImage page = renderPage(*result.outputPath, 1);
    const QPointF centre(297.5, 421);
    // The bar sits 28 points left of centre when upright; turning by +90 moves it 28 above, -90
    // moves it 28 below, 180 moves it to the right, and the opposite point must stay red.
    EXPECT_TRUE(isBluish(pixelAt(page, centre.x() + c.barOffset.x(), centre.y() + c.barOffset.y())));
    EXPECT_TRUE(isReddish(pixelAt(page, centre.x() - c.barOffset.x(), centre.y() - c.barOffset.y())));
    // Points 4 inside the left and top edges are red and points 3 outside the left and bottom
    // edges are not, which pins the drawn square to 124 points.
    EXPECT_TRUE(isReddish(pixelAt(page, 235.5 + 4, 421)));
    EXPECT_TRUE(isReddish(pixelAt(page, 297.5, 359 + 4)));
    EXPECT_FALSE(isReddish(pixelAt(page, 235.5 - 3, 421)));
    EXPECT_FALSE(isReddish(pixelAt(page, 297.5, 359 + 124 + 3)));
    // The item names page 1 only, so page 2 must carry no red at all.
    EXPECT_FALSE(anyReddish(renderPage(*result.outputPath, 2), QRectF(0, 0, 595, 842)));
}

INSTANTIATE_TEST_SUITE_P(Rotations, PlacedSeal,
                         ::testing::Values(PlacedCase{"upright", 0, {-28, 0}},
                                           PlacedCase{"ccw90", 90, {0, -28}},
                                           PlacedCase{"cw90", -90, {0, 28}},
                                           PlacedCase{"half", 180, {28, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StampingPass, placedSealOnARotatedPageWithOffsetBoxesFollowsThePageAsShown)
{
    // A media box moved off the origin plus /Rotate 90 makes the page show as 842 wide and 595
    // tall, which the width check below relies on.
    FixturePage p;
    p.mediaBox = QRectF(100, 200, 595, 842);
    p.rotate = 90;
    const QString in = makeFixturePdf(m_dir.filePath("rotated_placed.pdf"), {p});
    // 25 % from the left and 30 % from the top of the page as shown (842 x 595).
    const GenerationResult result = stamp(in, {placedItem(1, 7, 1, 25, 30, 90)}, {sealRecord(7, m_sealPath)});
    ASSERT_TRUE(result.success);
    const QImage page = renderPage(*result.outputPath, 1);
    ASSERT_EQ(page.width(), 842);
    // Expected centre on the page as shown: 842 × 0.25 = 210.5 across and 595 × 0.7 = 416.5 down,
    // the same y mapping as the missing-seal test, where a y of 70 lands 30 % down.
    const QPointF centre(842 * 0.25, 595 * 0.7);
    // Blue above and red below the centre, as in the ccw90 case on an upright page, so the +90
    // turn is taken relative to the page as shown.
    EXPECT_TRUE(isBluish(pixelAt(page, centre.x(), centre.y() - 28)));
    EXPECT_TRUE(isReddish(pixelAt(page, centre.x(), centre.y() + 28)));
    EXPECT_TRUE(isReddish(pixelAt(page, centre.x() - 28, centre.y())));
}

struct BatchPagesCase {
    const char *name;
    QString pageRange;
    QString printMode;
    // Pages on which the seal must appear; an empty list means none.
    QList<int> stamped;
};

class BatchSealPages : public StampingPass, public ::testing::WithParamInterface<BatchPagesCase> {};

TEST_P(BatchSealPages, stampsTheSelectedPages)
{
    const BatchPagesCase &c = GetParam();
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("batch_%1.pdf").arg(c.name)), 7);
    Seal seal = sealRecord(3, m_sealPath);
    seal.batchSeal = true;
    seal.leftMargin = 50;
    seal.topMargin = 60;
    seal.pageRange = c.pageRange;
    seal.printMode = c.printMode;
    const GenerationResult result = stamp(in, {}, {seal});
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    // The expected 124-point square sits 50 points across, with y 842 - 60 - 124 = 658 derived
    // from the top margin; each page is sampled 40 points off its centre.
    const QRectF rect(50, 842 - 60 - 124, 124, 124);
    for (int page = 1; page <= 7; ++page) {
        const QImage image = renderPage(*result.outputPath, page);
        EXPECT_EQ(isReddish(pixelAt(image, rect.center().x(), rect.center().y() + 40)),
                  c.stamped.contains(page))
            << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, BatchSealPages,
    ::testing::Values(BatchPagesCase{"doubleSidedRange", kAllPages, kDoubleSided, {1, 3, 5, 7}},
                      BatchPagesCase{"doubleSidedList", QStringLiteral("1,2,3"), kDoubleSided, {1, 2, 3}},
                      BatchPagesCase{"singleSided", QStringLiteral("2-4"), kSingleSided, {2, 3, 4}},
                      BatchPagesCase{"lettersOnly", QStringLiteral("abc"), kSingleSided, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StampingPass, randomPositionStaysOnThePageAndRandomAnglesStayInRange)
{
    const QString in = makeA4Pdf(m_dir.filePath("random.pdf"), 12);
    Seal seal = sealRecord(4, m_sealPath);
    seal.batchSeal = true;
    // A left margin of 400 plus 124 fits inside 595; with random position the logged x must stay
    // within 0 to 471, that is 595 - 124.
    seal.leftMargin = 400;
    seal.topMargin = 10;
    seal.randomPosition = true;
    seal.randomRotation = true;
    const GenerationResult result = stamp(in, {}, {seal});
    ASSERT_TRUE(result.success);
    static const QRegularExpression line(
        QStringLiteral("绘制批量章: 页面 \\d+, 位置: \\(([-0-9.e]+), ([-0-9.e]+), 124.0, 124.0\\), 角度: ([-0-9.e]+)"));
    int drawn = 0;
    QSet<QString> angles;
    for (auto it = line.globalMatch(logText()); it.hasNext(); ++drawn) {
        const auto m = it.next();
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble(), a = m.captured(3).toDouble();
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 471);
        EXPECT_GE(842 - y - 124, 0); // top margin clamped at the top edge
        EXPECT_GE(a, -100);
        EXPECT_LT(a, 100);
        angles.insert(m.captured(3));
    }
    // Twelve pages give twelve drawn lines, and more than one distinct angle string shows the
    // angles are not all the same.
    EXPECT_EQ(drawn, 12);
    EXPECT_GT(angles.size(), 1);
}

// Strips at the right edges of the pages of a run, put side by side, make
// the whole seal.
TEST_F(StampingPass, continuousSlicesJoinIntoTheWholeSeal)
{
    const QString in = makeA4Pdf(m_dir.filePath("continuous.pdf"), 3);
    Seal seal = sealRecord(5, m_sealPath);
    seal.continuousBatchSeal = true;
    seal.continuousPageRange = QStringLiteral("1-3");
    const GenerationResult result = stamp(in, {}, {seal});
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    // 124 points split over 3 pages: 124 / 3 rounds down to 41 for the first two, and the last
    // takes the remaining 42.
    const int widths[] = {41, 41, 42};
    QImage joined(124, 124, QImage::Format_RGB32);
    QPainter painter(&joined);
    int x = 0;
    for (int page = 1; page <= 3; ++page) {
        const QImage image = renderPage(*result.outputPath, page);
        // Seal centre at 50 % of the height: rows 359 .. 482 from the top.
        painter.drawImage(x, 0, image.copy(595 - widths[page - 1], 359, widths[page - 1], 124));
        // Left of the strip, keeping a 1-point gap, the page must show no red.
        EXPECT_FALSE(anyReddish(image, QRectF(0, 0, 595 - widths[page - 1] - 1, 842)));
        x += widths[page - 1];
    }
    painter.end();
    // The joined 124 by 124 image is compared with the seal drawn on white; agreement must exceed
    // 0.97.
    EXPECT_GT(colourAgreement(joined, sealOnWhite(m_sealPath, {124, 124})), 0.97);
}

struct CertificateCase {
    const char *name;
    FixturePage page;
};

class CertificateBoundSeal : public StampingPass, public ::testing::WithParamInterface<CertificateCase> {};

// A seal bound to a certificate gets its picture from the signature; the
// pass draws it only as continuous slices.
TEST_P(CertificateBoundSeal, drawnOnlyAsSlices)
{
    const CertificateCase &c = GetParam();
    const QString in = makeFixturePdf(m_dir.filePath(QStringLiteral("cert_%1.pdf").arg(c.name)), {c.page, c.page});
    Seal seal = sealRecord(9, m_sealPath);
    // A non-zero certificateId binds the seal; although batch settings and a placed item are also
    // given, each page shows red only in its right-edge slice.
    seal.certificateId = 2;
    seal.batchSeal = true;
    seal.leftMargin = 40;
    seal.topMargin = 40;
    seal.continuousBatchSeal = true;
    const GenerationResult result = stamp(in, {placedItem(1, 9, 1, 40, 50)}, {seal});
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    for (int pageNumber = 1; pageNumber <= 2; ++pageNumber) {
        const QImage page = renderPage(*result.outputPath, pageNumber);
        const double w = page.width(), h = page.height();
        // Two pages split the 124-point seal into 62 points each, so both branches give 62.
        const double slice = pageNumber == 1 ? 62 : 62;
        // Measured with the rendered width and height, so the rotated case is checked as shown: a
        // slice at the right edge spanning 62 above and below mid-height, and no red left of it
        // beyond a 2-point gap.
        EXPECT_TRUE(anyReddish(page, QRectF(w - slice, h / 2 - 62, slice, 124))) << "page " << pageNumber;
        EXPECT_FALSE(anyReddish(page, QRectF(0, 0, w - slice - 2, h))) << "page " << pageNumber;
    }
}

// Builds one fixture page from a media box and a /Rotate value.
FixturePage certificatePage(QRectF media, int rotate)
{
    FixturePage p;
    p.mediaBox = media;
    p.rotate = rotate;
    return p;
}

INSTANTIATE_TEST_SUITE_P(Pages, CertificateBoundSeal,
                         ::testing::Values(CertificateCase{"a4", certificatePage({0, 0, 595, 842}, 0)},
                                           CertificateCase{"rotate90Offset",
                                                           certificatePage({100, 200, 595, 842}, 90)}),
                         [](const auto &info) { return std::string(info.param.name); });

// A continuous item whose run starts and ends on the same page leaves that page without any red,
// placed drawing included.
TEST_F(StampingPass, placedContinuousItemOverOnePageDrawsNothing)
{
    const QString in = makeA4Pdf(m_dir.filePath("onepage_run.pdf"), 2);
    SealedItem item = placedItem(1, 7, 1, 50, 50);
    item.isContinuous = true;
    item.startPage = 1;
    item.endPage = 1;
    const GenerationResult result = stamp(in, {item}, {sealRecord(7, m_sealPath)});
    ASSERT_TRUE(result.success);
    EXPECT_FALSE(anyReddish(renderPage(*result.outputPath, 1), QRectF(0, 0, 595, 842)));
}

// A seal whose image is gone (or whose size is absurd) is left off, the
// rest is stamped, and the run says what is missing instead of "生成成功".
TEST_F(StampingPass, sealsThatCannotBeDrawnAreReportedMissing)
{
    const QString in = makeA4Pdf(m_dir.filePath("missing_image.pdf"), 1);
    Seal huge = sealRecord(3, m_sealPath, QStringLiteral("巨大"));
    // A width of 1e308 is the out-of-range size; seal 1 points at a file that does not exist, and
    // seal 2 is valid.
    huge.width = 1e308;
    const GenerationResult result =
        stamp(in, {placedItem(1, 1, 1, 20, 20), placedItem(2, 2, 1, 70, 70), placedItem(3, 3, 1, 50, 50)},
              {sealRecord(1, m_dir.filePath("nowhere.png"), QStringLiteral("公章")), sealRecord(2, m_sealPath), huge});
    ASSERT_TRUE(result.success);
    // Missing seals still give success, but the outcome is Incomplete and result.missing lists the
    // two with seal 1 before seal 3.
    EXPECT_EQ(result.outcome, RunOutcome::Incomplete);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    EXPECT_TRUE(logText().contains(QStringLiteral("加载印章图片失败: ") + m_dir.filePath("nowhere.png")));
    ASSERT_EQ(result.missing.size(), 2);
    EXPECT_TRUE(result.missing[0].startsWith(QStringLiteral("印章 公章: 图片无法使用（文件不存在或无法读取）")));
    EXPECT_TRUE(result.missing[1].startsWith(QStringLiteral("印章 巨大: 尺寸或边距超出范围")));
    const QImage page = renderPage(*result.outputPath, 1);
    // Seal 2, placed at (70, 70), is drawn: red lies 28 points right of its centre at 30 % down,
    // while seal 1 at (20, 20) is absent.
    EXPECT_TRUE(isReddish(pixelAt(page, 595 * 0.7 + 28, 842 * 0.3)));
    EXPECT_FALSE(isReddish(pixelAt(page, 595 * 0.2 + 28, 842 * 0.8)));

    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("生成完成，但有缺失"));
    // The box lists the missing entries, one per line, after its heading, and offers the same
    // three buttons as a success.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("以下内容未能加入盖章文件：\n") + result.missing.join('\n')));
    EXPECT_EQ(boxes[0].buttons, QStringList({"确定", "打开文件", "打开文件夹"}));
}

TEST_F(StampingPass, linksOutlineAndSuccessMessageSurvive)
{
    const QString in = makeA4Pdf(m_dir.filePath("links.pdf"), 2, {true, true, false});
    const GenerationResult result = stamp(in, {placedItem(1, 7, 1, 50, 50)}, {sealRecord(7, m_sealPath)});
    ASSERT_TRUE(result.success);
    // The output keeps the source's file name and goes to outputFolder().
    EXPECT_EQ(*result.outputPath, outputFolder() + QStringLiteral("/links.pdf"));
    EXPECT_FALSE(result.timeString.isEmpty());
    QPDF pdf;
    pdf.processFile(QFile::encodeName(*result.outputPath).constData());
    // The first annotation of page 1 must still be a link, and the outline's first entry keeps its
    // title.
    QPDFObjectHandle annots = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    EXPECT_TRUE(annots.getArrayItem(0).getKey("/Subtype").isNameAndEquals("/Link"));
    QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
    ASSERT_TRUE(outlines.isDictionary());
    EXPECT_EQ(outlines.getKey("/First").getKey("/Title").getUTF8Value(), "Chapter 1");

    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("生成成功"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("生成时间：") + result.timeString +
                                 QStringLiteral("\n\n盖章文件已保存到: ") + *result.outputPath);
    EXPECT_EQ(boxes[0].buttons, QStringList({"确定", "打开文件", "打开文件夹"}));
    // After success the private temporary folder must be empty; its entries are printed if not.
    EXPECT_TRUE(m_tmp.entries().isEmpty()) << m_tmp.entries().join(' ').toStdString();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Truncate so a file already at this path is fully replaced.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

struct UnreadableCase {
    const char *name;
    std::function<void(const QString &path)> make;
    // Checked both as failureReason and as the text after "原因: " in the box.
    QString reason;
};

class UnreadableSource : public StampingPass, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSource, failsWithTheMessageAndLeavesNoFiles)
{
    const QString path = m_dir.filePath(QStringLiteral("bad_%1.pdf").arg(GetParam().name));
    GetParam().make(path);
    const GenerationResult result = stamp(path, {placedItem(1, 7, 1, 50, 50)}, {sealRecord(7, m_sealPath)});
    EXPECT_FALSE(result.success);
    // On failure nothing is produced: no output path, no time string, a single box with only "确定",
    // no file by the source's name in the output folder, and no leftover whose name starts with
    // ".bad_".
    EXPECT_FALSE(result.outputPath);
    EXPECT_TRUE(result.timeString.isEmpty());
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_EQ(result.failureReason, GetParam().reason);
    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("生成失败"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("无法读取原始PDF文件\n\n原因: ") + GetParam().reason);
    EXPECT_EQ(boxes[0].buttons, QStringList({"确定"}));
    EXPECT_FALSE(QFileInfo::exists(outputFolder() + QLatin1Char('/') + QFileInfo(path).fileName()));
    EXPECT_TRUE(filesStartingWith(outputFolder(), QStringLiteral(".bad_")).isEmpty());
    EXPECT_TRUE(m_tmp.entries().isEmpty()) << m_tmp.entries().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSource,
    ::testing::Values(
        UnreadableCase{"truncated",
                       [](const QString &path) {
                           const QString whole = makeA4Pdf(path + ".whole", 5);
                           const QByteArray data = fileBytes(whole);
                           // Keeps the first two thirds of a valid 5-page file, cutting off its
                           // end.
                           writeBytes(path, data.left(data.size() * 2 / 3));
                       },
                       QStringLiteral("文件已损坏，无法修复")},
        UnreadableCase{"notPdf", [](const QString &path) { writeBytes(path, QByteArray("plain text\n").repeated(40)); },
                       QStringLiteral("不是PDF文件")},
        UnreadableCase{"empty", [](const QString &path) { writeBytes(path, {}); }, QStringLiteral("文件为空")},
        UnreadableCase{"openPassword",
                       [](const QString &path) {
                           const QString plain = makeA4Pdf(path + ".plain", 1);
                           // qpdf sets user password "open" and owner password "owner" with
                           // 256-bit keys, so the file cannot be opened without a password.
                           runTool("qpdf", {"--encrypt", "open", "owner", "256", "--", plain, path});
                       },
                       QStringLiteral("文档需要打开密码")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StampingPass, repairableSourceIsStampedAndTheRepairLogged)
{
    const QString path = makeRepairablePdf(m_dir.filePath("repairable.pdf"), 2);
    // The item is placed on page 2, which is where the red is checked.
    const GenerationResult result = stamp(path, {placedItem(1, 7, 2, 50, 50)}, {sealRecord(7, m_sealPath)});
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    EXPECT_TRUE(logText().contains(QStringLiteral("原始PDF文件已损坏，已自动修复: ") + path));
    EXPECT_TRUE(isReddish(pixelAt(renderPage(*result.outputPath, 2), 297.5 + 28, 421)));
}

// A document with only an edit (owner) password opens without one; the
// stamped copy keeps its protection.
TEST_F(StampingPass, ownerPasswordOnlySourceIsStampedAndStaysProtected)
{
    const QString plain = makeA4Pdf(m_dir.filePath("owner_plain.pdf"), 1);
    const QString locked = m_dir.filePath("owner_locked.pdf");
    // An empty user password with owner "owner" lets the file open without one; R = 6 in the
    // output shows 256-bit encryption is still in place.
    ASSERT_EQ(runTool("qpdf", {"--encrypt", "", "owner", "256", "--", plain, locked}), 0);
    const GenerationResult result = stamp(locked, {placedItem(1, 7, 1, 50, 50)}, {sealRecord(7, m_sealPath)});
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    QString encryption;
    runTool("qpdf", {"--show-encryption", *result.outputPath}, &encryption);
    EXPECT_TRUE(encryption.contains(QStringLiteral("R = 6")));
    EXPECT_TRUE(isReddish(pixelAt(renderPage(*result.outputPath, 1), 297.5 + 28, 421)));
}

} // namespace

namespace {

// Names are the user's: a "%2" in a seal's name or a "%1" in a document's
// name and folder reaches the log as it is written.
TEST_F(StampingPass, percentSignsInNamesAreLoggedAsWritten)
{
    // Under QString::arg a "%n" in a name would be replaced by a later argument; each check below
    // expects the text exactly as typed.
    QDir().mkpath(m_dir.filePath(QStringLiteral("文件夹%3")));
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("文件夹%3/合同%1.pdf")), 2);
    Seal seal = sealRecord(7, m_sealPath, QStringLiteral("A%2章"));
    seal.batchSeal = true;
    seal.continuousBatchSeal = true;
    const GenerationResult result = stamp(in, {placedItem(1, 7, 1, 50, 50)}, {seal});
    ASSERT_TRUE(result.success);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("开始生成盖章文件: 合同%1.pdf\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("印章: A%2章, ID: 7, 证书ID: 0, 批量章: true, 骑缝章: true\n")));
    // With no continuous page range set on the seal, the log shows 1-10000.
    EXPECT_TRUE(log.contains(QStringLiteral("批量骑缝章: A%2章, 页面范围: 1-10000")));
    EXPECT_TRUE(log.contains(QStringLiteral("文件复制成功并设置权限: ") + outputFolder() + QStringLiteral("/合同%1.pdf\n")));
}

// A long run with every kind of seal logs a bounded amount per page: a
// cross-page run's page list is written once, not on each of its pages.
TEST_F(StampingPass, logGrowsLinearlyWithThePages)
{
    // 400 placed items, one per page, plus the same continuous item repeated with each page
    // number, give 800 items.
    const int pages = 400;
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("long.pdf")), pages);
    Seal seal = sealRecord(7, m_sealPath, QStringLiteral("all kinds"));
    seal.batchSeal = true;
    seal.continuousBatchSeal = true;
    seal.randomRotation = true;
    QList<SealedItem> items;
    for (int page = 1; page <= pages; ++page) {
        SealedItem item = placedItem(page, 7, page, 30, 30);
        items.append(item);
    }
    // Every copy keeps id 401 and the run 1..400; only pageNumber changes between copies.
    SealedItem run = placedItem(pages + 1, 7, 1, 100, 50);
    run.isContinuous = true;
    run.startPage = 1;
    run.endPage = pages;
    for (int page = 1; page <= pages; ++page) {
        run.pageNumber = page;
        items.append(run);
    }
    const GenerationResult result = stamp(in, items, {seal});
    ASSERT_TRUE(result.success);
    // Flush so buffered text is counted in the file sizes.
    m_log.flush();
    qint64 bytes = 0;
    for (const QString &file : m_log.files())
        bytes += QFileInfo(file).size();
    // Below 2048 bytes per page on average, that is 819,200 bytes for 400 pages.
    EXPECT_LT(bytes, qint64(pages) * 2048) << bytes / pages << " bytes per page";
    // The run's page list appears once in the whole log, however many copies of the item there
    // are.
    EXPECT_EQ(logText().count(QStringLiteral("actualPages:")), 1);
}

} // namespace
