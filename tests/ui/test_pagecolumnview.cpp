// What the page column shows: seal pixels where the items say, previews of
// batch seals on the pages their rules pick, badges, the seal following the
// mouse in seal mode, zoom, fresh seal images, and rendering that stays near
// the viewport.
#include "support/viewerfixtures.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

namespace {

// Processes events so pending renders and paints land, then grabs the viewport. Converting to
// RGB32 makes pixel() return opaque values the colour tests can threshold.
QImage grabColumn(PageColumnView *column)
{
    QApplication::processEvents();
    return column->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// toPoint rounds the coordinates to the nearest pixel.
QRgb pixel(const QImage &image, const QPointF &point) { return image.pixel(point.toPoint()); }

bool isYellowish(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 150; }
bool isGreenish(QRgb c) { return qGreen(c) > 80 && qRed(c) < 100 && qBlue(c) < 100; }
// Red above 200, with green and blue both inside 70..190, so neither pure red nor white passes.
bool isPinkish(QRgb c) { return qRed(c) > 200 && qGreen(c) > 70 && qGreen(c) < 190 && qBlue(c) > 70 && qBlue(c) < 190; }

// Counts the pixels in rect that pass test. The rectangle is first grown to whole pixels and
// clipped to the image. QRect's bottom() and right() are inclusive, hence the <= bounds.
int countPixels(const QImage &image, const QRectF &rect, bool (*test)(QRgb))
{
    int count = 0;
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += test(image.pixel(x, y));
    return count;
}

// The seal's view rectangle for an item at (x, y) percent with a seal of `size` points.
QRectF sealRectOnScreen(PageColumnView *column, int page, double x, double y, double size)
{
    // side = size in points times the page's view scale. For example, a 124-point seal at scale
    // 1.0 is a 124-pixel square centred on the point.
    const QPointF centre = pointOnPage(column, page, x, y);
    const double side = size * column->mapping(page).scale();
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

} // namespace

TEST_F(ViewerTest, pagesShowPlacedSealsBatchPreviewsAndBadgesWhereTheRulesSay)
{
    const Seal plain = addSeal(QStringLiteral("普通"));
    // certificateId 5 binds this seal, so its placed copy gets a badge.
    const Seal bound = addSeal(QStringLiteral("证书章"), [](Seal &s) { s.certificateId = 5; });
    addSeal(QStringLiteral("批量"), [](Seal &s) {
        s.batchSeal = true;
        // Double-sided print mode, 400 points from the left, 600 points from the top, and an
        // 80-point square.
        s.printMode = kDoubleSided;
        s.leftMargin = 400;
        s.topMargin = 600;
        s.width = s.height = 80;
        s.certificateId = 7;
    });
    const PdfFile file = a4Document(4);
    placeItem(file, plain, 1, 25, 25, 1000);
    placeItem(file, bound, 1, 70, 40, 1001);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);

    // Scrolls the page so that this point is in view before the grab.
    revealOnPage(column, 1, 50, 30);
    QImage shot = grabColumn(column);
    const QRectF plainRect = sealRectOnScreen(column, 1, 25, 25, 124);
    EXPECT_TRUE(isReddish(pixel(shot, plainRect.center())));
    // 0.6 of the width right of the centre is just past the seal's edge at 0.5, so the paper must
    // be white there.
    EXPECT_TRUE(isWhitish(pixel(shot, plainRect.center() + QPointF(plainRect.width() * 0.6, 0))));
    // A seal placed by hand: one badge, the red "数", only when bound to a certificate.
    const QRectF boundRect = sealRectOnScreen(column, 1, 70, 40, 124);
    // In the bound seal's top-left 16 by 16 corner, more than 40 yellow and more than 5 red pixels
    // make up the badge. The plain seal's corner has no yellow at all.
    EXPECT_GT(countPixels(shot, QRectF(boundRect.topLeft(), QSizeF(16, 16)), isYellowish), 40);
    EXPECT_GT(countPixels(shot, QRectF(boundRect.topLeft(), QSizeF(16, 16)), isReddish), 5);
    EXPECT_EQ(countPixels(shot, QRectF(plainRect.topLeft(), QSizeF(16, 16)), isYellowish), 0);

    // The batch seal, double-sided over every page: pages 1 and 3 only, with
    // "数" (red) then "批" (green).
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        // The batch seal's centre in percent is each margin plus half of the 80-point side. For x,
        // (400 + 40) / 595 × 100 ≈ 73.95; for y, (600 + 40) / 842 × 100 ≈ 76.01.
        const double x = (400 + 40) / 595.0 * 100, y = (600 + 40) / 842.0 * 100;
        revealOnPage(column, page, x, y);
        shot = grabColumn(column);
        const QRectF rect = sealRectOnScreen(column, page, x, y, 80);
        // Double-sided means odd pages only: the seal is red at the centre on pages 1 and 3, and
        // absent on pages 2 and 4.
        EXPECT_EQ(isReddish(pixel(shot, rect.center())), page % 2 == 1);
        // The second badge sits 18 pixels right of the first and is checked for green.
        const QRectF second(rect.left() + 18, rect.top(), 16, 16);
        EXPECT_EQ(countPixels(shot, second, isGreenish) > 5, page % 2 == 1);
        EXPECT_EQ(countPixels(shot, QRectF(rect.topLeft(), QSizeF(16, 16)), isReddish) > 5, page % 2 == 1);
    }
}

TEST_F(ViewerTest, aSealImageEditedOnDiskShowsAtOnce)
{
    const Seal seal = addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(1);
    placeItem(file, seal, 1, 50, 50, 1000);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    const QPointF centre = revealOnPage(column, 1, 50, 50);
    ASSERT_TRUE(isReddish(pixel(grabColumn(column), centre)));

    // Overwrites the seal's image file with a green disc. After only a repaint, with no reopening,
    // the centre must be green.
    QImage green(300, 300, QImage::Format_ARGB32);
    green.fill(Qt::transparent);
    QPainter painter(&green);
    painter.setBrush(QColor(0, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(green.rect());
    painter.end();
    ASSERT_TRUE(green.save(m_sealPath, "PNG"));
    column->viewport()->update();
    EXPECT_TRUE(isGreenish(pixel(grabColumn(column), centre)));
}

TEST_F(ViewerTest, zoomChangesTheViewAndNeverTheStoredPlacement)
{
    const Seal seal = addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(2);
    const SealedItem item = placeItem(file, seal, 1, 40, 60, 1000);
    PdfViewerView viewer(file);
    viewer.show();
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    PageColumnView *column = columnOf(viewer);
    auto *label = viewer.findChild<QLabel *>(QStringLiteral("zoomLabel"));
    EXPECT_EQ(label->text(), QStringLiteral("100%"));

    const QPointF at = column->viewport()->rect().center();
    // Ctrl plus one upward wheel notch (120) must take the zoom from 1.0 to 1.1.
    QWheelEvent wheel(at, column->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(column->viewport(), &wheel);
    EXPECT_NEAR(column->zoom(), 1.1, 1e-9);
    // Ctrl+Plus then takes 1.1 to 1.375, a factor of 1.25. The label rounds 137.5 to 138%.
    QTest::keyClick(&viewer, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(column->zoom(), 1.375, 1e-9);
    EXPECT_EQ(label->text(), QStringLiteral("138%"));
    // The page is 600 pixels wide at zoom 1, so 825 pixels at 1.375.
    EXPECT_NEAR(column->pageRect(1).width(), 600 * 1.375, 1e-9);

    const QPointF centre = revealOnPage(column, 1, 40, 60);
    EXPECT_TRUE(isReddish(pixel(grabColumn(column), centre)));
    // Zooming must leave the stored placement untouched, field for field.
    EXPECT_EQ(*storedItem(file, item.id), item);

    clickButton(viewer, QStringLiteral("fitWidthButton"));
    // Fit width spans the page across the viewport minus kMargin on each side, within one pixel.
    EXPECT_NEAR(column->pageRect(1).left(), PageColumnView::kMargin, 1.0);
    EXPECT_NEAR(column->pageRect(1).right(), column->viewport()->width() - PageColumnView::kMargin, 1.0);
    EXPECT_EQ(*storedItem(file, item.id), item);
}

TEST_F(ViewerTest, theSealBeingPlacedFollowsTheMouseBeforeTheClick)
{
    addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(1);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    clickButton(viewer, QStringLiteral("selectSealButton"));
    pickSeal(viewer, 0);

    const QPointF first = revealOnPage(column, 1, 30, 40);
    // A move without a click draws the seal under the cursor in a pinkish preview. The point where
    // it is not stays white.
    QTest::mouseMove(column->viewport(), first.toPoint());
    QImage shot = grabColumn(column);
    EXPECT_TRUE(isPinkish(pixel(shot, first))) << std::hex << pixel(shot, first);
    const QPointF second = pointOnPage(column, 1, 70, 40);
    EXPECT_TRUE(isWhitish(pixel(shot, second)));

    QTest::mouseMove(column->viewport(), second.toPoint());
    shot = grabColumn(column);
    EXPECT_TRUE(isPinkish(pixel(shot, second)));
    EXPECT_TRUE(isWhitish(pixel(shot, first)));
    // No click happened, so nothing may be stored.
    EXPECT_TRUE(storedItems(file).isEmpty());
}

TEST_F(ViewerTest, onlyPagesNearTheViewportAreRenderedAndTheCacheStaysInItsBudget)
{
    const PdfFile file = a4Document(300);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    // Every page is laid out at once, rendered or not.
    EXPECT_NEAR(column->pageRect(300).height(), 842 * 600.0 / 595, 1e-9);
    ASSERT_TRUE(currentPageRendered(viewer));
    QTest::qWait(300);
    // After the first page shows and 300 ms pass, at most 4 pages may have been rendered out of
    // 300.
    EXPECT_LE(column->renderer()->renderedCount(), 4);

    // The test's estimate for one cached page: 600 × 849 pixels at 4 bytes each. The budget is
    // three of these.
    const qint64 onePage = qint64(600) * 849 * 4;
    column->renderer()->setCacheBudget(3 * onePage);
    // Jumps to pages 20, 60, …, 260. At each stop the cache must stay within three pages' worth.
    for (int page = 20; page <= 300; page += 40) {
        column->scrollToPage(page);
        ASSERT_TRUE(currentPageRendered(viewer)) << page;
        EXPECT_LE(column->renderer()->cachedBytes(), 3 * onePage);
    }
    // Even after jumping to the end, the whole run renders at most 40 pages.
    QTest::keyClick(column, Qt::Key_End);
    ASSERT_TRUE(currentPageRendered(viewer));
    EXPECT_LE(column->renderer()->renderedCount(), 40);
}

TEST_F(ViewerTest, screenshotsOfADocumentWithSeveralSeals)
{
    const Seal plain = addSeal(QStringLiteral("合同专用章"));
    const Seal bound = addSeal(QStringLiteral("法人签名"), [](Seal &s) {
        s.certificateId = 3;
        s.width = s.height = 100;
    });
    addSeal(QStringLiteral("批量章"), [](Seal &s) {
        s.batchSeal = true;
        s.leftMargin = 40;
        s.topMargin = 40;
        s.width = s.height = 90;
    });
    const Seal continuous = addSeal(QStringLiteral("骑缝章"), [](Seal &s) { s.continuousBatchSeal = true; });
    FixturePage turned;
    // The third page is rotated by 90 degrees.
    turned.rotate = 90;
    const PdfFile file = document({FixturePage(), FixturePage(), turned}, QStringLiteral("合同.pdf"));
    placeItem(file, plain, 1, 60, 35, 1000, 20);
    placeItem(file, bound, 1, 30, 70, 1001);
    // A cross-page run over pages 1 to 3, at 55% down the page.
    placeRun(file, continuous, 1, 3, 55, 1002);
    PdfViewerView viewer(file);
    viewer.show();
    ASSERT_TRUE(currentPageRendered(viewer));
    PageColumnView *column = columnOf(viewer);
    // Clicks the bound seal so the first screenshot shows a selection.
    clickOn(column->viewport(), revealOnPage(column, 1, 30, 70));
    QApplication::processEvents();
    EXPECT_TRUE(viewer.grab().save(screenshotPath(QStringLiteral("viewer-1000x650.png"))));
    viewer.resize(900, 600);
    ASSERT_TRUE(currentPageRendered(viewer));
    EXPECT_TRUE(viewer.grab().save(screenshotPath(QStringLiteral("viewer-900x600.png"))));
    clickButton(viewer, QStringLiteral("selectSealButton"));
    QWidget *picker = viewer.findChild<QWidget *>(QStringLiteral("sealSelectionView"));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->grab().save(screenshotPath(QStringLiteral("seal-picker.png"))));
    // The picker is closed before the navigation dialog is opened for its own picture.
    picker->close();
    clickButton(viewer, QStringLiteral("navigationButton"));
    QWidget *navigation = viewer.findChild<QWidget *>(QStringLiteral("navigationDialog"));
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->grab().save(screenshotPath(QStringLiteral("go-to-page.png"))));
    navigation->close();
    viewer.resize(1500, 1000);
    clickButton(viewer, QStringLiteral("fitWidthButton"));
    column->scrollToPage(3);
    ASSERT_TRUE(currentPageRendered(viewer));
    EXPECT_TRUE(viewer.grab().save(screenshotPath(QStringLiteral("viewer-enlarged.png"))));
}
