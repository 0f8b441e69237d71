#pragma once

// Where a signature's widget goes on its page. The box is worked out in the
// page's display space (crop box turned by /Rotate, as the reader shows it
// and as the stamping pass places seals), then mapped to the page's user
// space, where a widget's /Rect lives.

#include "engine/pagegeometry.h"
#include "finishing/signaturepositions.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

struct SignatureBox {
    QSizeF pageSize;     // the page as shown, points
    int pageRotation = 0; // the page's /Rotate: 0, 90, 180 or 270
    QPointF anchor;      // display space: the seal's centre (or top-left corner)
    QRectF displayBox;   // display space, origin bottom-left, y up; inside the page
    QRectF userBox;      // the same box in the page's user space (widget /Rect)
};

// The seal box of `position` for a seal of `sealWidth` x `sealHeight` points.
// Centre positions put the seal's centre on the point; top-left positions put
// its top-left corner there. The box is then moved (never shrunk) so that it
// lies inside the shown page: x = max(0, min(x, W - w)), likewise y.
SignatureBox signatureBox(const PageGeometry &page, const SignaturePosition &position,
                          double sealWidth, double sealHeight);
