/*
 * Converts between display-space points, view pixels and stored percentages for one page. Every
 * conversion goes through scale(), the display scale times zoom, so they all agree for a given
 * page, zoom and device pixel ratio. Percent results are clamped, so a drag or nudge off the page
 * stops at its edge.
 */
#include "engine/viewmapping.h"

#include <algorithm>
#include <cmath>

namespace {

// Rejects zero, negative, infinite and NaN values, so the zoom and pixel ratio used by scale() and
// pixelSize() are always finite and positive.
double positiveOrOne(double value) { return (std::isfinite(value) && value > 0) ? value : 1.0; }

double clampPercent(double value)
{
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 100.0);
}

} // namespace

ViewMapping::ViewMapping(const PageGeometry &page, double zoom, double devicePixelRatio)
    : m_page(page), m_zoom(positiveOrOne(zoom)), m_devicePixelRatio(positiveOrOne(devicePixelRatio))
{
}

double ViewMapping::displayScale() const
{
    const double w = m_page.width();
    // E.g. a 612-point-wide page gives 600 / 612 ≈ 0.98 view pixels per point.
    return w > 0 ? kDisplayWidth / w : 1.0;
}

QSizeF ViewMapping::viewSize() const
{
    const double s = scale();
    return {m_page.width() * s, m_page.height() * s};
}

QSize ViewMapping::pixelSize() const
{
    const QSizeF size = viewSize() * m_devicePixelRatio;
    return {std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height())))};
}

QPointF ViewMapping::viewFromDisplay(const QPointF &displayPoint) const
{
    const double s = scale();
    // Display y grows upward and view y downward, so y is measured from the page top: on a
    // 792-point-high page at scale 1, display (0, 792) is view (0, 0).
    return {displayPoint.x() * s, (m_page.height() - displayPoint.y()) * s};
}

QPointF ViewMapping::displayFromView(const QPointF &viewPoint) const
{
    const double s = scale();
    return {viewPoint.x() / s, m_page.height() - viewPoint.y() / s};
}

QRectF ViewMapping::viewFromDisplay(const QRectF &displayRect) const
{
    const QRectF r = displayRect.normalized();
    // The rectangle's top edge on screen is its largest display y.
    const QPointF topLeft = viewFromDisplay(QPointF(r.left(), r.bottom()));
    const double s = scale();
    return {topLeft.x(), topLeft.y(), r.width() * s, r.height() * s};
}

QPointF ViewMapping::viewFromPercent(double xPercentage, double yPercentage) const
{
    return viewFromDisplay(m_page.displayPointFromPercent(xPercentage, yPercentage));
}

QPointF ViewMapping::percentFromView(const QPointF &viewPoint) const
{
    const QPointF p = m_page.percentFromDisplayPoint(displayFromView(viewPoint));
    return {clampPercent(p.x()), clampPercent(p.y())};
}

QPointF ViewMapping::percentMovedByPoints(double xPercentage, double yPercentage, double dx, double dy) const
{
    const double w = m_page.width();
    const double h = m_page.height();
    // A zero width or height leaves that percentage unmoved instead of dividing by zero; e.g. dx =
    // 6 on a 600-point-wide page adds 1 percent.
    const double x = w > 0 ? xPercentage + dx / w * 100.0 : xPercentage;
    const double y = h > 0 ? yPercentage + dy / h * 100.0 : yPercentage;
    return {clampPercent(x), clampPercent(y)};
}

QTransform ViewMapping::viewRotation(const QPointF &viewCentre, double rotationDegrees)
{
    QTransform t;
    t.translate(viewCentre.x(), viewCentre.y());
    t.rotate(painterAngle(rotationDegrees));
    t.translate(-viewCentre.x(), -viewCentre.y());
    return t;
}
