/*
 * Gives PressableButtonStyle the round orange button's background through drawBackground, which
 * paints a shadow disc, the circle and a focus ring and returns white as the label colour.
 * sizeFromContents and apply both fix the push button at 64 × 64 px, which is 56 plus 4 on each
 * side. All buttons passed to apply share one style instance.
 */
#include "ui/widgets/circularbuttonstyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>

namespace {
constexpr qreal kShadowOpacity = 0.33;
} // namespace

CircularButtonStyle::CircularButtonStyle() : PressableButtonStyle(0.9) {}

QColor CircularButtonStyle::color()
{
    return QColor(255, 149, 0);
}

void CircularButtonStyle::apply(QPushButton *button)
{
    // QPointer turns null if the style is ever deleted, so the next apply creates a new one. qApp
    // owns the instance.
    static QPointer<CircularButtonStyle> shared;
    if (!shared) {
        shared = new CircularButtonStyle;
        shared->setParent(qApp);
    }
    button->setStyle(shared);
    // 56 + 2 × 4 = 64 px, leaving room for the shadow on every side.
    const int side = kDiameter + 2 * kShadowRadius;
    button->setFixedSize(side, side);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
}

QColor CircularButtonStyle::drawBackground(QPainter *painter, const QRectF &bounds, State state) const
{
    const QPointF centre = bounds.center();
    const qreal radius = kDiameter / 2.0;

    // The shadow: a soft ring fading from the circle's edge outwards.
    QRadialGradient shadow(centre, radius + kShadowRadius);
    // With radius 28 and shadow 4, the gradient spans 32 px and edge = 24/32 = 0.75. The shadow is
    // solid out to 24 px and fades to clear at 32 px, so 4 px of it shows outside the circle.
    const qreal edge = (radius - kShadowRadius) / (radius + kShadowRadius);
    shadow.setColorAt(0, QColor(0, 0, 0, int(255 * kShadowOpacity)));
    shadow.setColorAt(edge, QColor(0, 0, 0, int(255 * kShadowOpacity)));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(shadow);
    painter->drawEllipse(centre, radius + kShadowRadius, radius + kShadowRadius);

    QColor fill = color();
    // A disabled button keeps its shape but its fill is half transparent.
    if (!(state & State_Enabled))
        fill.setAlphaF(0.5f);
    painter->setBrush(fill);
    painter->drawEllipse(centre, radius, radius);
    // Focus is shown as a 2 px ring in a darker shade of the fill, drawn 2 px inside the edge.
    if (state & State_HasFocus) {
        painter->setPen(QPen(fill.darker(140), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(centre, radius - 2, radius - 2);
    }
    return Qt::white;
}

QSize CircularButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                            const QWidget *widget) const
{
    // Only push buttons get the fixed square; other content types keep the base style's size.
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const int side = kDiameter + 2 * kShadowRadius;
    return {side, side};
}
