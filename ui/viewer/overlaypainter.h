#pragma once

#include "engine/viewmapping.h"
#include "ui/viewer/pageoverlays.h"

#include <QList>

class QPainter;
class SealImageCache;

// Paints a page's overlays with QPainter. The painter's origin must be the
// page's top-left corner in view space (see ViewMapping); images are scaled
// for the mapping's device pixel ratio so they stay sharp. Overlays whose
// image cannot be loaded are left out. GUI thread (the image cache).
namespace OverlayPainter {

void paint(QPainter &painter, const ViewMapping &mapping, const QList<SealOverlay> &overlays,
           SealImageCache &images);

// The seal about to be placed, translucent, centred on `viewCentre`.
void paintPlacementPreview(QPainter &painter, const ViewMapping &mapping, const QString &imagePath,
                           const QSizeF &sealSize, const QPointF &viewCentre, SealImageCache &images);

// The badges' strip: 16 pixels high at the top-left corner of `viewRect`.
QRectF badgeStrip(const QRectF &viewRect, int badgeCount);

} // namespace OverlayPainter
