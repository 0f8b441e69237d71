// FreeType glyph outlines as PDF path operators.
#include "finishing/glyphoutlines.h"

#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <cmath>
#include <mutex>

namespace {

// Owns a FreeType library and one face; both are released on scope exit.
class FontFace {
public:
    // On any FreeType failure the pointer stays null, so face() returns null and layoutLine gives
    // up.
    explicit FontFace(const QString &path)
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        const QByteArray file = QFile::encodeName(path);
        if (FT_New_Face(m_library, file.constData(), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~FontFace()
    {
        // The face is released before the library that created it.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    FT_Face face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Writes one glyph's contours: font units shifted by `offsetX`, times `scale`.
struct PathWriter {
    // The buffer operators are appended to, which is a GlyphLine's operators.
    QByteArray *out = nullptr;
    double scale = 1;
    double offsetX = 0;
    // Set by moveTo, so the next move or the end of the glyph closes the contour with "h".
    bool contourOpen = false;
    // Last end point, needed by conicTo as the start of its segment.
    FT_Vector current{0, 0};

    // Writes "x y " in PDF units; x 500 with offsetX 100 and scale 0.012 gives 7.2.
    void point(double x, double y)
    {
        *out += GlyphOutlines::pdfNumber((x + offsetX) * scale);
        *out += ' ';
        *out += GlyphOutlines::pdfNumber(y * scale);
        *out += ' ';
    }
    void closeContour()
    {
        if (contourOpen)
            *out += "h\n";
        contourOpen = false;
    }
};

// Each callback returns 0, so FT_Outline_Decompose keeps going.
int moveTo(const FT_Vector *to, void *user)
{
    auto *w = static_cast<PathWriter *>(user);
    w->closeContour();
    w->point(to->x, to->y);
    *w->out += "m\n";
    w->contourOpen = true;
    w->current = *to;
    return 0;
}

int lineTo(const FT_Vector *to, void *user)
{
    auto *w = static_cast<PathWriter *>(user);
    w->point(to->x, to->y);
    *w->out += "l\n";
    w->current = *to;
    return 0;
}

// A quadratic segment raised to the cubic that traces the same curve.
int conicTo(const FT_Vector *control, const FT_Vector *to, void *user)
{
    auto *w = static_cast<PathWriter *>(user);
    const double x0 = w->current.x, y0 = w->current.y;
    const double cx = control->x, cy = control->y;
    // Both control points lie two thirds of the way toward the quadratic control: from (0,0) with
    // control (3,3) to (6,0) this gives (2,2), (4,2), (6,0).
    w->point(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0));
    w->point(to->x + 2.0 / 3.0 * (cx - to->x), to->y + 2.0 / 3.0 * (cy - to->y));
    w->point(to->x, to->y);
    *w->out += "c\n";
    w->current = *to;
    return 0;
}

int cubicTo(const FT_Vector *control1, const FT_Vector *control2, const FT_Vector *to, void *user)
{
    auto *w = static_cast<PathWriter *>(user);
    w->point(control1->x, control1->y);
    w->point(control2->x, control2->y);
    w->point(to->x, to->y);
    *w->out += "c\n";
    w->current = *to;
    return 0;
}

// Guards overriddenPaths, which overrideCandidateFontPaths sets and candidateFontPaths reads.
std::mutex overrideMutex;
std::optional<QStringList> overriddenPaths;

} // namespace

namespace GlyphOutlines {

void overrideCandidateFontPaths(const std::optional<QStringList> &paths)
{
    std::lock_guard lock(overrideMutex);
    // Passing nullopt restores the built-in list.
    overriddenPaths = paths;
}

QStringList candidateFontPaths()
{
    {
        std::lock_guard lock(overrideMutex);
        if (overriddenPaths)
            return *overriddenPaths;
    }
    return {
        QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"),
        QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"),
        QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/arphic/uming.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"),
    };
}

std::optional<QString> findCjkFont()
{
    // The first existing path in list order wins.
    for (const QString &path : candidateFontPaths()) {
        if (QFile::exists(path))
            return path;
    }
    return std::nullopt;
}

std::optional<GlyphLine> layoutLine(const QString &text, const QString &fontPath, double fontSize,
                                    double emboldenPoints)
{
    FontFace font(fontPath);
    FT_Face face = font.face();
    // Scalable outlines and a nonzero units_per_EM are required, the latter being the divisor
    // below.
    if (!face || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return std::nullopt;

    const double scale = fontSize / double(face->units_per_EM);
    // Converted to font units: 0.3 points at size 12 with 1000 units per em gives scale 0.012 and
    // strength 25.
    const FT_Pos strength = emboldenPoints > 0 ? FT_Pos(std::lround(emboldenPoints / scale)) : 0;
    const bool kerning = FT_HAS_KERNING(face);

    GlyphLine line;
    line.ascender = face->ascender * scale;
    line.descender = face->descender * scale;

    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;

    double pen = 0; // font units
    FT_UInt previous = 0;
    for (char32_t codePoint : text.toUcs4()) {
        // Control characters and DEL are laid out as spaces.
        if (codePoint < 0x20 || codePoint == 0x7f)
            codePoint = U' ';
        const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
        // Glyph 0 is counted as missing but still loaded and laid out.
        if (glyph == 0)
            ++line.missingGlyphs;
        // Kerning is in font units and applies only between two found glyphs.
        if (kerning && previous != 0 && glyph != 0) {
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0)
                pen += double(delta.x);
        }
        // A glyph that fails to load adds no advance and breaks the kerning pair.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) {
            previous = 0;
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        double advance = double(slot->advance.x);
        FT_Fixed linear = 0;
        // The linear advance replaces the slot's advance when FreeType supplies one.
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &linear) == 0)
            advance = double(linear);
        // Glyphs without contours, such as a space, only move the pen.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours > 0) {
            FT_Outline *outline = &slot->outline;
            if (strength > 0)
                FT_Outline_Embolden(outline, strength);
            PathWriter writer;
            writer.out = &line.operators;
            writer.scale = scale;
            // Emboldening grows the glyph to the left as well: shift it
            // so its ink starts where the plain glyph's did.
            writer.offsetX = pen + double(strength) / 2.0;
            FT_Outline_Decompose(outline, &funcs, &writer);
            writer.closeContour();
            // Each glyph is filled on its own, with its outline's fill rule.
            line.operators += (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) ? "f*\n" : "f\n";
            ++line.glyphCount;
        }
        // An emboldened glyph is strength units wider, so the pen moves that much further.
        pen += advance + double(strength);
        previous = glyph;
    }
    line.width = pen * scale;
    return line;
}

QByteArray pdfNumber(double value)
{
    // Rounds to three decimals and trims zeros: 1.2 becomes "1.2", 3.0 becomes "3", and -0.0004
    // becomes "0".
    double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded == 0)
        rounded = 0; // no "-0"
    QByteArray text = QByteArray::number(rounded, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

} // namespace GlyphOutlines
