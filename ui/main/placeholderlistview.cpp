/*
 * Paints placeholder text, centred and wrapped, over the viewport whenever the list has no model
 * or its model has no rows under the root index.
 */
#include "ui/main/placeholderlistview.h"

#include <QPainter>

PlaceholderListView::PlaceholderListView(const QString &placeholder, QWidget *parent)
    : QListView(parent), m_placeholder(placeholder)
{
}

void PlaceholderListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The list is painted first, so the text sits on top of the empty viewport. The 24-pixel inset
    // keeps wrapped lines away from the edges.
    if (model() && model()->rowCount(rootIndex()) > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
}
