/*
 * Draws push buttons itself. The painter is scaled about the button's centre while the button is
 * sunken. The subclass's drawBackground paints the shape and returns the label colour, and
 * ButtonLabel draws the label on top. Every other element, and any option that is not a button
 * option, goes to QProxyStyle.
 */
#include "ui/widgets/pressablebuttonstyle.h"

#include "ui/widgets/buttonlabel.h"

#include <QPainter>
#include <QStyleOptionButton>

void PressableButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                       const QWidget *widget) const
{
    const auto *buttonOption = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !buttonOption) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    // save/restore keeps the scaling and antialiasing from leaking into later drawing with this
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(option->rect);
    if (option->state & State_Sunken) {
        const QPointF centre = bounds.center();
        painter->translate(centre);
        painter->scale(m_pressedScale, m_pressedScale);
        // Translating to the centre, scaling, then translating back shrinks the button towards its
        // middle instead of towards its top-left corner.
        painter->translate(-centre);
    }
    const QColor labelColor = drawBackground(painter, bounds, option->state);
    ButtonLabel::draw(painter, option->rect, *buttonOption, labelColor);
    painter->restore();
}
