// Drawing on existing pages in display space, shared image XObjects and
// resources, and the preserve-mode writer.
#include "engine/pageoverlay.h"
#include "engine/pdfio.h"
#include "engine/runlog.h"
#include "support/pdftools.h"
#include "support/sourcepdfs.h"

#include <gtest/gtest.h>

#include <cmath>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

namespace {

using PageDrawer = std::function<void(OverlayDocument &, std::vector<QPDFPageObjectHelper> &)>;

// Opens `in`, lets `draw` work on its pages, writes `out`.
void overlayAndWrite(const QString &in, const QString &out, const PageDrawer &draw)
{
    SourcePdf source = PdfIo::openSource(in);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    // The overlay document wraps the source's own QPDF, so what is drawn is what writePreserving
    // writes.
    OverlayDocument document(*source.pdf, RunLog::defaultLog());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source.pdf).getAllPages();
    draw(document, pages);
    QString error;
    ASSERT_TRUE(PdfIo::writePreserving(*source.pdf, out, &error)) << error.toStdString();
}

PdfImage sealImage(OverlayDocument &document, const QString &dir)
{
    const QImage image(makeSealPng(dir + QStringLiteral("/seal.png")));
    return *document.images().imageForQImage(image, QStringLiteral("seal"));
}

// Pixel of the rendered page (72 dpi) at a display-space point (y up).
QRgb pixelAt(const QImage &page, double x, double y)
{
    // Display y grows upward but image rows grow downward, so y is flipped against the image
    // height; x is truncated to a whole pixel.
    return page.pixel(int(x), int(page.height() - y));
}

// A page setup and the size the page is shown at, which the overlay's geometry must report.
struct GeometryCase {
    const char *name;
    FixturePage page;
    double shownWidth;
    double shownHeight;
};

class OverlayGeometry : public ::testing::TestWithParam<GeometryCase> {};

// A 124-point seal at display rect (60, 300): upright on page 1, turned 90°
// counter-clockwise on page 2. The seal's blue bar is on its left half, so
// the turn moves it below the centre.
TEST_P(OverlayGeometry, sealLandsUprightWhereThePageIsShown)
{
    const GeometryCase &c = GetParam();
    QTemporaryDir dir;
    // Two identical pages, so one carries the seal upright and the other turned.
    const QString in = makeFixturePdf(dir.filePath("in.pdf"), {c.page, c.page});
    const QString out = dir.filePath("out.pdf");
    const QRectF rect(60, 300, 124, 124);
    overlayAndWrite(in, out, [&](OverlayDocument &document, std::vector<QPDFPageObjectHelper> &pages) {
        const PdfImage image = sealImage(document, dir.path());
        PageOverlay first(document, pages[0]);
        EXPECT_DOUBLE_EQ(first.geometry().width(), c.shownWidth);
        EXPECT_DOUBLE_EQ(first.geometry().height(), c.shownHeight);
        // The rotation argument is in degrees.
        first.drawImage(image, rect, 0.0);
        EXPECT_TRUE(first.finish());
        PageOverlay second(document, pages[1]);
        second.drawImage(image, rect, 90.0);
        EXPECT_TRUE(second.finish());
    });
    EXPECT_TRUE(qpdfCheck(out));

    const QImage upright = renderPage(out, 1);
    ASSERT_EQ(upright.width(), int(c.shownWidth));
    ASSERT_EQ(upright.height(), int(c.shownHeight));
    // The centre is (122, 362); the colour checks sit 28 points out, inside the 62-point half
    // width, and the not-red checks 10 points outside the rect.
    const QPointF centre = rect.center();
    // Upright: blue on the left, red on the right and below.
    EXPECT_TRUE(isBluish(pixelAt(upright, centre.x() - 28, centre.y())));
    EXPECT_TRUE(isReddish(pixelAt(upright, centre.x() + 28, centre.y())));
    EXPECT_TRUE(isReddish(pixelAt(upright, centre.x(), centre.y() - 28)));
    EXPECT_FALSE(isReddish(pixelAt(upright, rect.left() - 10, centre.y())));
    EXPECT_FALSE(isReddish(pixelAt(upright, centre.x(), rect.top() - 10)));
    EXPECT_FALSE(isReddish(pixelAt(upright, centre.x(), rect.bottom() + 10)));

    const QImage turned = renderPage(out, 2);
    // After the quarter turn counter-clockwise: blue below the centre, red to the left and above.
    EXPECT_TRUE(isBluish(pixelAt(turned, centre.x(), centre.y() - 28)));
    EXPECT_TRUE(isReddish(pixelAt(turned, centre.x() - 28, centre.y())));
    EXPECT_TRUE(isReddish(pixelAt(turned, centre.x(), centre.y() + 28)));
}

FixturePage fixturePage(QRectF media, std::optional<QRectF> crop, int rotate)
{
    FixturePage p;
    p.mediaBox = media;
    p.cropBox = crop;
    p.rotate = rotate;
    return p;
}

// Shown sizes swap for 90 and 270; rotate270Crop shows its 600 by 800 crop as 800 by 600.
INSTANTIATE_TEST_SUITE_P(
    Pages, OverlayGeometry,
    ::testing::Values(
        GeometryCase{"a4", fixturePage({0, 0, 595, 842}, std::nullopt, 0), 595, 842},
        GeometryCase{"rotate90Offset", fixturePage({100, 200, 595, 842}, std::nullopt, 90), 842, 595},
        GeometryCase{"rotate180Offset", fixturePage({-50, 30, 500, 700}, std::nullopt, 180), 500, 700},
        GeometryCase{"rotate270Crop", fixturePage({0, 0, 700, 900}, QRectF(40, 60, 600, 800), 270), 800,
                     600}),
    [](const auto &info) { return std::string(info.param.name); });

// A page content and whether the overlay is expected to report a problem with it.
struct DamagedCase {
    const char *name;
    QByteArray content; // draws a black square at (40, 40, 100, 100) as the page shows it
    // true when contentProblem() must give a reason.
    bool treated;
};

// Makes gtest print the case name instead of the raw content bytes.
void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

class DamagedContent : public ::testing::TestWithParam<DamagedCase> {};

// Whatever the page's own content leaves behind, the seal shows where it was
// put, and the page still shows its own drawing.
TEST_P(DamagedContent, sealShowsWhereItWasPut)
{
    QTemporaryDir dir;
    const QString in = makeContentPdf(dir.filePath("in.pdf"), GetParam().content);
    const QString out = dir.filePath("out.pdf");
    std::optional<QString> reason;
    overlayAndWrite(in, out, [&](OverlayDocument &document, std::vector<QPDFPageObjectHelper> &pages) {
        PageOverlay overlay(document, pages[0]);
        // The seal is centred at (362, 462); the check below looks 30 points right of that centre.
        overlay.drawImage(sealImage(document, dir.path()), QRectF(300, 400, 124, 124));
        ASSERT_TRUE(overlay.finish());
        reason = overlay.contentProblem();
    });
    EXPECT_EQ(reason.has_value(), GetParam().treated) << reason.value_or(QString()).toStdString();
    EXPECT_TRUE(qpdfCheck(out));
    const QImage page = renderPage(out, 1);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(isReddish(pixelAt(page, 362 + 30, 462))) << "seal missing or moved";
    // (90, 90) is the middle of the page's black square, whose gray level must be exactly 0.
    EXPECT_EQ(qGray(pixelAt(page, 90, 90)), 0) << "the page's own drawing is gone";
}

// openSaves leaves two q open under a doubling cm, so its 20 20 50 50 square covers the same 40 to
// 140 area and the seal must not inherit the scale; restoreWithoutSave pops a state never saved
// and then scales, after the square is drawn; the other two cut off an array and inline image
// data.
INSTANTIATE_TEST_SUITE_P(
    Pages, DamagedContent,
    ::testing::Values(
        DamagedCase{"clean", "0 g 40 40 100 100 re f", false},
        DamagedCase{"unterminatedArray", "0 g 40 40 100 100 re f [1 2 3", true},
        DamagedCase{"unterminatedInlineImage",
                    "0 g 40 40 100 100 re f q 10 0 0 10 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04",
                    true},
        DamagedCase{"openSaves", "q q 2 0 0 2 0 0 cm 0 g 20 20 50 50 re f", true},
        DamagedCase{"restoreWithoutSave", "0 g 40 40 100 100 re f Q 2 0 0 2 0 0 cm", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageOverlay, sharedResourcesStayUntouchedOnOtherPages)
{
    QTemporaryDir dir;
    FixtureOptions options;
    // All four pages point at one /Resources dictionary.
    options.shareResources = true;
    const QString in = makeA4Pdf(dir.filePath("in.pdf"), 4, options);
    const QString out = dir.filePath("out.pdf");
    overlayAndWrite(in, out, [&](OverlayDocument &document, std::vector<QPDFPageObjectHelper> &pages) {
        const PdfImage image = sealImage(document, dir.path());
        // Only pages 2 and 3 are stamped; page 4 gets an overlay that draws nothing.
        for (int i : {1, 2}) {
            PageOverlay overlay(document, pages[size_t(i)]);
            overlay.drawImage(image, QRectF(100, 100, 124, 124));
            EXPECT_TRUE(overlay.finish());
        }
        PageOverlay untouched(document, pages[3]);
        EXPECT_TRUE(untouched.isEmpty());
        // finish on an empty overlay still succeeds and, as checked below, leaves the page's
        // resources and contents alone.
        EXPECT_TRUE(untouched.finish());
    });
    EXPECT_TRUE(qpdfCheck(out));

    QPDF pdf;
    pdf.processFile(QFile::encodeName(out).constData());
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    QPDFObjectHandle r0 = pages[0].getObjectHandle().getKey("/Resources");
    QPDFObjectHandle r1 = pages[1].getObjectHandle().getKey("/Resources");
    QPDFObjectHandle r2 = pages[2].getObjectHandle().getKey("/Resources");
    QPDFObjectHandle r3 = pages[3].getObjectHandle().getKey("/Resources");
    // Untouched pages keep the one shared dictionary, without the image.
    EXPECT_TRUE(r0.isSameObjectAs(r3));
    EXPECT_FALSE(r0.hasKey("/XObject"));
    EXPECT_FALSE(r0.hasKey("/ExtGState"));
    // Stamped pages share one copy that has the font and the image.
    EXPECT_TRUE(r1.isSameObjectAs(r2));
    EXPECT_FALSE(r1.isSameObjectAs(r0));
    EXPECT_TRUE(r1.getKey("/Font").hasKey("/F1"));
    // Exactly one XObject, the seal, although two pages draw it.
    EXPECT_EQ(r1.getKey("/XObject").getKeys().size(), 1u);
    // The untouched page keeps a single content stream, not an array.
    EXPECT_EQ(pages[3].getObjectHandle().getKey("/Contents").isArray(), false);

    const QImage stamped = renderPage(out, 2);
    // (162, 162) is the centre of the drawn rect on the second page; the first page stays plain
    // there.
    EXPECT_TRUE(isReddish(pixelAt(stamped, 162, 162)));
    const QImage plain = renderPage(out, 1);
    EXPECT_FALSE(isReddish(pixelAt(plain, 162, 162)));
}

TEST(PageOverlay, oneImageObjectServesEveryPageAndSourceStreamsStayAsTheyWere)
{
    QTemporaryDir dir;
    const QString in = makeA4Pdf(dir.filePath("in.pdf"), 5);
    const QString out = dir.filePath("out.pdf");
    overlayAndWrite(in, out, [&](OverlayDocument &document, std::vector<QPDFPageObjectHelper> &pages) {
        const PdfImage image = sealImage(document, dir.path());
        for (auto &page : pages) {
            PageOverlay overlay(document, page);
            overlay.drawImage(image, QRectF(100, 100, 124, 124), 30);
            overlay.drawImage(image, QRectF(300, 400, 60, 60), 0, OverlayBlend::Normal, QRectF(300, 400, 30, 60),
                              0.5);
            EXPECT_TRUE(overlay.finish());
        }
    });
    EXPECT_TRUE(qpdfCheck(out));

    QPDF before;
    before.processFile(QFile::encodeName(in).constData());
    QPDF after;
    after.processFile(QFile::encodeName(out).constData());
    // Soft masks need PDF 1.4, so the version must be at least that; the comparison is on the
    // version string.
    EXPECT_GE(after.getPDFVersion(), std::string("1.4"));
    int images = 0;
    // Counts image streams across the whole file: five pages with two draws each must still share
    // one seal and its mask.
    for (QPDFObjectHandle object : after.getAllObjects()) {
        if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            ++images;
    }
    EXPECT_EQ(images, 2); // the seal and its soft mask
    auto beforePages = QPDFPageDocumentHelper(before).getAllPages();
    auto afterPages = QPDFPageDocumentHelper(after).getAllPages();
    ASSERT_EQ(afterPages.size(), 5u);
    for (size_t i = 0; i < afterPages.size(); ++i) {
        auto contents = afterPages[i].getPageContents();
        ASSERT_EQ(contents.size(), 3u); // q, the page's own stream, the overlay
        // The page's own stream keeps its raw size, so it was not decoded and written again.
        EXPECT_EQ(contents[1].getRawStreamData()->getSize(),
                  beforePages[i].getPageContents()[0].getRawStreamData()->getSize());
        // The overlay stream is Flate-compressed.
        EXPECT_TRUE(contents[2].getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
        // Identical overlays and equal resources are stored once.
        EXPECT_TRUE(contents[2].isSameObjectAs(afterPages[0].getPageContents()[2]));
        EXPECT_TRUE(afterPages[i].getObjectHandle().getKey("/Resources").isSameObjectAs(
            afterPages[0].getObjectHandle().getKey("/Resources")));
    }
}

TEST(PdfImage, samplesMaskAndJpegPassThrough)
{
    QTemporaryDir dir;
    QPDF pdf;
    pdf.emptyPDF();

    QImage opaque(40, 20, QImage::Format_RGB32);
    opaque.fill(QColor(200, 10, 10));
    // makeImageXObject returns an indirect stream; an opaque image gets no /SMask and an RGB
    // colour space.
    auto rgb = PdfImageCache::makeImageXObject(pdf, opaque);
    ASSERT_TRUE(rgb);
    EXPECT_TRUE(rgb->xobject.isIndirect());
    EXPECT_EQ(rgb->pixelWidth, 40);
    EXPECT_FALSE(rgb->xobject.getDict().hasKey("/SMask"));
    EXPECT_TRUE(rgb->xobject.getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceRGB"));

    const QImage seal(makeSealPng(dir.filePath("seal.png")));
    auto masked = PdfImageCache::makeImageXObject(pdf, seal);
    ASSERT_TRUE(masked);
    // The seal PNG has transparency, so its alpha becomes a soft mask stream.
    EXPECT_TRUE(masked->xobject.getDict().getKey("/SMask").isStream());

    QImage grey(10, 10, QImage::Format_Grayscale8);
    grey.fill(128);
    // A gray image stays a single channel.
    EXPECT_TRUE(PdfImageCache::makeImageXObject(pdf, grey)->xobject.getDict().getKey("/ColorSpace").isNameAndEquals(
        "/DeviceGray"));

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    opaque.save(&buffer, "JPEG");
    // JPEG bytes go in as they are: /DCTDecode with a raw data size equal to the input, and the
    // pixel size read from the file.
    auto dct = PdfImageCache::makeJpegXObject(pdf, jpeg);
    ASSERT_TRUE(dct);
    EXPECT_TRUE(dct->xobject.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
    EXPECT_EQ(dct->pixelHeight, 20);
    EXPECT_EQ(dct->xobject.getRawStreamData()->getSize(), size_t(jpeg.size()));

    // An Exif orientation other than upright: must be decoded and re-encoded.
    const QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    // An APP1 Exif segment built by hand: marker FF E1, then a big-endian length counting its own
    // two bytes, the six-byte Exif header and the 26 TIFF bytes, 34 in all.
    QByteArray app1 = QByteArray("\xFF\xE1", 2);
    const int length = 2 + 6 + int(tiff.size());
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += QByteArray("Exif\0\0", 6) + tiff;
    // Inserted right after the first two bytes, the JPEG start-of-image marker.
    const QByteArray rotated = jpeg.left(2) + app1 + jpeg.mid(2);
    // Such a JPEG is refused by the pass-through, as is data that is not a JPEG at all.
    EXPECT_FALSE(PdfImageCache::makeJpegXObject(pdf, rotated));
    EXPECT_FALSE(PdfImageCache::makeJpegXObject(pdf, QByteArray("not a jpeg")));
}

TEST(PdfImage, fileImagesAreMadeOncePerDocument)
{
    QTemporaryDir dir;
    QPDF pdf;
    pdf.emptyPDF();
    PdfImageCache cache(pdf, RunLog::defaultLog());
    const QString path = makeSealPng(dir.filePath("seal.png"));
    // The cache keeps one XObject per file path, so asking twice returns the same object; a
    // missing file gives nothing.
    auto first = cache.imageForFile(path);
    auto second = cache.imageForFile(path);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->xobject.isSameObjectAs(second->xobject));
    EXPECT_FALSE(cache.imageForFile(dir.filePath("missing.png")));

    QImage photo(64, 32, QImage::Format_RGB32);
    photo.fill(QColor(20, 120, 220));
    photo.save(dir.filePath("photo.jpg"), "JPEG");
    // A .jpg file takes the JPEG route and keeps /DCTDecode.
    auto jpeg = cache.imageForFile(dir.filePath("photo.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->xobject.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"));
}

TEST(PageOverlay, numbersAreWrittenPlainly)
{
    // At most four decimals, with trailing zeros and a bare point dropped, no exponent and no
    // negative zero: -0.00001 and 1e-7 give 0, 1.23456 gives 1.2346, 99999.99999 rounds up to
    // 100000, 1e12 + 0.5 prints in full and NaN gives 0.
    EXPECT_EQ(PageOverlay::number(12.5), "12.5");
    EXPECT_EQ(PageOverlay::number(-0.00001), "0");
    EXPECT_EQ(PageOverlay::number(1e-7), "0");
    EXPECT_EQ(PageOverlay::number(300), "300");
    EXPECT_EQ(PageOverlay::number(1234567.25), "1234567.25");
    EXPECT_EQ(PageOverlay::number(1.23456), "1.2346");
    EXPECT_EQ(PageOverlay::number(-3.1), "-3.1");
    EXPECT_EQ(PageOverlay::number(0.1 + 0.2), "0.3");
    EXPECT_EQ(PageOverlay::number(0.0203), "0.0203");
    EXPECT_EQ(PageOverlay::number(-2.00004), "-2");
    EXPECT_EQ(PageOverlay::number(99999.99999), "100000");
    EXPECT_EQ(PageOverlay::number(1e12 + 0.5), "1000000000000.5");
    EXPECT_EQ(PageOverlay::number(std::nan("")), "0");
    // matrix writes the six QTransform entries a b c d e f, separated by spaces, in the order the
    // PDF cm operator takes them.
    EXPECT_EQ(PageOverlay::matrix(QTransform(0, 1, -1, 0, 612, 0)), "0 1 -1 0 612 0");
}

} // namespace
