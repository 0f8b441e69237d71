#pragma once

#include "ui/widgets/pressablebuttonstyle.h"

#include <QColor>

class QPushButton;

// The style of confirming buttons ("保存" of the watermark settings, "确定"
// of the signature dialog): the label (text and icon) in white, padded
// 20 px left and right and 8 px above and below, on a rounded rectangle of
// red 0.29, green 0.7, blue 0.27. While pressed the button is drawn scaled
// to 0.95. Keyboard focus adds a darker ring; a disabled button is faded.
class GreenButtonStyle : public PressableButtonStyle {
    Q_OBJECT
public:
    // The background colour.
    static QColor color();

    // Gives `button` this style (one shared instance owned by the
    // application). GUI thread.
    static void apply(QPushButton *button);

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget) const override;

private:
    GreenButtonStyle();

    QColor drawBackground(QPainter *painter, const QRectF &bounds, State state) const override;
};
