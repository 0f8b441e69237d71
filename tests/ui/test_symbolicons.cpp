/*
 * Tests SymbolIcons by rendering each icon to a pixmap and counting its pixels that have nonzero
 * alpha. countInk turns an icon into an ARGB32 image and counts inked pixels, plus those whose RGB
 * matches a given colour; the other tests build on it. The parameterised suite runs every symbol a
 * screen uses at 16 and 48 pixels, both uncoloured and in blue. Other tests require a `:/symbols/`
 * SVG for each name in symbolNames, a transparent hole where a filled drawing has white, and a
 * null icon for unknown names. The theme test swaps the global QIcon theme and search paths and
 * puts them back at its end.
 */
#include "ui/widgets/symbolicons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// Pixels with any ink, and how many of them carry exactly `color`'s RGB.
struct InkCount {
    int inked = 0;
    int ofColor = 0;
};

// A default QColor is invalid, so without `color` only `inked` is counted and `ofColor` stays 0.
// Alpha plays no part in the colour match, so a faint edge pixel counts as `ofColor` when its RGB
// equals `color`'s.
InkCount countInk(const QIcon &icon, int side, const QColor &color = {})
{
    // Converting to non-premultiplied ARGB32 lets the RGB be compared with `color` directly,
    // whatever format the pixmap had.
    const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    InkCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++count.inked;
            if (color.isValid() && qRed(pixel) == color.red() && qGreen(pixel) == color.green() &&
                qBlue(pixel) == color.blue())
                ++count.ofColor;
        }
    }
    return count;
}

// Every symbol a screen names must draw something at list and toolbar sizes.
const char *const kScreenSymbols[] = {
    "doc.text.fill", "seal.fill", "ellipsis.circle", "plus", "trash", "square.and.arrow.down",
    "checkmark.circle.fill", "circle", "doc.fill", "star.fill", "book", "shield", "lock", "pencil",
    "globe", "arrow.up.circle", "xmark", "xmark.circle", "xmark.circle.fill", "vpn.key", "hammer",
    "folder.open", "chevron.right", "location", "doc.on.doc", "photo",
};

class ScreenSymbol : public ::testing::TestWithParam<const char *> {};

TEST_P(ScreenSymbol, drawsInkInThePaletteColourAndInAGivenColour)
{
    const QString symbol = QString::fromLatin1(GetParam());
    ASSERT_TRUE(SymbolIcons::symbolNames().contains(symbol));
    for (int side : {16, 48}) {
        const InkCount plain = countInk(SymbolIcons::icon(symbol), side);
        // The floor is a fortieth of the square: 6 pixels at side 16 and 57 at side 48 (2304 / 40
        // rounded down).
        EXPECT_GT(plain.inked, side * side / 40) << symbol.toStdString() << " at " << side;
        // Fewer inked pixels than side * side means at least one pixel stayed transparent.
        EXPECT_LT(plain.inked, side * side) << "a symbol is not a filled square";
        const InkCount blue = countInk(SymbolIcons::icon(symbol, Qt::blue), side, Qt::blue);
        // With a colour given, every inked pixel must carry exactly that RGB, including
        // antialiased edges.
        EXPECT_EQ(blue.ofColor, blue.inked) << "every inked pixel is the given colour";
        EXPECT_GT(blue.inked, side * side / 40);
    }
}

INSTANTIATE_TEST_SUITE_P(AllScreens, ScreenSymbol, ::testing::ValuesIn(kScreenSymbols));

TEST(SymbolIcons, everyShippedSymbolDrawsInkAndHasADrawingInTheResources)
{
    for (const QString &symbol : SymbolIcons::symbolNames()) {
        // At 24 pixels the floor is 576 / 40, that is 14 inked pixels.
        EXPECT_GT(countInk(SymbolIcons::icon(symbol, Qt::black), 24).inked, 24 * 24 / 40) << symbol.toStdString();
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/symbols/") + symbol + QStringLiteral(".svg")))
            << symbol.toStdString();
    }
}

TEST(SymbolIcons, whiteInsideAFilledDrawingBecomesAHole)
{
    const QImage image =
        SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), Qt::red).pixmap(QSize(48, 48)).toImage();
    // The cross runs through the centre: cut out. Beside the cross, inside the disc: ink.
    EXPECT_EQ(qAlpha(image.pixel(24, 24)), 0);
    // (24, 8) lies 16 pixels above the centre of the 48-pixel image: on the disc, but clear of the
    // diagonal cross.
    EXPECT_EQ(qAlpha(image.pixel(24, 8)), 255);
    EXPECT_EQ(QColor(image.pixel(24, 8)), QColor(Qt::red));
}

TEST(SymbolIcons, unknownSymbolGivesANullIcon)
{
    // The null result holds both with and without a colour, and the theme lookup gives an empty
    // name.
    EXPECT_TRUE(SymbolIcons::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(SymbolIcons::icon(QStringLiteral("no.such.symbol"), Qt::red).isNull());
    EXPECT_TRUE(SymbolIcons::themeName(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(SymbolIcons, desktopThemeIconIsPreferredWhenTheThemeHasOne)
{
    // A one-icon theme that has "list-add" (the theme name of "plus") in plain red.
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    const QString theme = themes.filePath(QStringLiteral("testtheme"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/32x32/actions")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The index declares a single fixed 32-pixel Actions directory, so the theme can supply only
    // the icons placed in it.
    index.write("[Icon Theme]\nName=testtheme\nDirectories=32x32/actions\n\n"
                "[32x32/actions]\nSize=32\nContext=Actions\nType=Fixed\n");
    index.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + QStringLiteral("/32x32/actions/list-add.png")));

    // The theme name and search paths are process-wide, so they are saved here and restored at the
    // end of the test.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("testtheme"));

    EXPECT_EQ(SymbolIcons::themeName(QStringLiteral("plus")), QStringLiteral("list-add"));
    const InkCount themed = countInk(SymbolIcons::icon(QStringLiteral("plus")), 32, Qt::red);
    EXPECT_EQ(themed.ofColor, 32 * 32) << "the theme's square, not the shipped cross";
    // A symbol the theme lacks still draws the shipped drawing.
    EXPECT_GT(countInk(SymbolIcons::icon(QStringLiteral("trash")), 32).inked, 0);
    // A coloured symbol ignores the theme.
    EXPECT_LT(countInk(SymbolIcons::icon(QStringLiteral("plus"), Qt::red), 32).inked, 32 * 32 / 2);

    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);
}

} // namespace
