// The viewer's mapping between screen and page: every page geometry the
// engine knows (rotation, offset boxes, crop box), zoom and device pixel
// ratio, the y flip and the rotation sign. Each case is also tied to the
// page's user space through PageGeometry, so a point clicked on screen is
// the point the stamping pass draws at.
#include "engine/viewmapping.h"

#include <gtest/gtest.h>

#include <QtMath>

#include <cmath>
#include <vector>

namespace {

void expectPoint(const QPointF &actual, const QPointF &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

struct MappingCase {
    const char *name;
    QRectF mediaBox;
    std::optional<QRectF> cropBox;
    int rotate;
    double zoom;
    double devicePixelRatio;
    QSizeF viewSize;      // logical pixels
    QSize pixelSize;      // device pixels
    // User-space points of the shown page's top-left and bottom-right corners.
    QPointF userTopLeft, userBottomRight;
};

const std::vector<MappingCase> &mappingCases()
{
    const QRectF a4(0, 0, 595, 842);
    const QRectF offset(100, 200, 595, 842);
    const QRectF letter(0, 0, 612, 792);
    const QRectF inside = QRectF(QPointF(50, 60), QPointF(550, 760));
    const double z = 600.0 / 595.0;
    static const std::vector<MappingCase> cases = {
        {"A4", a4, std::nullopt, 0, 1, 1, {600, 842 * z}, {600, 849}, {0, 842}, {595, 0}},
        {"A4 zoom 2, device pixel ratio 2", a4, std::nullopt, 0, 2, 2, {1200, 1684 * z}, {2400, 3396},
         {0, 842}, {595, 0}},
        {"A4 rotate 90", a4, std::nullopt, 90, 1, 1, {600, 595 * 600.0 / 842}, {600, 424}, {0, 0},
         {595, 842}},
        {"A4 rotate 180", a4, std::nullopt, 180, 1, 1.5, {600, 842 * z}, {900, 1274}, {595, 0}, {0, 842}},
        {"A4 rotate 270", a4, std::nullopt, 270, 0.5, 1, {300, 595 * 300.0 / 842}, {300, 212},
         {595, 842}, {0, 0}},
        {"media box offset", offset, std::nullopt, 0, 1, 1, {600, 842 * z}, {600, 849}, {100, 1042},
         {695, 200}},
        {"media box offset rotate 90", offset, std::nullopt, 90, 1, 1, {600, 595 * 600.0 / 842},
         {600, 424}, {100, 200}, {695, 1042}},
        {"crop box inside", letter, inside, 0, 1, 1, {600, 840}, {600, 840}, {50, 760}, {550, 60}},
        {"crop box inside rotate 270", letter, inside, 270, 1, 1, {600, 500 * 600.0 / 700},
         {600, 429}, {550, 760}, {50, 60}},
    };
    return cases;
}

} // namespace

TEST(ViewMapping, PageGeometriesTable)
{
    for (const MappingCase &c : mappingCases()) {
        SCOPED_TRACE(c.name);
        const PageGeometry page = PageGeometry::fromBoxes(c.mediaBox, c.cropBox, c.rotate);
        const ViewMapping m(page, c.zoom, c.devicePixelRatio);
        EXPECT_NEAR(m.viewSize().width(), c.viewSize.width(), 1e-9);
        EXPECT_NEAR(m.viewSize().height(), c.viewSize.height(), 1e-9);
        EXPECT_EQ(m.pixelSize(), c.pixelSize);
        EXPECT_NEAR(m.renderResolution(), 72.0 * m.viewSize().width() * c.devicePixelRatio / page.width(), 1e-9);

        // Screen corners are the shown page's corners in the page's user space.
        const QTransform toUser = page.displayToUser();
        expectPoint(toUser.map(m.displayFromView(QPointF(0, 0))), c.userTopLeft, 1e-6);
        expectPoint(toUser.map(m.displayFromView(QPointF(c.viewSize.width(), c.viewSize.height()))),
                    c.userBottomRight, 1e-6);

        // Percentages of the shown page, both ways.
        expectPoint(m.viewFromPercent(0, 0), QPointF(0, 0));
        expectPoint(m.viewFromPercent(25, 75), QPointF(0.25 * c.viewSize.width(), 0.75 * c.viewSize.height()));
        expectPoint(m.percentFromView(QPointF(0.25 * c.viewSize.width(), 0.75 * c.viewSize.height())),
                    QPointF(25, 75));
        // A point off the page stops at its edge.
        expectPoint(m.percentFromView(QPointF(-40, c.viewSize.height() + 40)), QPointF(0, 100));
        expectPoint(m.percentFromView(QPointF(c.viewSize.width() * 3, -1)), QPointF(100, 0));
    }
}

// The seal of the worked example: an item at (50, 50) on an A4 page with a
// 124-point seal shows centred at (300, 424.54...) and 125.04... pixels square.
TEST(ViewMapping, WorkedExampleSealRectangle)
{
    const PageGeometry page = PageGeometry::fromBoxes(QRectF(0, 0, 595, 842), std::nullopt, 0);
    const ViewMapping m(page);
    const QPointF centre = page.displayPointFromPercent(50, 50);
    const QRectF view = m.viewFromDisplay(QRectF(centre.x() - 62, centre.y() - 62, 124, 124));
    EXPECT_NEAR(view.center().x(), 300.0, 1e-9);
    EXPECT_NEAR(view.center().y(), 424.5378151, 1e-6);
    EXPECT_NEAR(view.width(), 125.0420168, 1e-6);
    EXPECT_NEAR(view.height(), 125.0420168, 1e-6);
    // A rectangle near the top of the page is near the top of the view (y flip).
    const QRectF top = m.viewFromDisplay(QRectF(0, 842 - 10, 20, 10));
    expectPoint(top.topLeft(), QPointF(0, 0));
}

TEST(ViewMapping, NudgeMovesByPointsOfTheShownPageAndStopsAtTheEdges)
{
    const ViewMapping turned(PageGeometry::fromBoxes(QRectF(0, 0, 595, 842), std::nullopt, 90));
    // Shown 842 wide and 595 high.
    expectPoint(turned.percentMovedByPoints(50, 50, 8.42, -5.95), QPointF(51, 49));
    expectPoint(turned.percentMovedByPoints(0.05, 99.9, -1, 1), QPointF(0, 100));
}

// A positive rotation turns counter-clockwise on screen, exactly as the
// engine's display-space rotation shows it once flipped onto the screen.
TEST(ViewMapping, RotationSignMatchesTheStampedPage)
{
    const PageGeometry page = PageGeometry::fromBoxes(QRectF(0, 0, 595, 842), std::nullopt, 0);
    const ViewMapping m(page, 1.5, 2);
    const QPointF displayCentre(200, 300);
    const QPointF viewCentre = m.viewFromDisplay(displayCentre);
    for (const double angle : {90.0, -90.0, 30.0, 180.0, -100.0}) {
        SCOPED_TRACE(angle);
        // The engine: rotate by +angle about the centre in y-up display space.
        const double a = qDegreesToRadians(angle);
        const QPointF arm(40, 0);
        const QPointF engineDisplay = displayCentre + QPointF(arm.x() * std::cos(a) - arm.y() * std::sin(a),
                                                              arm.x() * std::sin(a) + arm.y() * std::cos(a));
        const QPointF viewArm = m.viewFromDisplay(displayCentre + arm);
        expectPoint(ViewMapping::viewRotation(viewCentre, angle).map(viewArm), m.viewFromDisplay(engineDisplay),
                    1e-9);
    }
    // 90 degrees: the point right of the centre goes straight up the screen.
    expectPoint(ViewMapping::viewRotation(QPointF(0, 0), 90).map(QPointF(10, 0)), QPointF(0, -10), 1e-12);
    EXPECT_EQ(ViewMapping::painterAngle(30), -30);
}
