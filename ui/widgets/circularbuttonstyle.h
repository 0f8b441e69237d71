#pragma once

#include "ui/widgets/pressablebuttonstyle.h"

#include <QColor>

class QPushButton;

// The style of the main window's round "+" button: the label (icon, text)
// in white on an orange circle of 56 × 56 px with a black shadow of
// opacity 0.33 and radius 4 px around it; while pressed the button is drawn
// scaled to 0.9. The button itself is 64 × 64 px so the shadow fits.
class CircularButtonStyle : public PressableButtonStyle {
    Q_OBJECT
public:
    static QColor color();       // the circle's orange
    static constexpr int kDiameter = 56;
    static constexpr int kShadowRadius = 4;

    // Gives `button` this style (one shared instance owned by the
    // application), its fixed size and a 24 px icon. GUI thread.
    static void apply(QPushButton *button);

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget) const override;

private:
    CircularButtonStyle();

    QColor drawBackground(QPainter *painter, const QRectF &bounds, State state) const override;
};
