/*
 * Paints each document row from the model's check state, file name and detail roles, and turns
 * left clicks into either a tick toggle or an open request. tickRect() serves both painting and
 * hit testing, so the drawn circle and the clickable area always line up.
 */
#include "ui/main/documentrowdelegate.h"

#include "models/documentlistmodel.h"
#include "ui/main/rowpainting.h"

#include <QMouseEvent>
#include <QPainter>

QRect DocumentRowDelegate::tickRect(const QRect &rowRect)
{
    // A 22×22 circle 14 px in from the row's left edge, vertically centred. For a row at y 0 with
    // height 58, center().y() is 28, so the circle spans y 17 to 38.
    return QRect(rowRect.left() + 14, rowRect.center().y() - 11, 22, 22);
}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row is the same height whatever its text, which matches the uniform item sizes the
    // list is given.
    return QSize(option.rect.width(), kRowHeight);
}

void DocumentRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    RowPainting::background(painter, option);

    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    RowPainting::tickCircle(painter, tickRect(option.rect), ticked, option.palette);

    const QRect iconRect(option.rect.left() + 48, option.rect.center().y() - 14, 28, 28);
    RowPainting::symbol(painter, iconRect, QStringLiteral("doc.fill"), QColor(0, 122, 255));

    const QRect textRect = option.rect.adjusted(88, 8, -12, -8);
    RowPainting::twoLines(painter, textRect, index.data(DocumentListModel::FileNameRole).toString(),
                          index.data(DocumentListModel::DetailRole).toString(), option);
    painter->restore();
}

bool DocumentRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The hit area is 6 px larger than the circle on each side (34×34), so a near miss still
    // toggles.
    if (!tickRect(option.rect).adjusted(-6, -6, 6, 6).contains(mouse->position().toPoint())) {
        // Only a release opens the document. Returning false lets the view go on handling the
        // event, including double clicks outside the circle.
        if (event->type() == QEvent::MouseButtonRelease)
            emit openRequested(index);
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Writing the new state through setData lets the model store it and repaint the row.
        model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true; // a click on the circle does not open the document
}
