/*
 * Item delegate for the certificate list that paints each row itself and turns clicks on the row's
 * two buttons into signals. buttonRect is the one source of button geometry. paint uses it for
 * drawing and hover shading, and editorEvent uses it for hit testing, so what is drawn and what is
 * clicked agree. The hover shade is only redrawn when the view repaints as the pointer moves.
 */
#include "ui/dialogs/certificateitemdelegate.h"

#include "ui/widgets/symbolicons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Minimum row height; sizeHint never returns less.
constexpr int kRowHeight = 44;   // px
constexpr int kButtonSide = 28;  // px
constexpr int kIconSide = 20;    // px
constexpr int kPadding = 10;     // px
} // namespace

CertificateItemDelegate::CertificateItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect CertificateItemDelegate::buttonRect(const QRect &itemRect, Button button)
{
    // Delete sits at the right, 10 px in, and Edit sits 34 px further left (a 28 px button plus a
    // 6 px gap). For a row spanning x 0–399 and y 0–43, Delete covers x 362–389 and Edit x
    // 328–355. Both cover y 8–35, leaving 8 px above and below.
    const int right = itemRect.right() - kPadding - (button == Button::Edit ? kButtonSide + 6 : 0);
    return QRect(right - kButtonSide + 1, itemRect.center().y() - kButtonSide / 2 + 1, kButtonSide, kButtonSide);
}

QSize CertificateItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Adds 76 px for the two buttons and their padding to the style's width, and raises the height
    // to at least 44 px.
    return {base.width() + 2 * (kButtonSide + kPadding), std::max(base.height(), kRowHeight)};
}

void CertificateItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Text and icon are cleared so the style draws only the background (selection and hover). The
    // delegate draws the row's content itself below.
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QIcon::Mode mode = selected ? QIcon::Selected : QIcon::Normal;
    const QRect iconRect(rect.left() + kPadding, rect.center().y() - kIconSide / 2 + 1, kIconSide, kIconSide);
    SymbolIcons::icon(QStringLiteral("vpn.key")).paint(painter, iconRect, Qt::AlignCenter, mode);

    const QRect editRect = buttonRect(rect, Button::Edit);
    // The name fills the space between the key icon and the Edit button, with 10 px padding on
    // each side, and is elided at the right when too long.
    const QRect textRect(iconRect.right() + kPadding, rect.top(), editRect.left() - iconRect.right() - 2 * kPadding,
                         rect.height());
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));

    const auto *view = qobject_cast<const QAbstractItemView *>(widget);
    // The pointer is mapped into viewport coordinates to match option.rect. Without a view,
    // (-1,-1) lies outside every button, so nothing is shaded.
    const QPoint cursor = view ? view->viewport()->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    const bool hovered = option.state & QStyle::State_MouseOver;
    for (Button button : {Button::Edit, Button::Delete}) {
        const QRect buttonArea = buttonRect(rect, button);
        if (hovered && buttonArea.contains(cursor)) {
            QColor shade = option.palette.color(QPalette::Text);
            shade.setAlpha(40);
            painter->setPen(Qt::NoPen);
            painter->setBrush(shade);
            painter->drawRoundedRect(buttonArea, 6, 6);
        }
        const QString symbol = button == Button::Edit ? QStringLiteral("pencil") : QStringLiteral("trash");
        // The trash icon is drawn red except on a selected row, where both buttons use the default
        // color.
        const QIcon icon = button == Button::Delete && !selected ? SymbolIcons::icon(symbol, QColor(214, 48, 49))
                                                                 : SymbolIcons::icon(symbol);
        // Icons are inset 5 px, so an 18×18 icon sits inside the 28×28 button.
        icon.paint(painter, buttonArea.adjusted(5, 5, -5, -5), Qt::AlignCenter, mode);
    }
    painter->restore();
}

bool CertificateItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only the release of the left button triggers an action, hit-tested with the same rectangles
    // paint uses. Returning true marks the event handled; all other events go to the base
    // delegate.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint point = mouse->position().toPoint();
            if (buttonRect(option.rect, Button::Edit).contains(point)) {
                emit editRequested(index);
                return true;
            }
            if (buttonRect(option.rect, Button::Delete).contains(point)) {
                emit deleteRequested(index);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
