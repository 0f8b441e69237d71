// The viewer's promise: a seal placed with the mouse lands on the stamped
// copy exactly where the viewer drew it, and turned the same way, on an
// ordinary page, a page shown turned by /Rotate 90 and a page whose crop box
// lies off the media box's origin. The copy is made with the viewer's own
// "生成盖章文件"; its pages are rendered with
// pdftoppm -cropbox at the viewer's scale and compared with the viewer's own
// pixels.
#include "engine/sealplacement.h"
#include "ui/viewer/overlaypainter.h"
#include "ui/widgets/busyoverlay.h"
#include "ui/widgets/generationcontroller.h"
#include "support/viewerfixtures.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>

#include <cmath>

namespace {

struct SealPixels {
    QPointF centre;   // of the seal's red and blue pixels
    QPointF blueBar;  // of its blue pixels: tells the seal's turn
    int count = 0;
};

// Seal pixels inside `window` of `image`, in coordinates relative to `origin`.
SealPixels sealPixels(const QImage &image, const QRect &window, const QPointF &origin)
{
    SealPixels found;
    double sx = 0, sy = 0, bx = 0, by = 0;
    int blue = 0;
    const QRect r = window.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            const bool isBlue = isBluish(c);
            if (!isBlue && !isReddish(c))
                continue;
            sx += x + 0.5;
            sy += y + 0.5;
            ++found.count;
            if (isBlue) {
                bx += x + 0.5;
                by += y + 0.5;
                ++blue;
            }
        }
    }
    if (found.count > 0)
        found.centre = QPointF(sx / found.count, sy / found.count) - origin;
    if (blue > 0)
        found.blueBar = QPointF(bx / blue, by / blue) - origin;
    return found;
}

double angleOf(const QPointF &v) { return qRadiansToDegrees(std::atan2(v.y(), v.x())); }

// a - b in degrees, in (-180, 180].
double angleBetween(double a, double b) { return std::remainder(a - b, 360.0); }

QImage renderAtScale(const QString &pdf, int page, double dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const int code = runTool(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-png"), QStringLiteral("-cropbox"), QStringLiteral("-r"),
                              QString::number(dpi, 'f', 6), QStringLiteral("-f"), QString::number(page),
                              QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdf,
                              prefix});
    if (code != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(ViewerTest, sealsPlacedInTheViewerLandWhereTheViewerDrewThem)
{
    FixturePage ordinary;
    FixturePage turned;
    turned.rotate = 90;
    FixturePage cropped;
    cropped.mediaBox = QRectF(0, 0, 612, 792);
    cropped.cropBox = QRectF(QPointF(50, 60), QPointF(550, 760));
    FixturePage offsetTurned;
    offsetTurned.mediaBox = QRectF(100, 200, 595, 842);
    offsetTurned.rotate = 270;
    const PdfFile file = document({ordinary, turned, cropped, offsetTurned});
    const Seal seal = addSeal(QStringLiteral("合同专用章"), [](Seal &s) { s.width = s.height = 100; });

    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    struct Click {
        int page;
        double x, y;
    };
    const QList<Click> clicks = {{1, 30, 20}, {2, 70, 60}, {3, 40, 75}, {4, 25, 40}};
    for (const Click &click : clicks) {
        clickButton(viewer, QStringLiteral("selectSealButton"));
        pickSeal(viewer, 0);
        clickOn(column->viewport(), revealOnPage(column, click.page, click.x, click.y));
    }
    ASSERT_EQ(storedItems(file).size(), clicks.size());
    // A turned seal (not something the mouse does) shows the sign of the turn.
    placeItem(file, seal, 2, 30, 40, 1, 30);
    viewer.close();

    PdfViewerView again(file);
    again.show();
    column = columnOf(again);
    QList<Click> expected = clicks;
    expected.append({2, 30, 40});

    // "生成盖章文件": the run works under the busy overlay, and the window
    // stays open until it ends.
    auto boxes = AnsweringPresenterGuard();
    GenerationController *generation = again.generationController();
    QSignalSpy finished(generation, &GenerationController::finished);
    clickButton(again, QStringLiteral("generateButton"));
    auto *overlay = again.findChild<BusyOverlay *>(QStringLiteral("busyOverlay"));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->message(), QStringLiteral("正在生成盖章文件..."));
    QApplication::processEvents();
    again.grab().save(screenshotPath(QStringLiteral("viewer-generating.png")));
    again.close();
    EXPECT_TRUE(again.isVisible());
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(overlay->isVisible());
    ASSERT_TRUE(generation->documentResult());
    const GenerationResult result = *generation->documentResult();
    ASSERT_EQ(result.outcome, RunOutcome::Succeeded);
    ASSERT_TRUE(result.outputPath);
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    EXPECT_FALSE(boxes->boxes().isEmpty()) << "the run reports its result";

    for (const Click &click : expected) {
        SCOPED_TRACE(QStringLiteral("page %1 at (%2, %3)").arg(click.page).arg(click.x).arg(click.y).toStdString());
        const QPointF onScreen = revealOnPage(column, click.page, click.x, click.y);
        QApplication::processEvents();
        const QImage shot = column->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const ViewMapping mapping = column->mapping(click.page);
        const int reach = int(std::ceil(100 * mapping.scale() * 0.75));
        const QRect window(onScreen.toPoint() - QPoint(reach, reach), QSize(2 * reach, 2 * reach));
        const SealPixels drawn = sealPixels(shot, window, column->pageRect(click.page).topLeft());

        const QImage stamped = renderAtScale(*result.outputPath, click.page, mapping.renderResolution());
        ASSERT_FALSE(stamped.isNull());
        EXPECT_NEAR(stamped.width(), mapping.viewSize().width(), 1.0);
        EXPECT_NEAR(stamped.height(), mapping.viewSize().height(), 1.0);
        const QPoint inPage = (onScreen - column->pageRect(click.page).topLeft()).toPoint();
        const SealPixels printed = sealPixels(stamped, QRect(inPage - QPoint(reach, reach), window.size()), {});

        ASSERT_GT(drawn.count, 1000);
        EXPECT_NEAR(printed.count, drawn.count, drawn.count * 0.05);
        EXPECT_NEAR(printed.centre.x(), drawn.centre.x(), 1.0);
        EXPECT_NEAR(printed.centre.y(), drawn.centre.y(), 1.0);
        // The click is the seal's centre.
        EXPECT_NEAR(drawn.centre.x(), inPage.x(), 1.0);
        EXPECT_NEAR(drawn.centre.y(), inPage.y(), 1.0);
        EXPECT_NEAR(angleBetween(angleOf(printed.blueBar - printed.centre), angleOf(drawn.blueBar - drawn.centre)), 0,
                    2.0);
    }
    // The turned seal's bar (left of its centre when upright) went down the
    // screen: a positive angle turns counter-clockwise, in both pictures.
    const QPointF onScreen = revealOnPage(column, 2, 30, 40);
    QApplication::processEvents();
    const SealPixels turnedSeal = sealPixels(column->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                                             QRect(onScreen.toPoint() - QPoint(60, 60), QSize(120, 120)), {});
    EXPECT_NEAR(angleBetween(angleOf(turnedSeal.blueBar - turnedSeal.centre), 180 - 30), 0, 3.0);
}

namespace {

enum class Ink { Paper, Red, Blue };

Ink inkOf(QRgb c) { return isReddish(c) ? Ink::Red : isBluish(c) ? Ink::Blue : Ink::Paper; }

// Pixels of `a` whose ink is found nowhere within one pixel in `b`.
int unmatchedInk(const QImage &a, const QImage &b, int *inked)
{
    int unmatched = 0;
    *inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const Ink ink = inkOf(a.pixel(x, y));
            if (ink == Ink::Paper)
                continue;
            ++*inked;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = b.valid(x + dx, y + dy) && inkOf(b.pixel(x + dx, y + dy)) == ink;
            unmatched += !found;
        }
    }
    return unmatched;
}

} // namespace

// Cross-page strips (a run added with "骑缝章", a batch cross-page seal whose
// top margin is not a number) and a batch seal at its margins: every seal
// pixel of each page in the viewer is a seal pixel of the stamped page, and
// the other way round.
TEST_F(ViewerTest, stripsAndBatchSealsLandWhereTheViewerShowsThem)
{
    FixturePage turned;
    turned.rotate = 90;
    FixturePage cropped;
    cropped.mediaBox = QRectF(0, 0, 612, 792);
    cropped.cropBox = QRectF(QPointF(50, 60), QPointF(550, 760));
    const PdfFile file = document({FixturePage(), turned, cropped});
    addSeal(QStringLiteral("骑缝"), [](Seal &s) {
        s.continuousPageRange = QStringLiteral("1-3");
        s.continuousTopMargin = QStringLiteral("25%");
    });
    addSeal(QStringLiteral("批量骑缝"), [](Seal &s) {
        s.continuousBatchSeal = true;
        s.continuousTopMargin = QStringLiteral("中间");
    });
    addSeal(QStringLiteral("批量"), [](Seal &s) {
        s.batchSeal = true;
        s.leftMargin = 60;
        s.topMargin = 500;
        s.width = s.height = 80;
    });
    auto boxes = AnsweringPresenterGuard();

    PdfViewerView viewer(file);
    viewer.resize(900, 1300);
    viewer.show();
    clickButton(viewer, QStringLiteral("continuousSealButton"));
    pickSeal(viewer, QStringLiteral("骑缝"), QStringLiteral("continuousSealSelectionView"));
    const QList<SealedItem> run = storedItems(file);
    ASSERT_EQ(run.size(), 3);
    EXPECT_EQ(run.first().yPercentage, 25);

    QSignalSpy finished(viewer.generationController(), &GenerationController::finished);
    clickButton(viewer, QStringLiteral("generateButton"));
    ASSERT_TRUE(finished.wait(120000));
    const GenerationResult result = *viewer.generationController()->documentResult();
    ASSERT_TRUE(result.outputPath);

    PageColumnView *column = columnOf(viewer);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        column->scrollToPage(page);
        QApplication::processEvents();
        const QRect rect = column->pageRect(page).toRect();
        ASSERT_TRUE(column->viewport()->rect().contains(rect));
        QImage shown = column->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
        QImage stamped = renderAtScale(*result.outputPath, page, column->mapping(page).renderResolution());
        // The batch seal's "批" badge is the viewer's own: leave its corner out.
        const ViewMapping mapping = column->mapping(page);
        const QRectF batch = mapping.viewFromDisplay(
            SealPlacement::batchSealRect(mapping.page(), 60, 500, QSizeF(80, 80)));
        for (QImage *image : {&shown, &stamped}) {
            QPainter painter(image);
            painter.fillRect(OverlayPainter::badgeStrip(batch, 1).adjusted(-1, -1, 1, 1), Qt::white);
        }
        int shownInk = 0, stampedInk = 0;
        const int shownAlone = unmatchedInk(shown, stamped, &shownInk);
        const int stampedAlone = unmatchedInk(stamped, shown, &stampedInk);
        EXPECT_LE(shownAlone, shownInk / 200);
        EXPECT_LE(stampedAlone, stampedInk / 200);
        EXPECT_GT(shownInk, 2000);
    }
}
