#pragma once

// Where a seal goes on a page: one set of rules for the stamping passes, the
// signing step's signature boxes and the viewer's overlays, all in the
// page's display space (PageGeometry: points, origin at the bottom-left
// corner of the page as shown, y up).

#include "engine/pagegeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace SealPlacement {

// A placed seal: the rectangle of a `sealSize` seal whose centre lies at
// (`xPercentage`, `yPercentage`) per cent of the shown page, x from the left
// edge, y from the top edge. Unclamped; a rotation turns it about its centre.
QRectF placedSealRect(const PageGeometry &page, double xPercentage, double yPercentage,
                      const QSizeF &sealSize);

// A batch seal at its margins: `leftMargin` from the page's left edge and
// `topMargin` from its top edge to the seal's left and top edges.
QRectF batchSealRect(const PageGeometry &page, double leftMargin, double topMargin, const QSizeF &sealSize);

// The batch seal moved by a random offset (`dx`, `dy` points, x to the
// right, y downwards on the page) and then kept inside the page: the
// margins become max(0, min(page size - seal size, margin + offset)).
QRectF batchSealRectWithOffset(const PageGeometry &page, double leftMargin, double topMargin,
                               const QSizeF &sealSize, double dx, double dy);

// A random rotation in [-100, 100) degrees from a uniform number in [0, 1).
double randomAngle(double uniform);
// A random offset in [-50, 50) points from a uniform number in [0, 1).
double randomOffset(double uniform);

// `rect` moved (never shrunk) so that it lies inside the shown page:
// x = max(0, min(x, W - w)), likewise y.
QRectF keptInsidePage(const PageGeometry &page, const QRectF &rect);

} // namespace SealPlacement
