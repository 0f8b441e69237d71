// The screens are Chinese: the font the widgets get must draw real Chinese
// glyphs (a CJK font is installed and found), not the same empty box for
// every character.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

QImage drawn(const QString &text)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = QApplication::font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

int inkedPixels(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return inked;
}

TEST(ChineseText, theWidgetFontDrawsDistinctGlyphsForChineseCharacters)
{
    const QImage seal = drawn(QStringLiteral("印"));
    const QImage stamp = drawn(QStringLiteral("章"));
    const QImage page = drawn(QStringLiteral("页"));
    EXPECT_GT(inkedPixels(seal), 60);
    EXPECT_GT(inkedPixels(stamp), 60);
    EXPECT_NE(seal, stamp) << "every character drawn as the same box: no CJK font";
    EXPECT_NE(stamp, page);
}

} // namespace
