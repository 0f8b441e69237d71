#pragma once

#include <QColor>
#include <QProxyStyle>

// Shared by the push button styles that paint their own background: while
// pressed the whole button is drawn scaled about its centre; the label (icon
// and text) goes on top in the colour the background asks for. Other
// controls are left to the base style. GUI thread.
class PressableButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const final;

protected:
    explicit PressableButtonStyle(qreal pressedScale) : m_pressedScale(pressedScale) {}

    // Paints the background within `bounds` (the button's rectangle, already
    // scaled while pressed; antialiasing on) and gives the label's colour.
    virtual QColor drawBackground(QPainter *painter, const QRectF &bounds, State state) const = 0;

private:
    qreal m_pressedScale;
};
