#pragma once

// Cross-page seals: which vertical strip of the seal image each page of a
// run shows at its right edge, so that the fanned pages join into the whole
// seal. One computation serves the stamping passes (logged, vertical
// position given) and the viewer's preview (silent, centred).

#include "store/records.h"

#include <QRectF>
#include <QString>

#include <optional>

class RunLog;

// Where one page of a continuous (cross-page) seal goes.
struct ContinuousSlice {
    QRectF drawRect;   // display space of the page: points, origin bottom-left, y up
    QRectF cropRect;   // strip of the seal: points of its drawn size, origin at its left edge
    double sealWidth = 0;
    double sealHeight = 0;
};

namespace ContinuousSlicing {

// The strip of `seal` that page `pageNumber` of the run startPage..endPage
// (1-based, inclusive) shows at its right edge, or nothing when the page
// gets none. `pageBounds` is the displayed page rectangle (only its size
// is used); the seal's centre lies `yPercentage` per cent of the page
// height below the top edge. Logs every step to `log` (when not null);
// lines that describe the whole run (its page list, the slice widths) are
// logged only when they differ from what this log last heard, so a long
// run logs them once.
std::optional<ContinuousSlice> calculateContinuousSealSlice(const Seal &seal, int startPage, int endPage,
                                                            int pageNumber, const QRectF &pageBounds,
                                                            double yPercentage, RunLog *log);

// The same strip for the viewer's preview: centred vertically, silent.
std::optional<ContinuousSlice> viewerContinuousSealSlice(const Seal &seal, int startPage, int endPage,
                                                         int pageNumber, const QRectF &bounds);

// The continuousTopMargin text ("50%", "30", ...) as a fraction of the page
// height; 0.1 when it is not a number.
double continuousTopFraction(const QString &continuousTopMargin);

} // namespace ContinuousSlicing
