/*
 * Renders the two button styles offscreen over a known fill colour and checks single pixels. It
 * covers the green text button and the orange round icon button, each at rest and while the mouse
 * is held down. The fill colours differ from the button colours, so a pixel that still shows the
 * fill was left unpainted by the style. This reveals rounded corners, the circle's outline and the
 * shrinking on press.
 */
#include "ui/widgets/circularbuttonstyle.h"
#include "ui/widgets/greenbuttonstyle.h"
#include "ui/widgets/symbolicons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Compares only red, green and blue, each within the tolerance, so alpha and small rendering
// differences do not matter.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Counts pixels whose HSL lightness is above 235, taken as evidence of a white label.
int countNearWhite(const QImage &image)
{
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += QColor(image.pixel(x, y)).lightness() > 235 ? 1 : 0;
    return white;
}

QImage grabWithBackground(QWidget *widget, const QColor &background)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(background);
    // Without DrawWindowBackground the widget's own background is not drawn, so only what the
    // style paints covers the fill.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(GreenButtonStyle, whiteLabelOnGreenRoundedBackgroundShrinksWhilePressed)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("确定"));
    GreenButtonStyle::apply(button);
    button->setFocusPolicy(Qt::NoFocus); // colours without the focus ring
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QSize hint = button->sizeHint();
    const QFontMetrics metrics(button->font());
    // The size hint must leave at least 40 pixels across and 16 pixels down beyond the label's
    // text.
    EXPECT_GE(hint.width(), metrics.horizontalAdvance(QStringLiteral("确定")) + 40);
    EXPECT_GE(hint.height(), metrics.height() + 16);

    const QImage up = grabWithBackground(button, Qt::magenta);
    const QPoint edge(1, button->height() / 2); // inside the background, beside the label
    EXPECT_TRUE(near(up.pixelColor(edge), GreenButtonStyle::color())) << up.pixelColor(edge).name().toStdString();
    EXPECT_EQ(up.pixelColor(0, 0), QColor(Qt::magenta)) << "rounded corner";
    EXPECT_GT(countNearWhite(up), 10) << "the label is white";

    QTest::mousePress(button, Qt::LeftButton);
    const QImage down = grabWithBackground(button, Qt::magenta);
    QTest::mouseRelease(button, Qt::LeftButton);
    // At rest, x = 1 lies on the button; once the shape shrinks about its centre, that point falls
    // outside, while the top middle at y = 4 stays green.
    EXPECT_EQ(down.pixelColor(edge), QColor(Qt::magenta)) << "scaled to 0.95 while pressed";
    EXPECT_TRUE(near(down.pixelColor(button->width() / 2, 4), GreenButtonStyle::color()));
}

TEST(CircularButtonStyle, whiteSymbolOnOrangeCircleWithShadowShrinksWhilePressed)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton;
    button->setIcon(SymbolIcons::icon(QStringLiteral("plus")));
    CircularButtonStyle::apply(button);
    button->setFocusPolicy(Qt::NoFocus); // colours without the focus ring
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pixel coordinates below assume this fixed 64 by 64 size, with the centre at (32, 32).
    ASSERT_EQ(button->size(), QSize(64, 64));

    const QImage up = grabWithBackground(button, Qt::white);
    const QColor orange = CircularButtonStyle::color();
    EXPECT_TRUE(near(up.pixelColor(32, 8), orange)) << "inside the circle, above the symbol";
    EXPECT_EQ(up.pixelColor(32, 32), QColor(Qt::white)) << "the symbol is white, whatever the icon's colour";
    EXPECT_EQ(up.pixelColor(1, 1), QColor(Qt::white)) << "outside circle and shadow";
    const QColor shadow = up.pixelColor(32, 62);
    EXPECT_LT(shadow.lightness(), 250) << "shadow below the circle";
    // The shadow pixel is darker than the white fill yet clearly not orange, so it is not just the
    // circle's edge.
    EXPECT_FALSE(near(shadow, orange, 30));

    QTest::mousePress(button, Qt::LeftButton);
    const QImage down = grabWithBackground(button, Qt::white);
    QTest::mouseRelease(button, Qt::LeftButton);
    // Shrunk about its centre, the circle no longer reaches y = 5 but still covers y = 8.
    EXPECT_FALSE(near(down.pixelColor(32, 5), orange, 10)) << "scaled to 0.9 while pressed";
    EXPECT_TRUE(near(down.pixelColor(32, 8), orange));
}

} // namespace
