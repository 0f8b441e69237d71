// Page geometry: crop box and /Rotate turned into the page as a reader shows
// it. The mapping is checked by numbers and against pdftoppm: marks drawn at
// user points computed from display percentages must appear at those
// percentages of the rendered page.
#include "engine/pagegeometry.h"
#include "engine/pdfio.h"
#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// One page setup and what the shown page must be: its size after crop and rotation, and the
// user-space points the shown page's corners map to.
struct GeometryCase {
    const char *name;
    QRectF mediaBox; // (llx, lly, width, height) in user space
    std::optional<QRectF> cropBox;
    // /Rotate as written; values such as 45 or 100 count as 0, while -90 and 450 count as 270 and
    // 90.
    int rotate;
    QSizeF size;
    // User-space points of the shown page's bottom-left, bottom-right,
    // top-left and top-right corners.
    QPointF bottomLeft, bottomRight, topLeft, topRight;
};

const std::vector<GeometryCase> &geometryCases()
{
    // These boxes are (x, y, width, height).
    const QRectF a4(0, 0, 595, 842);
    const QRectF offset(100, 200, 595, 842);
    const QRectF letter(0, 0, 612, 792);
    // These two are given by corners: inside spans (50, 60)-(550, 760), 500 by 700; outside spans
    // (-50, 100)-(700, 900) and is clipped to the media box, leaving (0, 100)-(595, 842), 595 by
    // 742.
    const QRectF inside = QRectF(QPointF(50, 60), QPointF(550, 760));
    const QRectF outside = QRectF(QPointF(-50, 100), QPointF(700, 900));
    // With /Rotate 90 the shown page is 842 wide and 595 tall and its bottom-left corner is user
    // point (595, 0), the page being turned clockwise for display; the media box offset cases
    // shift every corner by (100, 200).
    static const std::vector<GeometryCase> cases = {
        {"rotate 0", a4, std::nullopt, 0, {595, 842}, {0, 0}, {595, 0}, {0, 842}, {595, 842}},
        {"rotate 90", a4, std::nullopt, 90, {842, 595}, {595, 0}, {595, 842}, {0, 0}, {0, 842}},
        {"rotate 180", a4, std::nullopt, 180, {595, 842}, {595, 842}, {0, 842}, {595, 0}, {0, 0}},
        {"rotate 270", a4, std::nullopt, 270, {842, 595}, {0, 842}, {0, 0}, {595, 842}, {595, 0}},
        {"rotate -90", a4, std::nullopt, -90, {842, 595}, {0, 842}, {0, 0}, {595, 842}, {595, 0}},
        {"rotate 450", a4, std::nullopt, 450, {842, 595}, {595, 0}, {595, 842}, {0, 0}, {0, 842}},
        {"media box offset", offset, std::nullopt, 0, {595, 842},
         {100, 200}, {695, 200}, {100, 1042}, {695, 1042}},
        {"media box offset rotate 90", offset, std::nullopt, 90, {842, 595},
         {695, 200}, {695, 1042}, {100, 200}, {100, 1042}},
        {"crop box inside", letter, inside, 0, {500, 700}, {50, 60}, {550, 60}, {50, 760}, {550, 760}},
        {"crop box inside rotate 270", letter, inside, 270, {700, 500},
         {50, 760}, {50, 60}, {550, 760}, {550, 60}},
        {"crop box sticking out", a4, outside, 0, {595, 742}, {0, 100}, {595, 100}, {0, 842}, {595, 842}},
        {"crop box sticking out rotate 180", a4, outside, 180, {595, 742},
         {595, 842}, {0, 842}, {595, 100}, {0, 100}},
    };
    return cases;
}

void expectPoint(const QPointF &actual, const QPointF &expected, const char *what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

TEST(PageGeometry, SizeAndCornersTable)
{
    for (const GeometryCase &c : geometryCases()) {
        SCOPED_TRACE(c.name);
        const PageGeometry g = PageGeometry::fromBoxes(c.mediaBox, c.cropBox, c.rotate);
        EXPECT_EQ(g.size(), c.size);
        // The display rect always starts at the origin, whatever offset the boxes have.
        EXPECT_EQ(g.displayRect(), QRectF(QPointF(0, 0), c.size));
        // displayToUser maps shown-page points, origin bottom-left and y up, to user space; the
        // four corner checks pin both its rotation and its offset.
        const QTransform m = g.displayToUser();
        const double w = c.size.width();
        const double h = c.size.height();
        expectPoint(m.map(QPointF(0, 0)), c.bottomLeft, "bottom-left");
        expectPoint(m.map(QPointF(w, 0)), c.bottomRight, "bottom-right");
        expectPoint(m.map(QPointF(0, h)), c.topLeft, "top-left");
        expectPoint(m.map(QPointF(w, h)), c.topRight, "top-right");
        // And back.
        expectPoint(g.userToDisplay().map(c.topLeft), QPointF(0, h), "top-left back");
        // Percentages from the top-left corner of the shown page.
        expectPoint(m.map(g.displayPointFromPercent(0, 0)), c.topLeft, "0%, 0%");
        // 100 per cent across and down is the bottom-right corner.
        expectPoint(m.map(g.displayPointFromPercent(100, 100)), c.bottomRight, "100%, 100%");
    }
}

TEST(PageGeometry, OtherRotationsCountAsZero)
{
    // Angles that are not a quarter turn are ignored: no rotation, and the media size unchanged.
    for (int rotate : {45, 100, -30}) {
        const PageGeometry g = PageGeometry::fromBoxes(QRectF(0, 0, 595, 842), std::nullopt, rotate);
        EXPECT_EQ(g.rotation(), 0) << rotate;
        EXPECT_EQ(g.size(), QSizeF(595, 842)) << rotate;
    }
}

TEST(PageGeometry, PercentRoundTrips)
{
    // A 500 by 700 crop turned 90 gives a shown page 700 by 500; 25 %, 10 % is then (175, 450),
    // since y is measured up from the bottom: 500 × (1 − 0.10).
    const PageGeometry g = PageGeometry::fromBoxes(QRectF(0, 0, 612, 792), QRectF(QPointF(50, 60), QPointF(550, 760)), 90);
    const std::vector<QPointF> percents = {{0, 0}, {100, 100}, {25, 10}, {50, 50}, {99.5, 0.25}, {33.3, 66.7}};
    for (const QPointF &p : percents) {
        const QPointF point = g.displayPointFromPercent(p.x(), p.y());
        EXPECT_NEAR(point.x(), g.width() * p.x() / 100, 1e-9);
        EXPECT_NEAR(point.y(), g.height() * (1 - p.y() / 100), 1e-9);
        const QPointF back = g.percentFromDisplayPoint(point);
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
    }
    // The reverse direction must also round trip, corners included.
    const std::vector<QPointF> points = {{0, 0}, {700, 500}, {123.25, 456.5}};
    for (const QPointF &point : points) {
        const QPointF p = g.percentFromDisplayPoint(point);
        const QPointF back = g.displayPointFromPercent(p.x(), p.y());
        EXPECT_NEAR(back.x(), point.x(), 1e-9);
        EXPECT_NEAR(back.y(), point.y(), 1e-9);
    }
    // A degenerate page gives 0 per cent rather than a division by zero.
    EXPECT_EQ(PageGeometry().percentFromDisplayPoint(QPointF(5, 5)), QPointF(0, 0));
}

// A one-page PDF with a red square centred at 15% / 15% and a blue square at
// 85% / 85% of the shown page, positioned through the geometry.
QString writeMarkedPage(const QString &path, const GeometryCase &c)
{
    const PageGeometry g = PageGeometry::fromBoxes(c.mediaBox, c.cropBox, c.rotate);
    const QTransform m = g.displayToUser();
    const QPointF red = m.map(g.displayPointFromPercent(15, 15));
    const QPointF blue = m.map(g.displayPointFromPercent(85, 85));
    // re takes x, y, width and height, so subtracting 15 centres each 30-point square on its
    // point; rg sets the fill colour. Being square, each mark keeps its centre under any quarter
    // turn.
    const QString content = QStringLiteral("1 0 0 rg %1 %2 30 30 re f 0 0 1 rg %3 %4 30 30 re f\n")
                                .arg(red.x() - 15).arg(red.y() - 15).arg(blue.x() - 15).arg(blue.y() - 15);
    FixturePage page;
    page.mediaBox = c.mediaBox;
    page.cropBox = c.cropBox;
    page.rotate = c.rotate;
    page.content = content.toUtf8();
    return makeFixturePdf(path, {page});
}

TEST(PageGeometry, AgreesWithTheRenderer)
{
    QTemporaryDir dir;
    int index = 0;
    for (const GeometryCase &c : geometryCases()) {
        SCOPED_TRACE(c.name);
        const QString pdf = writeMarkedPage(dir.filePath(QStringLiteral("page%1.pdf").arg(index++)), c);
        // The size the engine reports for the first page is the shown size.
        const auto size = PdfIo::firstPageSize(pdf);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, c.size);

        // At 72 dpi one pixel is one point, so the image size equals the shown size within a pixel
        // of rounding.
        const QImage shown = renderPage(pdf, 1, 72);
        ASSERT_FALSE(shown.isNull());
        EXPECT_NEAR(shown.width(), c.size.width(), 1);
        EXPECT_NEAR(shown.height(), c.size.height(), 1);
        // Image rows run down from the top, matching how percentages are counted, so no flip is
        // needed.
        const auto at = [&shown](double xPercent, double yPercent) {
            return shown.pixel(int(shown.width() * xPercent / 100), int(shown.height() * yPercent / 100));
        };
        EXPECT_TRUE(isReddish(at(15, 15)));
        EXPECT_TRUE(isBluish(at(85, 85)));
        // The other two corners must stay white, which catches a mapping mirrored left-right or
        // top-bottom.
        EXPECT_TRUE(isWhitish(at(85, 15)));
        EXPECT_TRUE(isWhitish(at(15, 85)));
    }
}

TEST(PageGeometry, PageSizeOfUnreadableFiles)
{
    QTemporaryDir dir;
    // A missing file, a text file and a PDF with no pages each give no size.
    EXPECT_FALSE(PdfIo::firstPageSize(dir.filePath(QStringLiteral("missing.pdf"))));
    QFile text(dir.filePath(QStringLiteral("text.pdf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a pdf\n");
    text.close();
    EXPECT_FALSE(PdfIo::firstPageSize(text.fileName()));
    QPDF empty;
    // emptyPDF makes a document without pages; it is written to disk so firstPageSize reads it
    // from a file.
    empty.emptyPDF();
    const QString emptyPath = dir.filePath(QStringLiteral("empty.pdf"));
    const QByteArray writerPath = QFile::encodeName(emptyPath);
    QPDFWriter writer(empty, writerPath.constData());
    writer.write();
    EXPECT_FALSE(PdfIo::firstPageSize(emptyPath));
}

} // namespace
