#include "finishing/signaturegeometry.h"

#include "engine/sealplacement.h"

SignatureBox signatureBox(const PageGeometry &page, const SignaturePosition &position,
                          double sealWidth, double sealHeight)
{
    SignatureBox box;
    box.pageSize = page.size();
    box.pageRotation = page.rotation();
    box.anchor = page.displayPointFromPercent(position.x, position.y);
    const QSizeF size(sealWidth, sealHeight);
    // The same rectangle the stamping pass draws a placed seal in; a
    // top-left position puts the seal's top-left corner on the point.
    const QRectF placed = position.isCenter
                              ? SealPlacement::placedSealRect(page, position.x, position.y, size)
                              : QRectF(box.anchor.x(), box.anchor.y() - sealHeight, sealWidth, sealHeight);
    box.displayBox = SealPlacement::keptInsidePage(page, placed);
    // Quarter turns and translations only: the mapped rectangle is exact.
    box.userBox = page.displayToUser().mapRect(box.displayBox).normalized();
    return box;
}

