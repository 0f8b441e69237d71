/*
 * Tests how a line of text becomes PDF path operators: finding a CJK font, formatting PDF numbers
 * compactly, and laying out a line whose measurements, repeatability, emboldening and handling of
 * missing, control and empty characters are checked. The rendering tests write the operators into
 * a one-page fixture PDF the size of the line box, shifted so the baseline sits inside the page.
 * They then rasterise it at 72 dpi and count dark pixels. The fixture tests share a font found in
 * SetUp and a temporary folder that holds the generated PDFs.
 */
#include "finishing/glyphoutlines.h"
#include "support/pdftools.h"

#include <gtest/gtest.h>


#include <QFile>
#include <QTemporaryDir>

namespace {

// Eight ideographs with one space between them, nine characters in all; the tests rely on this for
// the 8-to-9-em width range, the eight fills and the nine advances widened by emboldening.
const QString kChinese = QStringLiteral("内部资料 仅供参考");

QString cjkFont()
{
    const auto font = GlyphOutlines::findCjkFont();
    // An empty string stands for no font, so SetUp can turn a missing font into one clear
    // assertion.
    return font.value_or(QString());
}

// A page of `width` x `height` points that fills `operators` in black,
// shifted by (dx, dy).
QString writeOperatorsPdf(const QString &path, const QByteArray &operators, double width,
                          double height, double dx, double dy)
{
    FixturePage page;
    page.mediaBox = QRectF(0, 0, width, height);
    // Sets the fill colour to black and prepends a translation matrix, so every path operator is
    // drawn offset by (dx, dy) points on the page.
    page.content = "0 g 1 0 0 1 " + GlyphOutlines::pdfNumber(dx) + ' ' + GlyphOutlines::pdfNumber(dy) +
                   " cm\n" + operators;
    return makeFixturePdf(path, {page});
}

// Fraction of dark pixels in the image.
double inkFraction(const QImage &image)
{
    // Pixels with gray below 128 count as ink; qint64 keeps the count and the pixel total from
    // overflowing on large images.
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // The divisor is at least 1, so an empty image yields 0 instead of a division by zero.
    return double(dark) / double(qMax<qint64>(1, qint64(image.width()) * image.height()));
}

// Renders `text` alone on a page exactly as large as its line box (72 dpi).
QImage renderLine(const QTemporaryDir &dir, const QString &name, const GlyphLine &line)
{
    const QString path = dir.filePath(name + QStringLiteral(".pdf"));
    // The descender is negative (the measuring test requires it), so dy = -descender is positive
    // and lifts the parts below the baseline into the page; e.g. a descender of -10 moves the
    // baseline up 10 points.
    writeOperatorsPdf(path, line.operators, line.width, line.height(), 0, -line.descender);
    // Page 1 at 72 dpi, so one pixel is one point and the image has the same size as the line box.
    return renderPage(path, 1, 72);
}

class GlyphOutlinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_font = cjkFont();
        // An ASSERT in SetUp stops each fixture test at once when no CJK font is found, instead of
        // letting it fail later on empty outlines.
        ASSERT_FALSE(m_font.isEmpty()) << "no CJK font installed (fonts-wqy-microhei)";
    }
    QString m_font;
    QTemporaryDir m_dir;
};

} // namespace

TEST(GlyphOutlinesFont, findsTheInstalledMicroHeiFirst)
{
    const auto font = GlyphOutlines::findCjkFont();
    ASSERT_TRUE(font.has_value());
    // The first candidate path must win, so the order of candidateFontPaths decides which font is
    // used when several are installed.
    EXPECT_EQ(*font, GlyphOutlines::candidateFontPaths().first());
    EXPECT_TRUE(QFile::exists(*font));
}

TEST(GlyphOutlinesFont, unreadableFontGivesNothing)
{
    QTemporaryDir dir;
    const QString notAFont = dir.filePath(QStringLiteral("font.ttc"));
    QFile file(notAFont);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font at all");
    file.close();
    // A file that exists but is not a font, and a path that does not exist, must both give nullopt
    // rather than an empty line.
    EXPECT_FALSE(GlyphOutlines::layoutLine(kChinese, notAFont, 48).has_value());
    EXPECT_FALSE(GlyphOutlines::layoutLine(kChinese, dir.filePath(QStringLiteral("none.ttf")), 48)
                     .has_value());
}

TEST(GlyphOutlinesNumber, formatsCompactly)
{
    // Numbers round to three decimals and drop trailing zeros and a bare decimal point: 1/3 gives
    // 0.333, 2.0006 gives 2.001, -0.0001 rounds to zero and prints without a minus sign, and 1e7
    // prints in full rather than as an exponent.
    const struct {
        double value;
        const char *text;
    } cases[] = {{0, "0"},        {12.5, "12.5"},  {-3, "-3"},     {1.0 / 3.0, "0.333"},
                 {-0.0001, "0"},  {2.0006, "2.001"}, {595.276, "595.276"}, {1e7, "10000000"}};
    for (const auto &c : cases)
        EXPECT_EQ(GlyphOutlines::pdfNumber(c.value), QByteArray(c.text)) << c.value;
}

TEST_F(GlyphOutlinesTest, measuresAChineseLineAt48Points)
{
    const auto line = GlyphOutlines::layoutLine(kChinese, m_font, 48);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->glyphCount, 8); // the space has no outline
    EXPECT_EQ(line->missingGlyphs, 0);
    // Eight full-width ideographs and a space: between 8 and 9 ems.
    EXPECT_GT(line->width, 8 * 48 - 1);
    EXPECT_LT(line->width, 9 * 48 + 1);
    // Ascender positive and descender negative mean the line box straddles the baseline; at 48
    // points the total height must fall between 45 and 80.
    EXPECT_GT(line->ascender, 30);
    EXPECT_LT(line->descender, 0);
    EXPECT_GT(line->height(), 45);
    EXPECT_LT(line->height(), 80);
    // Only path construction and fill operators.
    for (const QByteArray &token : line->operators.simplified().split(' ')) {
        bool isNumber = false;
        token.toDouble(&isNumber);
        EXPECT_TRUE(isNumber || token == "m" || token == "l" || token == "c" || token == "h" ||
                    token == "f" || token == "f*")
            << token.constData();
    }
    // One fill per outlined glyph, whichever fill rule it uses, each ending a line.
    EXPECT_EQ(line->operators.count("f\n") + line->operators.count("f*\n"), 8);
}

TEST_F(GlyphOutlinesTest, sizeScalesTheLineLinearly)
{
    const auto small = GlyphOutlines::layoutLine(kChinese, m_font, 24);
    const auto large = GlyphOutlines::layoutLine(kChinese, m_font, 48);
    ASSERT_TRUE(small && large);
    // Doubling the size from 24 to 48 points must double both width and height to within 0.01.
    EXPECT_NEAR(large->width, 2 * small->width, 0.01);
    EXPECT_NEAR(large->height(), 2 * small->height(), 0.01);
}

TEST_F(GlyphOutlinesTest, differentCharactersHaveDifferentOutlinesAndEqualOnesTheSame)
{
    const auto nei = GlyphOutlines::layoutLine(QStringLiteral("内"), m_font, 48);
    const auto bu = GlyphOutlines::layoutLine(QStringLiteral("部"), m_font, 48);
    const auto neiAgain = GlyphOutlines::layoutLine(QStringLiteral("内"), m_font, 48);
    ASSERT_TRUE(nei && bu && neiAgain);
    // Different characters must give different operators, and laying out the same character twice
    // must give identical bytes.
    EXPECT_NE(nei->operators, bu->operators);
    EXPECT_EQ(nei->operators, neiAgain->operators);

    const QImage a = renderLine(m_dir, QStringLiteral("nei"), *nei);
    const QImage b = renderLine(m_dir, QStringLiteral("bu"), *bu);
    ASSERT_FALSE(a.isNull());
    // Both single-character lines must render to pages of equal size so that the pixels can be
    // compared one to one.
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128) ? 1 : 0;
    // More than one pixel in twenty must differ in ink, so the outlines differ visibly and not
    // only in the digits of their coordinates.
    EXPECT_GT(differing, a.width() * a.height() / 20);
}

// Real glyphs fill a plausible share of their line box; an empty box
// (a .notdef frame) or a filled rectangle would not.
TEST_F(GlyphOutlinesTest, renderedLineHasGlyphLikeInk)
{
    const auto line = GlyphOutlines::layoutLine(kChinese, m_font, 48);
    ASSERT_TRUE(line.has_value());
    const QImage image = renderLine(m_dir, QStringLiteral("line"), *line);
    ASSERT_FALSE(image.isNull());
    const double ink = inkFraction(image);
    // Between 12% and 60% of the page must be ink.
    EXPECT_GT(ink, 0.12);
    EXPECT_LT(ink, 0.6);
    // Ink is spread over the whole line, not only its start.
    const int third = image.width() / 3;
    // Each third of the width needs more than 8% ink; when the width is not divisible by three,
    // the last one or two columns are left out.
    for (int part = 0; part < 3; ++part)
        EXPECT_GT(inkFraction(image.copy(part * third, 0, third, image.height())), 0.08) << part;
}

TEST_F(GlyphOutlinesTest, emboldeningThickensStrokesAndWidensTheLine)
{
    const auto regular = GlyphOutlines::layoutLine(kChinese, m_font, 48);
    const auto bold = GlyphOutlines::layoutLine(kChinese, m_font, 48, 2.0);
    ASSERT_TRUE(regular && bold);
    EXPECT_NEAR(bold->width, regular->width + 9 * 2.0, 0.1); // every advance, space included
    EXPECT_NE(bold->operators, regular->operators);

    // Same page size for both so the ink fractions compare directly.
    const QString regularPdf = m_dir.filePath(QStringLiteral("regular.pdf"));
    const QString boldPdf = m_dir.filePath(QStringLiteral("bold.pdf"));
    // Both pages take the bold line's box, so the regular line fits inside it and only the amount
    // of ink differs between the two renders.
    writeOperatorsPdf(regularPdf, regular->operators, bold->width, bold->height(), 0, -bold->descender);
    writeOperatorsPdf(boldPdf, bold->operators, bold->width, bold->height(), 0, -bold->descender);
    const double regularInk = inkFraction(renderPage(regularPdf, 1, 72));
    const double boldInk = inkFraction(renderPage(boldPdf, 1, 72));
    // Bold needs at least 25% more ink than regular; e.g. a regular fraction of 0.2 requires bold
    // above 0.25.
    EXPECT_GT(boldInk, regularInk * 1.25);
}

TEST_F(GlyphOutlinesTest, charactersMissingFromTheFontAreCounted)
{
    // U+E000 is in the private use area: no CJK font maps it.
    const auto line = GlyphOutlines::layoutLine(QString(QChar(0xE000)) + QStringLiteral("内"), m_font, 48);
    ASSERT_TRUE(line.has_value());
    // The private-use character counts as one missing glyph, yet the line is still laid out.
    EXPECT_EQ(line->missingGlyphs, 1);
}

TEST_F(GlyphOutlinesTest, controlCharactersCountAsSpaces)
{
    const auto spaced = GlyphOutlines::layoutLine(QStringLiteral("内 部"), m_font, 48);
    const auto broken = GlyphOutlines::layoutLine(QStringLiteral("内\n部"), m_font, 48);
    ASSERT_TRUE(spaced && broken);
    // A newline must produce exactly the operators and width of a space and count as no missing
    // glyph.
    EXPECT_EQ(broken->operators, spaced->operators);
    EXPECT_DOUBLE_EQ(broken->width, spaced->width);
    EXPECT_EQ(broken->missingGlyphs, 0);
}

TEST_F(GlyphOutlinesTest, emptyTextIsAnEmptyLine)
{
    const auto line = GlyphOutlines::layoutLine(QString(), m_font, 48);
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(line->operators.isEmpty());
    // Empty text gives no operators and zero width but keeps a positive line height.
    EXPECT_EQ(line->width, 0);
    EXPECT_GT(line->height(), 0);
}
