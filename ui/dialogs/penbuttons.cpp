#include "ui/dialogs/penbuttons.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {

void prepare(QAbstractButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(button->sizeHint());
}

QColor accent(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Highlight);
}

void drawFocus(QPainter &painter, QWidget *widget)
{
    if (!widget->hasFocus())
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(widget);
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, widget);
}

} // namespace

ColorButton::ColorButton(const QColor &color, const QString &name, QWidget *parent)
    : QAbstractButton(parent), m_color(color)
{
    setObjectName(QStringLiteral("colorButton_") + name);
    prepare(this);
}

void ColorButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(centre, 15, 15);
    if (m_selected) {
        painter.setPen(QPen(accent(this), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 18 - 1.5, 18 - 1.5);
    }
    drawFocus(painter, this);
}

PenSizeButton::PenSizeButton(qreal size, QWidget *parent) : QAbstractButton(parent), m_size(size)
{
    setObjectName(QStringLiteral("penSizeButton_%1").arg(size));
    prepare(this);
}

void PenSizeButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void PenSizeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128));
    painter.drawEllipse(centre, m_size * 5, m_size * 5);
    if (m_selected) {
        painter.setPen(QPen(accent(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, m_size * 6, m_size * 6);
    }
    drawFocus(painter, this);
}
