/*
 * Draws a button's icon and text as one horizontally centred group in a single colour. The icon is
 * recoloured by filling it with SourceIn composition, so only its alpha shape is kept, and the
 * text uses the same colour as pen.
 */
#include "ui/widgets/buttonlabel.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

namespace ButtonLabel {

namespace {
constexpr int kIconTextGap = 6; // px

QPixmap recoloured(const QIcon &icon, const QSize &size, qreal ratio, const QColor &color)
{
    QPixmap pixmap = icon.pixmap(size, ratio);
    // An icon with no pixmap at this size is returned as it is, and nothing is painted over it.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), color);
    return pixmap;
}
} // namespace

void draw(QPainter *painter, const QRect &rect, const QStyleOptionButton &option, const QColor &color)
{
    // The icon counts only when it is non-null and has a valid size. The gap is added only when
    // both icon and text are present.
    const bool hasIcon = !option.icon.isNull() && option.iconSize.isValid();
    const QFontMetrics metrics(option.fontMetrics);
    const int textWidth = option.text.isEmpty() ? 0 : metrics.horizontalAdvance(option.text);
    const int iconWidth = hasIcon ? option.iconSize.width() : 0;
    const int gap = (hasIcon && textWidth > 0) ? kIconTextGap : 0;
    const int total = iconWidth + gap + textWidth;
    // Centres the whole group: with rect centre x = 50 and 16 + 6 + 40 = 62, drawing starts at 50
    // - 31 + 1 = 20.
    int x = rect.center().x() - total / 2 + 1;

    if (hasIcon) {
        const QPixmap pixmap =
            recoloured(option.icon, option.iconSize, painter->device()->devicePixelRatioF(), color);
        const QRect iconRect(x, rect.center().y() - option.iconSize.height() / 2 + 1, option.iconSize.width(),
                             option.iconSize.height());
        painter->drawPixmap(iconRect, pixmap);
        x += iconWidth + gap;
    }
    if (textWidth > 0) {
        painter->setPen(color);
        // The text box is as wide as the measured text plus one pixel, left-aligned and vertically
        // centred in rect.
        painter->drawText(QRect(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          option.text);
    }
}

} // namespace ButtonLabel
