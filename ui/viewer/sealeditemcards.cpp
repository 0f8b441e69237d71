/*
 * Draws and handles clicks for the horizontal strip of placed-seal cards. Each cell is the card
 * size plus a gap on its right. cardRect() and closeRect() carve the card and its round × out of
 * that cell. The delegate's paint() and deleteButtonRect() both use these helpers, so the area
 * that takes a delete click matches what is drawn. Thumbnails come from the delegate's own seal
 * list, which setSeals() fills, and which card is selected is read from SealedItemsModel rather
 * than from the view's selection.
 */
#include "ui/viewer/sealeditemcards.h"

#include "ui/viewer/sealeditemsmodel.h"
#include "ui/viewer/sealimagecache.h"
#include "ui/widgets/symbolicons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

constexpr int kCardGap = 8;
constexpr int kThumbnail = 32;
constexpr int kCloseSize = 16;
const QColor kSelectedColour = QColor::fromRgbF(0.29f, 0.7f, 0.27f);
const QColor kContinuousColour(255, 236, 110);

// The card's own rectangle inside its cell: room for the × over the corner.
QRect cardRect(const QRect &cell)
{
    // The cell is inset 2 px on the left and bottom and 8 px (half the ×) on the top and right, so
    // a × centred on the card's corner stays in the cell. For example, a cell at (0,0) of 112×56
    // gives a card spanning x 2..103 and y 8..53.
    return cell.adjusted(2, kCloseSize / 2, -kCloseSize / 2, -2);
}

QRect closeRect(const QRect &cell)
{
    const QRect card = cardRect(cell);
    // The card's top-right corner is the centre of a 16 px square. With the card above, that is x
    // 95..110 and y 0..15, inside the cell.
    return {card.right() - kCloseSize / 2, card.top() - kCloseSize / 2, kCloseSize, kCloseSize};
}

} // namespace

class SealedItemCardsView::Delegate : public QStyledItemDelegate {
public:
    Delegate(SealedItemsModel *items, QObject *parent) : QStyledItemDelegate(parent), m_items(items) {}

    QList<Seal> seals;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The gap is part of every cell. paint() and deleteButtonRect() cut it off again, so it
        // stays blank between cards.
        return kCardSize + QSize(kCardGap, 0);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const SealedItem &item = m_items->at(index.row());
        const bool selected = index.data(SealedItemsModel::IsSelectedRole).toBool();
        const QRect cell = option.rect.adjusted(0, 0, -kCardGap, 0);
        const QRect card = cardRect(cell);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(card, 8, 8);
        // Selection outranks continuity, so a selected continuous item is drawn green.
        const QColor background = selected ? kSelectedColour
                                  : item.isContinuous ? kContinuousColour
                                                      : option.palette.color(QPalette::Button);
        painter->fillPath(shape, background);
        painter->setPen(QColor(0, 0, 0, 40));
        painter->drawPath(shape);

        const QRect thumb(card.left() + 8, card.center().y() - kThumbnail / 2, kThumbnail, kThumbnail);
        // The thumbnail is requested in device pixels and tagged with the ratio, so its logical
        // size comes out right below. At ratio 2 it asks for 64×64.
        const QImage image = thumbnail(item, painter->device()->devicePixelRatioF());
        if (!image.isNull()) {
            const QSizeF shown = image.deviceIndependentSize();
            // The image is drawn at its own logical size, centred on the 32 px thumbnail box, not
            // stretched to the box.
            painter->drawImage(QRectF(thumb.center().x() - shown.width() / 2.0 + 0.5,
                                      thumb.center().y() - shown.height() / 2.0 + 0.5, shown.width(),
                                      shown.height()),
                               image);
        } else {
            // This is reached when no seal in the list has the item's seal id, or when the cache
            // gives a null image.
            SymbolIcons::icon(QStringLiteral("star.fill"), QColor(0, 122, 255)).paint(painter, thumb);
        }

        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::PlaceholderText));
        // The caption runs from 8 px right of the thumbnail to 4 px short of the card's right
        // edge, and is elided to that width.
        const QRect text(thumb.right() + 8, card.top(), card.right() - thumb.right() - 12, card.height());
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(SealedItemsModel::caption(item), Qt::ElideRight,
                                                            text.width()));

        const QRect close = closeRect(cell);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(230, 40, 40));
        painter->drawEllipse(close);
        painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Insetting the 16 px circle by 5 px leaves a cross about 6 px across.
        const QRectF cross = QRectF(close).adjusted(5, 5, -5, -5);
        painter->drawLine(cross.topLeft(), cross.bottomRight());
        painter->drawLine(cross.topRight(), cross.bottomLeft());
        painter->restore();
    }

private:
    QImage thumbnail(const SealedItem &item, double devicePixelRatio) const
    {
        for (const Seal &seal : seals) {
            if (seal.id != item.sealId)
                continue;
            // A ratio of 1.5 gives a side of 48 pixels.
            const int side = int(kThumbnail * devicePixelRatio);
            QImage image = SealImageCache::shared().thumbnail(seal.path, QSize(side, side));
            image.setDevicePixelRatio(devicePixelRatio);
            return image;
        }
        return {};
    }

    SealedItemsModel *m_items;
};

SealedItemCardsView::SealedItemCardsView(SealedItemsModel *items, QWidget *parent)
    : QListView(parent), m_items(items), m_delegate(new Delegate(items, this))
{
    setObjectName(QStringLiteral("sealedItemsList"));
    setModel(items);
    setItemDelegate(m_delegate);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The height is the card's height plus 4 px plus the horizontal scroll bar's height, so the
    // bar sits below the cards instead of over them.
    setFixedHeight(kCardSize.height() + 4 + horizontalScrollBar()->sizeHint().height());
    viewport()->setAutoFillBackground(false);
}

void SealedItemCardsView::setSeals(const QList<Seal> &seals)
{
    m_delegate->seals = seals;
    viewport()->update();
}

QRect SealedItemCardsView::deleteButtonRect(int row) const
{
    // The cell is derived the same way as in paint(), so the hit area matches the drawn ×.
    const QRect cell = visualRect(m_items->index(row)).adjusted(0, 0, -kCardGap, 0);
    return closeRect(cell);
}

void SealedItemCardsView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons, and clicks on empty space, fall through to QListView.
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    const int64_t id = m_items->at(index.row()).id;
    // The × overlaps the card, so it is tested first. A click on it deletes the item and does not
    // select it.
    if (deleteButtonRect(index.row()).contains(event->position().toPoint()))
        emit deleteClicked(id);
    else
        m_items->setSelectedId(id, false);
}
