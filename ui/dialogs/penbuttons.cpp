/*
 * PenChoiceButton paints from the Look each subclass returns: a dot, a ring while m_selected is
 * set, and the style's focus frame while focused. Subclasses only choose the colour and the radii.
 * Clicking does not change the selection; the owner calls setSelected.
 */
#include "ui/dialogs/penbuttons.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

PenChoiceButton::PenChoiceButton(const QString &objectName, QSize size, QWidget *parent)
    : QAbstractButton(parent), m_size(size)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed size keeps the drawing inside the box. A ColorButton's ring reaches 16.5 + 1.5 = 18
    // px from the centre, inside its 40 px square.
    setFixedSize(size);
}

void PenChoiceButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void PenChoiceButton::paintEvent(QPaintEvent *)
{
    const Look shown = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.dot);
    painter.drawEllipse(centre, shown.dotRadius, shown.dotRadius);
    if (m_selected) {
        // The Active colour group keeps the ring in the accent colour even when the window is
        // inactive.
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), shown.ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, shown.ringRadius, shown.ringRadius);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

ColorButton::ColorButton(const QColor &color, const QString &name, QWidget *parent)
    : PenChoiceButton(QStringLiteral("colorButton_") + name, {40, 40}, parent), m_color(color)
{
}

PenSizeButton::PenSizeButton(qreal size, QWidget *parent)
    : PenChoiceButton(QStringLiteral("penSizeButton_%1").arg(size), {52, 52}, parent), m_size(size)
{
}
