/*
 * Tests Watermark::apply end to end. The watermark helper builds WatermarkOptions from a numeric
 * type setting (1 is text and 2 is image in these cases, while 0, 3 and -1 skip), runs the step in
 * its own TestRun and returns the StepResult and the log. The output is rendered, and pixels are
 * examined in page-centred coordinates to check placement, reading direction, size and opacity on
 * offset, cropped and rotated pages. qpdf checks that links, outline, metadata and shared XObjects
 * survive. Every result that is not applied must leave no output file.
 */
#include "finishing/glyphoutlines.h"
#include "finishing/watermark.h"
#include "support/pdftools.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QString kText = QStringLiteral("内部资料 仅供参考");
// 1/√2, used to turn pixel offsets by 45° onto the page diagonals.
constexpr double kRootHalf = 0.70710678118654752;

// Runs the step in a run of its own; `log` gets what it logged.
StepResult watermark(const QString &input, const QString &output, int type, const QString &text,
                     const QString &image, QString *log = nullptr,
                     WatermarkFrequency frequency = WatermarkFrequency::EveryPage)
{
    WatermarkOptions options;
    // The integer goes through typeFromSetting as the stored setting would. The frequency defaults
    // to every page, and the log is only copied out when asked for.
    options.type = WatermarkOptions::typeFromSetting(type);
    options.text = text;
    options.imagePath = image;
    options.frequency = frequency;
    TestRun run;
    const StepResult result = Watermark::apply(input, output, options, run.context());
    if (log)
        *log = run.text();
    return result;
}

// Pages of several sizes and geometries; the watermark must sit on each as
// the reader shows it.
QList<FixturePage> mixedPages()
{
    FixturePage a4;
    a4.label = QStringLiteral("A4");
    FixturePage rotatedOffset; // offset media box, turned a quarter clockwise
    rotatedOffset.mediaBox = QRectF(100, 50, 595, 842);
    rotatedOffset.rotate = 90;
    rotatedOffset.label = QStringLiteral("r90");
    FixturePage cropped; // crop box inside a larger media box, turned 270
    cropped.mediaBox = QRectF(0, 0, 700, 900);
    cropped.cropBox = QRectF(50, 100, 500, 600);
    cropped.rotate = 270;
    cropped.label = QStringLiteral("crop");
    FixturePage a5Landscape;
    a5Landscape.mediaBox = QRectF(0, 0, 595, 420);
    a5Landscape.label = QStringLiteral("A5");
    // The labels and this order match the names list in the first text test.
    return {a4, rotatedOffset, cropped, a5Landscape};
}

// An opaque blue image with its top-left quarter red, so orientation shows.
QString makeMarkedImage(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    // The red quarter is the top-left one; for a 200x100 image it covers 100x50.
    painter.fillRect(QRect(0, 0, width / 2, height / 2), QColor(255, 0, 0));
    painter.end();
    image.save(path, "PNG");
    return path;
}

// "Pinkish" means red exceeds both green and blue by more than 60.
bool isPinkish(QRgb c) { return qRed(c) - qGreen(c) > 60 && qRed(c) - qBlue(c) > 60; }

// Share of the page's pixels that are the text watermark's ink.
double watermarkInkOn(const QImage &page)
{
    qint64 ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += isPinkish(page.pixel(x, y));
    // The share of inked pixels on the page; the frequency test uses a threshold of 0.002 at 36
    // dpi.
    return double(ink) / double(page.width() * page.height());
}
// Red at partial opacity blended over white cannot reach these values.
bool isFullRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Checks the text watermark on one rendered page: pinkish ink only in a band
// along the diagonal from upper-left to lower-right through the centre.
void expectTextWatermark(const QImage &page, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    ASSERT_FALSE(page.isNull());
    const double cx = page.width() / 2.0, cy = page.height() / 2.0;
    int pink = 0, outside = 0, fullRed = 0, firstHalf = 0, secondHalf = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            fullRed += isFullRed(c) ? 1 : 0;
            if (!isPinkish(c))
                continue;
            ++pink;
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy; // y down
            // For a pixel 10 below and 10 right of centre, along is 14.14 and across is 0. For one
            // 10 above and 10 left, along is -14.14.
            const double along = (dx + dy) * kRootHalf;  // towards the lower right
            const double across = (dx - dy) * kRootHalf; // towards the upper right
            // Ink more than 42 pixels off the diagonal or 240 along it counts as stray.
            if (std::abs(across) > 42 || std::abs(along) > 240)
                ++outside;
            // Both ends of the line must carry more than 800 inked pixels, so the text spans the
            // diagonal rather than forming a blob at the centre.
            if (along < -100)
                ++firstHalf;
            if (along > 100)
                ++secondHalf;
        }
    }
    // The glyphs cover a plausible share of the band the line occupies
    // (about 420 x 60 points): neither empty boxes nor a solid bar.
    const double band = 420.0 * 60.0;
    EXPECT_GT(pink / band, 0.12);
    EXPECT_LT(pink / band, 0.6);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(firstHalf, 800);
    EXPECT_GT(secondHalf, 800);
    EXPECT_EQ(fullRed, 0) << "red at half opacity is a blend, never full red";
}

// Checks the image watermark on one rendered page against where the image
// must be: a third of the page width, aspect kept, centred, turned 45°
// clockwise, drawn at half opacity.
void expectImageWatermark(const QImage &page, double imageAspect, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    ASSERT_FALSE(page.isNull());
    // For a 200x100 image the aspect is 0.5, so the expected box is a third of the page wide and
    // half that high.
    const double w = page.width() / 3.0, h = w * imageAspect;
    const double cx = page.width() / 2.0, cy = page.height() / 2.0;
    const double margin = 2.5;
    int insideBlue = 0, goodBlue = 0, insideRed = 0, goodRed = 0, strayColour = 0;
    double blueRedSum = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const double dx = x + 0.5 - cx, dy = cy - (y + 0.5); // y up
            // Undo the clockwise turn: rotate the offset counter-clockwise.
            const double lx = (dx - dy) * kRootHalf, ly = (dx + dy) * kRootHalf;
            const QRgb c = page.pixel(x, y);
            // The 2.5-pixel margin keeps antialiased edges out of both counts. Pixels near the
            // lines that split the red and blue quarters are also skipped.
            const bool inside = std::abs(lx) < w / 2 - margin && std::abs(ly) < h / 2 - margin;
            const bool outside = std::abs(lx) > w / 2 + margin || std::abs(ly) > h / 2 + margin;
            const bool nearQuarterEdge = std::abs(lx) < margin || std::abs(ly) < margin;
            if (inside && !nearQuarterEdge) {
                // With y pointing up, negative lx and positive ly is the image's top-left quarter.
                if (lx < 0 && ly > 0) { // top-left quarter of the image
                    ++insideRed;
                    goodRed += qRed(c) - qBlue(c) > 60 ? 1 : 0;
                } else {
                    ++insideBlue;
                    const bool blue = qBlue(c) - qRed(c) > 60;
                    goodBlue += blue ? 1 : 0;
                    if (blue)
                        blueRedSum += qRed(c);
                }
            } else if (outside) {
                // Outside the image every pixel must be neutral, with red and blue within 60 of
                // each other.
                strayColour += std::abs(qRed(c) - qBlue(c)) > 60 ? 1 : 0;
            }
        }
    }
    ASSERT_GT(insideBlue, 1000);
    ASSERT_GT(insideRed, 300);
    EXPECT_GT(goodBlue, insideBlue * 0.97);
    EXPECT_GT(goodRed, insideRed * 0.97);
    EXPECT_EQ(strayColour, 0);
    // Half opacity over white: blue becomes (128, 128, 255), not (0, 0, 255).
    const double meanRed = blueRedSum / qMax(1, goodBlue);
    EXPECT_GT(meanRed, 100);
    EXPECT_LT(meanRed, 150);
}

QString pdfString(QPDFObjectHandle object)
{
    // Anything that is not a string gives an empty QString, so the comparison fails instead of the
    // call throwing.
    return object.isString() ? QString::fromStdString(object.getUTF8Value()) : QString();
}

class WatermarkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Undoes the font override from the failure test so that later tests use the default font
        // paths.
        GlyphOutlines::overrideCandidateFontPaths(std::nullopt);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(WatermarkTest, textWatermarkRunsDiagonallyThroughTheCentreOfEveryPageAsShown)
{
    const QString input = makeFixturePdf(path(QStringLiteral("in.pdf")), mixedPages());
    const QString output = path(QStringLiteral("out.pdf"));
    QString log;
    ASSERT_TRUE(watermark(input, output, 1, kText, {}, &log).isApplied());
    QString check;
    // qpdfCheck must accept the written structure; its report is shown on failure.
    EXPECT_TRUE(qpdfCheck(output, &check)) << check.toStdString();
    const QStringList names = {QStringLiteral("A4"), QStringLiteral("offset media box, /Rotate 90"),
                               QStringLiteral("crop box, /Rotate 270"), QStringLiteral("A5 landscape")};
    for (int page = 1; page <= names.size(); ++page)
        expectTextWatermark(renderPage(output, page), names[page - 1]);

    const QString lines = log;
    EXPECT_TRUE(lines.contains(QStringLiteral("开始添加水印")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PDF页数: 4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("开始添加文字水印: '") + kText + QStringLiteral("', 页面大小: ")));
    // One completion line is expected per page of the four-page fixture.
    EXPECT_EQ(lines.count(QStringLiteral("文字水印添加完成")), 4);
    for (int page = 1; page <= 4; ++page)
        EXPECT_TRUE(lines.contains(QStringLiteral("添加文字水印到第 %1 页: ").arg(page) + kText)) << page;
    EXPECT_TRUE(lines.contains(QStringLiteral("水印添加完成，PDF已保存到: ") + output));
}

// Reading direction: with ink only in the first half of the line, the ink
// lies towards the upper left of the centre (a line turned the other way
// round would put it towards the lower right).
TEST_F(WatermarkTest, textReadsFromUpperLeftToLowerRight)
{
    const QString input = makeFixturePdf(path(QStringLiteral("in.pdf")), mixedPages());
    const QString output = path(QStringLiteral("out.pdf"));
    // Four ideographs followed by four ideographic spaces put all the ink in the first half of the
    // line.
    const QString text = QStringLiteral("机密文件　　　　"); // four ideographic spaces
    ASSERT_TRUE(watermark(input, output, 1, text, {}).isApplied());
    for (int pageNumber = 1; pageNumber <= 4; ++pageNumber) {
        SCOPED_TRACE(pageNumber);
        const QImage page = renderPage(output, pageNumber);
        ASSERT_FALSE(page.isNull());
        int before = 0, after = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (!isPinkish(page.pixel(x, y)))
                    continue;
                // The same along axis as in expectTextWatermark: negative values lie towards the
                // upper left of the centre.
                const double along = (x + 0.5 - page.width() / 2.0 + y + 0.5 - page.height() / 2.0) * kRootHalf;
                (along < 0 ? before : after) += 1;
            }
        }
        EXPECT_GT(before, 1500);
        EXPECT_EQ(after, 0);
    }
}

TEST_F(WatermarkTest, imageWatermarkIsAThirdOfThePageWideCentredTurnedAndHalfTransparent)
{
    const QString input = makeFixturePdf(path(QStringLiteral("in.pdf")), mixedPages());
    const struct {
        QString name;
        int width, height;
    } images[] = {{QStringLiteral("square.png"), 120, 120}, {QStringLiteral("wide.png"), 200, 100}};
    for (const auto &image : images) {
        const QString imagePath = makeMarkedImage(path(image.name), image.width, image.height);
        const QString output = path(QStringLiteral("out-") + image.name + QStringLiteral(".pdf"));
        QString log;
        ASSERT_TRUE(watermark(input, output, 2, {}, imagePath, &log).isApplied());
        QString check;
        EXPECT_TRUE(qpdfCheck(output, &check)) << check.toStdString();
        for (int page = 1; page <= 4; ++page)
            expectImageWatermark(renderPage(output, page), double(image.height) / image.width,
                                 image.name + QStringLiteral(" page %1").arg(page));
        for (int page = 1; page <= 4; ++page)
            EXPECT_TRUE(log.contains(QStringLiteral("添加图片水印到第 %1 页").arg(page)));
    }
}

TEST_F(WatermarkTest, squareImageOnA4Is198PointsWide)
{
    // 595 / 3 = 198.33 points: at 3 pixels per point the turned square's
    // diagonal spans 198.33 * sqrt(2) * 3 = 841.4 pixels across the centre row.
    const QString input = makeA4Pdf(path(QStringLiteral("a4.pdf")), 1);
    const QString imagePath = makeMarkedImage(path(QStringLiteral("square.png")), 64, 64);
    const QString output = path(QStringLiteral("out.pdf"));
    ASSERT_TRUE(watermark(input, output, 2, {}, imagePath).isApplied());
    // 216 dpi is 3 pixels per point, so the A4 width of 595 points is 1785 pixels.
    const QImage page = renderPage(output, 1, 216);
    ASSERT_EQ(page.width(), 1785);
    const int row = page.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < page.width(); ++x) {
        const QRgb c = page.pixel(x, row);
        // Only coloured pixels on the centre row count. The first and last of them mark the ends
        // of the turned square's diagonal.
        if (std::abs(qRed(c) - qBlue(c)) > 60) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(last - first + 1, 198.333 * std::sqrt(2.0) * 3, 4);
    // The midpoint of that run must lie within 3 pixels of the page centre.
    EXPECT_NEAR((first + last + 1) / 2.0, page.width() / 2.0, 3);
}

TEST_F(WatermarkTest, linksOutlineAndMetadataSurvive)
{
    FixtureOptions options;
    options.withLink = true;
    options.withOutline = true;
    const QString plain = makeA4Pdf(path(QStringLiteral("plain.pdf")), 2, options);
    const QString input = path(QStringLiteral("in.pdf"));
    {
        // qpdf rewrites the input with an /Info title, so that the survival of the metadata can be
        // checked.
        QPDF pdf;
        pdf.processFile(QFile::encodeName(plain).constData());
        QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("季度报告"));
        pdf.getTrailer().replaceKey("/Info", info);
        const QByteArray writerPath = QFile::encodeName(input);
        QPDFWriter writer(pdf, writerPath.constData());
        writer.write();
    }
    const QString imagePath = makeMarkedImage(path(QStringLiteral("mark.png")), 50, 50);
    const struct {
        int type;
        QString text, image;
    } cases[] = {{1, kText, {}}, {2, {}, imagePath}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString output = path(QStringLiteral("out%1.pdf").arg(c.type));
        ASSERT_TRUE(watermark(input, output, c.type, c.text, c.image).isApplied());
        QString check;
        EXPECT_TRUE(qpdfCheck(output, &check)) << check.toStdString();

        QPDF pdf;
        pdf.processFile(QFile::encodeName(output).constData());
        EXPECT_EQ(pdfString(pdf.getTrailer().getKey("/Info").getKey("/Title")), QStringLiteral("季度报告"));
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        ASSERT_EQ(pages.size(), 2u);
        QPDFObjectHandle first = pdf.getRoot().getKey("/Outlines").getKey("/First");
        EXPECT_EQ(pdfString(first.getKey("/Title")), QStringLiteral("Chapter 1"));
        // The outline's destination must still be page 1's own object, so the page objects must be
        // kept rather than replaced.
        EXPECT_EQ(first.getKey("/Dest").getArrayItem(0).getObjGen(),
                  pages[0].getObjectHandle().getObjGen());
        QPDFObjectHandle annots = pages[0].getObjectHandle().getKey("/Annots");
        ASSERT_TRUE(annots.isArray());
        // The link stays the page's only annotation, so the watermark adds none.
        ASSERT_EQ(annots.getArrayNItems(), 1);
        EXPECT_EQ(annots.getArrayItem(0).getKey("/Subtype").getName(), "/Link");
        EXPECT_EQ(pdfString(annots.getArrayItem(0).getKey("/A").getKey("/URI")),
                  QStringLiteral("https://example.invalid/"));
    }
}

// Every page uses the same XObject: one image for the image watermark, one
// form for the text; pages that shared their /Resources stay correct.
TEST_F(WatermarkTest, oneXObjectIsSharedByAllPages)
{
    FixtureOptions options;
    // The pages share one /Resources dictionary.
    options.shareResources = true;
    const QString input = makeA4Pdf(path(QStringLiteral("in.pdf")), 3, options);
    const QString imagePath = makeMarkedImage(path(QStringLiteral("mark.png")), 50, 50);
    const struct {
        int type;
        QString text, image;
    } cases[] = {{1, kText, {}}, {2, {}, imagePath}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString output = path(QStringLiteral("out%1.pdf").arg(c.type));
        ASSERT_TRUE(watermark(input, output, c.type, c.text, c.image).isApplied());
        QPDF pdf;
        pdf.processFile(QFile::encodeName(output).constData());
        QSet<QString> shared;
        for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            // Type 2 looks for images and type 1 for form XObjects; each page must have exactly
            // one.
            const auto objects = c.type == 2 ? page.getImages() : page.getFormXObjects();
            ASSERT_EQ(objects.size(), 1u);
            QPDFObjectHandle object = objects.begin()->second;
            // The object and generation numbers identify the object. A set of size 1 means every
            // page uses the same one.
            shared.insert(QString::fromStdString(object.getObjGen().unparse(' ')));
        }
        EXPECT_EQ(shared.size(), 1);
        for (int page = 1; page <= 3; ++page) {
            if (c.type == 1)
                expectTextWatermark(renderPage(output, page), QStringLiteral("page %1").arg(page));
            else
                expectImageWatermark(renderPage(output, page), 1.0, QStringLiteral("page %1").arg(page));
        }
    }
}

// A watermark the user asked for that cannot be drawn (image gone or not an
// image, no CJK font) is a failed step with its reason: the chain keeps its
// input and reports the watermark missing. Nothing is written.
TEST_F(WatermarkTest, unusableImageOrFontFailsWithTheReason)
{
    const QString input = makeFixturePdf(path(QStringLiteral("in.pdf")), mixedPages());
    const QString notAnImage = path(QStringLiteral("broken.png"));
    QFile file(notAnImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    const QString output = path(QStringLiteral("out.pdf"));
    // A missing file and a file that is not an image fail alike, with the reason prefix and a log
    // line naming the path.
    for (const QString &imagePath : {path(QStringLiteral("missing.png")), notAnImage}) {
        SCOPED_TRACE(imagePath.toStdString());
        QString log;
        const StepResult result = watermark(input, output, 2, {}, imagePath, &log);
        EXPECT_TRUE(result.isFailed());
        EXPECT_TRUE(result.reason.startsWith(QStringLiteral("水印图片无法使用"))) << result.reason.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("加载水印图片失败: ") + imagePath));
        EXPECT_FALSE(QFile::exists(output));
    }

    // The only candidate font path does not exist, so no font is found. TearDown restores the
    // default.
    GlyphOutlines::overrideCandidateFontPaths(QStringList{path(QStringLiteral("none.ttc"))});
    QString log;
    const StepResult noFont = watermark(input, output, 1, kText, {}, &log);
    EXPECT_TRUE(noFont.isFailed());
    EXPECT_EQ(noFont.reason, QStringLiteral("未找到中文字体"));
    EXPECT_TRUE(log.contains(QStringLiteral("无法创建字体")));
    EXPECT_FALSE(QFile::exists(output));
}

// The frequency counts the document's pages: every second page is 1, 3, 5;
// every third page 1, 4.
TEST_F(WatermarkTest, frequencyChoosesThePages)
{
    // Six pages, so each frequency is checked across two full cycles.
    const QString input = makeA4Pdf(path(QStringLiteral("in.pdf")), 6);
    const struct {
        WatermarkFrequency frequency;
        QList<int> pages;
    } cases[] = {{WatermarkFrequency::EveryPage, {1, 2, 3, 4, 5, 6}},
                 {WatermarkFrequency::EverySecondPage, {1, 3, 5}},
                 {WatermarkFrequency::EveryThirdPage, {1, 4}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.frequency));
        // Each frequency writes its own file, so an earlier output cannot answer for a later case.
        const QString output = path(QStringLiteral("out-%1.pdf").arg(int(c.frequency)));
        ASSERT_TRUE(watermark(input, output, 1, kText, {}, nullptr, c.frequency).isApplied());
        for (int page = 1; page <= 6; ++page)
            EXPECT_EQ(watermarkInkOn(renderPage(output, page, 36)) > 0.002, c.pages.contains(page)) << page;
    }
}

TEST_F(WatermarkTest, nothingToApplyWritesNothing)
{
    const QString input = makeA4Pdf(path(QStringLiteral("in.pdf")), 1);
    const QString imagePath = makeMarkedImage(path(QStringLiteral("mark.png")), 40, 40);
    const struct {
        int type;
        QString text, image;
    } cases[] = {{0, kText, imagePath}, {1, {}, imagePath}, {2, kText, {}}, {3, kText, imagePath},
                 {-1, kText, imagePath}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const QString output = path(QStringLiteral("out.pdf"));
        QString log;
        EXPECT_TRUE(watermark(input, output, c.type, c.text, c.image, &log).isSkipped());
        EXPECT_TRUE(log.contains(QStringLiteral("不需要添加水印")));
        EXPECT_FALSE(QFile::exists(output));
    }
}

// The input is read first: an unreadable input is a failure with its own
// line, also when no watermark is configured.
TEST_F(WatermarkTest, unreadableInputFails)
{
    const QString textFile = path(QStringLiteral("notes.pdf"));
    QFile file(textFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text");
    file.close();
    for (const QString &input : {textFile, path(QStringLiteral("missing.pdf"))}) {
        // Type 0 would otherwise skip. Failing instead shows that the input is read before the
        // settings are looked at.
        for (int type : {1, 0}) {
            SCOPED_TRACE(input.toStdString() + " type " + std::to_string(type));
            const QString output = path(QStringLiteral("out.pdf"));
            QString log;
            EXPECT_TRUE(watermark(input, output, type, kText, {}, &log).isFailed());
            EXPECT_TRUE(log.contains(QStringLiteral("无法读取原始PDF文件")));
            EXPECT_FALSE(log.contains(QStringLiteral("不需要添加水印")));
            EXPECT_FALSE(QFile::exists(output));
        }
    }
}

TEST_F(WatermarkTest, documentWithoutPagesIsSkipped)
{
    const QString input = path(QStringLiteral("empty.pdf"));
    {
        QPDF pdf;
        pdf.emptyPDF(); // /Pages with /Kids [] and /Count 0
        const QByteArray writerPath = QFile::encodeName(input);
        QPDFWriter writer(pdf, writerPath.constData());
        writer.write();
    }
    const QString output = path(QStringLiteral("out.pdf"));
    QString log;
    // The test only requires that the step is not applied, without saying whether it is skipped or
    // failed.
    EXPECT_FALSE(watermark(input, output, 1, kText, {}, &log).isApplied());
    EXPECT_TRUE(log.contains(QStringLiteral("PDF没有页面")));
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(WatermarkTest, unwritableOutputFails)
{
    const QString input = makeA4Pdf(path(QStringLiteral("in.pdf")), 1);
    // The folder does not exist, so writing fails and the step reports it as failed.
    const QString output = path(QStringLiteral("no-such-folder/out.pdf"));
    QString log;
    EXPECT_TRUE(watermark(input, output, 1, kText, {}, &log).isFailed());
    EXPECT_TRUE(log.contains(QStringLiteral("无法创建输出PDF")));
    EXPECT_FALSE(QFile::exists(output));
}
