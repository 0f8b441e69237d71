/*
 * Drawing helpers shared by list rows: background with separator, tick circle, named symbol, and a
 * stack of elided text lines. These helpers leave the painter's pen, brush and font changed. The
 * seal delegate therefore wraps its calls in save and restore. twoLines is titleAndLines with a
 * single grey detail line.
 */
#include "ui/main/rowpainting.h"

#include "ui/widgets/symbolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace RowPainting {

void background(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (option.state & QStyle::State_Selected)
    {
        QColor selected = option.palette.color(QPalette::Highlight);
        // A Highlight colour at alpha 45 of 255 only tints the selected row, so its content stays
        // readable.
        selected.setAlpha(45);
        painter->fillRect(option.rect, selected);
    }
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
    // The separator is drawn on the row's bottom edge, inset 12 px at each end, in Mid made 30%
    // lighter.
    painter->setPen(QPen(option.palette.color(QPalette::Mid).lighter(130), 1));
    painter->drawLine(option.rect.bottomLeft() + QPoint(12, 0), option.rect.bottomRight() - QPoint(12, 0));
}

void tickCircle(QPainter *painter, const QRect &rect, bool ticked, const QPalette &palette)
{
    const QColor accent = palette.color(QPalette::Highlight);
    if (!ticked) {
        painter->setPen(QPen(palette.color(QPalette::Mid), 1.6));
        painter->setBrush(Qt::NoBrush);
        // The unticked ring is inset by 1 px so the 1.6-wide pen stays within rect.
        painter->drawEllipse(QRectF(rect).adjusted(1, 1, -1, -1));
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawEllipse(rect);
    QPainterPath tick;
    // The tick's points are fractions of rect. For a 20 × 20 rect at the origin they are (5.4,
    // 10.4), (8.8, 13.8) and (14.8, 6.8).
    tick.moveTo(rect.left() + rect.width() * 0.27, rect.top() + rect.height() * 0.52);
    tick.lineTo(rect.left() + rect.width() * 0.44, rect.top() + rect.height() * 0.69);
    tick.lineTo(rect.left() + rect.width() * 0.74, rect.top() + rect.height() * 0.34);
    painter->setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
}

void symbol(QPainter *painter, const QRect &rect, const QString &name, const QColor &colour)
{
    SymbolIcons::icon(name, colour).paint(painter, rect);
}

void twoLines(QPainter *painter, const QRect &rect, const QString &title, const QString &detail,
              const QStyleOptionViewItem &option)
{
    titleAndLines(painter, rect, title, {detail}, {option.palette.color(QPalette::PlaceholderText)}, option);
}

void titleAndLines(QPainter *painter, const QRect &rect, const QString &title, const QStringList &lines,
                   const QList<QColor> &colours, const QStyleOptionViewItem &option)
{
    QFont titleFont = option.font;
    titleFont.setBold(true);
    QFont smallFont = option.font;
    smallFont.setPointSizeF(option.font.pointSizeF() * 0.88);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);
    // The block height is the title plus, for each line, its height and a 2 px gap, and the block
    // is centred vertically. For example, rect height 62, title 17 and two lines of 14 give a
    // total of 49, so the block starts at top + 6.
    const int total = titleMetrics.height() + int(lines.size()) * (smallMetrics.height() + 2);
    int y = rect.top() + (rect.height() - total) / 2;

    painter->setFont(titleFont);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(rect.left(), y, rect.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideMiddle, rect.width()));
    y += titleMetrics.height() + 2;
    painter->setFont(smallFont);
    for (int i = 0; i < lines.size(); ++i) {
        // When colours is shorter than lines, the remaining lines use the placeholder colour.
        painter->setPen(colours.value(i, option.palette.color(QPalette::PlaceholderText)));
        painter->drawText(QRect(rect.left(), y, rect.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(lines.at(i), Qt::ElideRight, rect.width()));
        y += smallMetrics.height() + 2;
    }
}

void badge(QPainter *painter, const QRect &rect, const QString &text, const QColor &colour, const QFont &font)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    // The badge capsule has a 5 px corner radius, and its text is centred in the same rect.
    painter->drawRoundedRect(rect, 5, 5);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(rect, Qt::AlignCenter, text);
}

} // namespace RowPainting
