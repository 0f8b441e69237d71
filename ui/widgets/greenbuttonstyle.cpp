#include "ui/widgets/greenbuttonstyle.h"

#include "ui/widgets/buttonlabel.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {
constexpr int kHorizontalPadding = 20; // px
constexpr int kVerticalPadding = 8;    // px
constexpr qreal kCornerRadius = 6.0;
constexpr qreal kPressedScale = 0.95;
} // namespace

QColor GreenButtonStyle::color()
{
    return QColor::fromRgbF(0.29f, 0.7f, 0.27f);
}

void GreenButtonStyle::apply(QPushButton *button)
{
    static QPointer<GreenButtonStyle> shared;
    if (!shared) {
        shared = new GreenButtonStyle;
        shared->setParent(qApp);
    }
    button->setStyle(shared);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
}

void GreenButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    const auto *buttonOption = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !buttonOption) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (option->state & State_Sunken) {
        const QPointF centre = bounds.center();
        painter->translate(centre);
        painter->scale(kPressedScale, kPressedScale);
        painter->translate(-centre);
    }
    const bool enabled = option->state & State_Enabled;
    QColor background = color();
    if (!enabled)
        background.setAlphaF(0.45f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(background);
    painter->drawRoundedRect(bounds, kCornerRadius, kCornerRadius);
    if (option->state & State_HasFocus) {
        painter->setPen(QPen(background.darker(150), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(bounds.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
    }
    ButtonLabel::draw(painter, option->rect, *buttonOption, enabled ? QColor(Qt::white) : QColor(255, 255, 255, 200));
    painter->restore();
}

QSize GreenButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                         const QWidget *widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    return {contentsSize.width() + 2 * kHorizontalPadding, contentsSize.height() + 2 * kVerticalPadding};
}
