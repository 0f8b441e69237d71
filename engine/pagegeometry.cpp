/*
 * Turns a page's boxes and /Rotate into a visible box and a quarter-turn rotation, and maps
 * between percent placements, display space and user space from only those two values.
 */
#include "engine/pagegeometry.h"

#include <cmath>

PageGeometry PageGeometry::fromBoxes(const QRectF &mediaBox, const std::optional<QRectF> &cropBox,
                                     int rotate)
{
    PageGeometry g;
    const QRectF media = mediaBox.normalized();
    QRectF box = media;
    if (cropBox) {
        // A crop box that misses the media box, or only touches it, leaves the media box in use.
        const QRectF clipped = cropBox->normalized().intersected(media);
        if (clipped.width() > 0 && clipped.height() > 0)
            box = clipped;
    }
    g.m_box = box;
    // The value is brought into 0..359 first, so -90 becomes 270 and 450 becomes 90; anything that
    // is not a quarter turn becomes 0.
    int r = ((rotate % 360) + 360) % 360;
    g.m_rotation = (r % 90 == 0) ? r : 0;
    return g;
}

double PageGeometry::width() const
{
    return (m_rotation == 90 || m_rotation == 270) ? m_box.height() : m_box.width();
}

double PageGeometry::height() const
{
    return (m_rotation == 90 || m_rotation == 270) ? m_box.width() : m_box.height();
}

QTransform PageGeometry::displayToUser() const
{
    const double x0 = m_box.left();
    const double y0 = m_box.top(); // QRectF's "top" is the smaller y: the box's bottom in PDF terms
    const double w = m_box.width();
    const double h = m_box.height();
    switch (m_rotation) {
    case 90: // shown turned clockwise: the shown top-left corner is the box's bottom-left
        return QTransform(0, 1, -1, 0, x0 + w, y0);
    case 180:
        return QTransform(-1, 0, 0, -1, x0 + w, y0 + h);
    case 270:
        return QTransform(0, -1, 1, 0, x0, y0 + h);
    default:
        return QTransform(1, 0, 0, 1, x0, y0);
    }
}

QPointF PageGeometry::displayPointFromPercent(double xPercentage, double yPercentage) const
{
    // y counts from the top, so 25% on a 792-point-high page gives y = 594.
    return {width() * xPercentage / 100.0, height() * (1.0 - yPercentage / 100.0)};
}

QPointF PageGeometry::percentFromDisplayPoint(const QPointF &point) const
{
    const double w = width();
    const double h = height();
    return {w > 0 ? point.x() / w * 100.0 : 0.0, h > 0 ? (1.0 - point.y() / h) * 100.0 : 0.0};
}
