/*
 * Computes seal rectangles in the page's display space from a PageGeometry. Placed seals are
 * centred on a percentage point, and batch seals hang from top and left margins, optionally
 * shifted and clamped to the page. Uniform random numbers are mapped to angles and offsets.
 */
#include "engine/sealplacement.h"

#include <algorithm>

namespace SealPlacement {

QRectF placedSealRect(const PageGeometry &page, double xPercentage, double yPercentage,
                      const QSizeF &sealSize)
{
    const QPointF centre = page.displayPointFromPercent(xPercentage, yPercentage);
    return QRectF(centre.x() - sealSize.width() / 2.0, centre.y() - sealSize.height() / 2.0,
                  sealSize.width(), sealSize.height());
}

QRectF batchSealRect(const PageGeometry &page, double leftMargin, double topMargin, const QSizeF &sealSize)
{
    // The top margin is measured downwards, but display y grows upwards, so the bottom edge is H -
    // top - h. For example, H 842, top 50 and h 100 give y 692.
    return QRectF(leftMargin, page.height() - topMargin - sealSize.height(), sealSize.width(),
                  sealSize.height());
}

QRectF batchSealRectWithOffset(const PageGeometry &page, double leftMargin, double topMargin,
                               const QSizeF &sealSize, double dx, double dy)
{
    // Clamping happens on the margins before conversion. A seal wider than the page gets min(W -
    // w, ...) negative, which max turns into margin 0.
    const double x = std::max(0.0, std::min(page.width() - sealSize.width(), leftMargin + dx));
    const double y = std::max(0.0, std::min(page.height() - sealSize.height(), topMargin + dy));
    return batchSealRect(page, x, y, sealSize);
}

double randomAngle(double uniform) { return 200.0 * uniform - 100.0; }

double randomOffset(double uniform) { return 100.0 * uniform - 50.0; }

QRectF keptInsidePage(const PageGeometry &page, const QRectF &rect)
{
    const double x = std::max(0.0, std::min(rect.x(), page.width() - rect.width()));
    const double y = std::max(0.0, std::min(rect.y(), page.height() - rect.height()));
    return QRectF(x, y, rect.width(), rect.height());
}

} // namespace SealPlacement
