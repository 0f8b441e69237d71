/*
 * Draws seal overlays onto one page in view space. paint maps each overlay's display rectangle
 * through the mapping, then draws its image, requested from the cache at device-pixel size,
 * followed by badges and a selection outline. An overlay with a clip rectangle is drawn unrotated
 * inside it, without badges, and is outlined along the clip. paintPlacementPreview scales the seal
 * size by the mapping's scale and draws it half transparent. Each helper saves and restores the
 * painter, so clip, transform, pen and opacity do not carry over to the next overlay.
 */
#include "ui/viewer/overlaypainter.h"

#include "ui/viewer/sealimagecache.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kBadgeSize = 16.0;
constexpr double kBadgeGap = 2.0;
constexpr double kPreviewOpacity = 0.5;

QSize devicePixels(const QSizeF &viewSize, double devicePixelRatio)
{
    // Rounds to device pixels with a floor of 1, so an empty rectangle still asks for a 1×1 image.
    // For example, 40.3 view pixels at ratio 2 gives 81.
    return {std::max(1, int(std::lround(viewSize.width() * devicePixelRatio))),
            std::max(1, int(std::lround(viewSize.height() * devicePixelRatio)))};
}

void drawSeal(QPainter &painter, const ViewMapping &mapping, const QString &imagePath, const QRectF &viewRect,
              double rotation, SealImageCache &images)
{
    const QImage image = images.overlayImage(imagePath, devicePixels(viewRect.size(), mapping.devicePixelRatio()));
    // An image that cannot be loaded is skipped silently; badges and the outline are still drawn
    // by the caller.
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (rotation != 0.0)
        painter.setTransform(ViewMapping::viewRotation(viewRect.center(), rotation), true);
    painter.drawImage(viewRect, image);
    painter.restore();
}

void drawSelectionOutline(QPainter &painter, const QRectF &viewRect)
{
    painter.save();
    painter.setPen(QPen(Qt::blue, 2));
    painter.setBrush(Qt::NoBrush);
    // The outline is grown by 2 pixels on each side so the pen does not cover the seal's own edge.
    painter.drawRect(viewRect.adjusted(-2, -2, 2, 2));
    painter.restore();
}

void drawBadges(QPainter &painter, const QRectF &viewRect, const QStringList &badges)
{
    if (badges.isEmpty())
        return;
    const QRectF strip = OverlayPainter::badgeStrip(viewRect, int(badges.size()));
    painter.save();
    painter.fillRect(strip, QColor::fromRgbF(1, 1, 0, 0.7f));
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int i = 0; i < badges.size(); ++i) {
        const QString &text = badges.at(i);
        // The badge "数" is drawn in red and any other badge in dark green, on a translucent yellow
        // strip.
        painter.setPen(text == QStringLiteral("数") ? QColor(Qt::red) : QColor::fromRgbF(0, 0.5f, 0));
        const QRectF cell(strip.left() + i * (kBadgeSize + kBadgeGap), strip.top(), kBadgeSize, kBadgeSize);
        painter.drawText(cell, Qt::AlignCenter, text);
    }
    painter.restore();
}

} // namespace

QRectF OverlayPainter::badgeStrip(const QRectF &viewRect, int badgeCount)
{
    // The width is n badges plus n-1 gaps. For example, three badges give 3×16 + 2×2 = 52 pixels.
    return {viewRect.left(), viewRect.top(), kBadgeSize * badgeCount + kBadgeGap * (badgeCount - 1), kBadgeSize};
}

void OverlayPainter::paint(QPainter &painter, const ViewMapping &mapping, const QList<SealOverlay> &overlays,
                           SealImageCache &images)
{
    for (const SealOverlay &overlay : overlays) {
        const QRectF sealRect = mapping.viewFromDisplay(overlay.sealRect);
        if (overlay.clip) {
            const QRectF strip = mapping.viewFromDisplay(*overlay.clip);
            painter.save();
            // IntersectClip narrows the page clip set by the caller instead of replacing it, so a
            // strip never spills outside its page.
            painter.setClipRect(strip, Qt::IntersectClip);
            drawSeal(painter, mapping, overlay.imagePath, sealRect, 0.0, images);
            painter.restore();
            // A clipped overlay is outlined along its strip, because that is the only visible
            // part.
            if (overlay.selected)
                drawSelectionOutline(painter, strip);
            continue;
        }
        drawSeal(painter, mapping, overlay.imagePath, sealRect, overlay.rotation, images);
        // Badges come after the seal image so they lie on top of it. They are not rotated with it.
        drawBadges(painter, sealRect, overlay.badges);
        if (overlay.selected)
            drawSelectionOutline(painter, sealRect);
    }
}

void OverlayPainter::paintPlacementPreview(QPainter &painter, const ViewMapping &mapping, const QString &imagePath,
                                           const QSizeF &sealSize, const QPointF &viewCentre, SealImageCache &images)
{
    const double s = mapping.scale();
    const QSizeF size(sealSize.width() * s, sealSize.height() * s);
    // The preview is centred on the pointer, so the click point corresponds to the seal's centre.
    const QRectF rect(viewCentre.x() - size.width() / 2, viewCentre.y() - size.height() / 2, size.width(),
                      size.height());
    painter.save();
    painter.setOpacity(kPreviewOpacity);
    drawSeal(painter, mapping, imagePath, rect, 0.0, images);
    painter.restore();
}
