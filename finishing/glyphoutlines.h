#pragma once

// One line of text turned into PDF path operators with FreeType, so a page
// can show it with real glyphs without embedding any font: every glyph is
// drawn as a filled outline.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// A laid-out line of text.
//
// Coordinates are points in "line space": origin at the left end of the
// baseline, x to the right, y up. The operators only construct and fill
// paths ("m l c h" then "f" or "f*"); they set no colour or graphics state,
// so the caller chooses both.
struct GlyphLine {
    QByteArray operators;
    double width = 0;     // sum of the advances (kerning and emboldening included)
    double ascender = 0;  // above the baseline, > 0
    double descender = 0; // below the baseline, <= 0
    int glyphCount = 0;   // glyphs drawn (spaces excluded)
    int missingGlyphs = 0; // characters the font has no glyph for (drawn as its .notdef)

    double height() const { return ascender - descender; }
};

namespace GlyphOutlines {

// The font files tried, in order, for CJK text: WenQuanYi Micro Hei first
// (fonts-wqy-microhei), then other common CJK fonts of Debian.
QStringList candidateFontPaths();

// The first candidate that exists, or nothing.
std::optional<QString> findCjkFont();

// Tests only: replaces the candidate list (nothing restores the built-in one).
void overrideCandidateFontPaths(const std::optional<QStringList> &paths);

// Lays out `text` as one line at `fontSize` points with `fontPath` (face 0
// of a collection), using the font's advances and its kerning when it has
// any. `emboldenPoints` > 0 thickens every outline by that many points in
// total (half on each side) and widens each advance by the same amount, for
// a bold look from a regular face. Control characters count as spaces.
// Returns nothing when the font cannot be loaded. Any thread; no state kept.
std::optional<GlyphLine> layoutLine(const QString &text, const QString &fontPath, double fontSize,
                                    double emboldenPoints = 0);

// A number as PDF content wants it: at most three decimals, no exponent,
// no trailing zeros ("12.5", "-3", "0.333").
QByteArray pdfNumber(double value);

} // namespace GlyphOutlines
