/*
 * Paints confirming push buttons as filled green rounded rectangles with a white label.
 * PressableButtonStyle calls drawBackground for each push button paint and scales the drawing to
 * 0.95 while the button is pressed. apply() creates one shared instance on first use, parents it
 * to qApp, and sets it on each button.
 */
#include "ui/widgets/greenbuttonstyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {
constexpr int kHorizontalPadding = 20; // px
constexpr int kVerticalPadding = 8;    // px
constexpr qreal kCornerRadius = 6.0;
} // namespace

GreenButtonStyle::GreenButtonStyle() : PressableButtonStyle(0.95) {}

QColor GreenButtonStyle::color()
{
    return QColor::fromRgbF(0.29f, 0.7f, 0.27f);
}

void GreenButtonStyle::apply(QPushButton *button)
{
    // QPointer turns null if the shared style is ever deleted, and the next apply() then creates a
    // new one.
    static QPointer<GreenButtonStyle> shared;
    if (!shared) {
        shared = new GreenButtonStyle;
        shared->setParent(qApp);
    }
    button->setStyle(shared);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
}

QColor GreenButtonStyle::drawBackground(QPainter *painter, const QRectF &bounds, State state) const
{
    // The half-pixel inset puts the antialiased edge on pixel centres.
    const QRectF shape = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = state & State_Enabled;
    QColor background = color();
    if (!enabled)
        background.setAlphaF(0.45f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background);
    painter->drawRoundedRect(shape, kCornerRadius, kCornerRadius);
    if (state & State_HasFocus) {
        painter->setPen(QPen(background.darker(150), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(shape.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    }
    // The label is faded to alpha 200 when disabled, to match the 0.45 background.
    return enabled ? QColor(Qt::white) : QColor(255, 255, 255, 200);
}

QSize GreenButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                         const QWidget *widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // For example, 60×20 contents give 100×36: 20 px on each side and 8 px above and below.
    return {contentsSize.width() + 2 * kHorizontalPadding, contentsSize.height() + 2 * kVerticalPadding};
}
