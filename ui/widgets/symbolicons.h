#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// Icons by the symbol names the screens use ("plus", "trash", "xmark.circle.fill",
// "vpn.key", ...). Each symbol has a drawing shipped in the program's
// resources (black ink on a 24 × 24 grid, white where the ink is cut out),
// so every button shows an icon on any desktop and under the offscreen
// platform. Use from the GUI thread.
namespace SymbolIcons {

// Every symbol the program ships a drawing for, sorted.
QStringList symbolNames();

// The freedesktop icon-theme name used for `symbol`, or an empty text when
// no standard name fits (the shipped drawing is then always used).
QString themeName(const QString &symbol);

// The desktop theme's icon for `symbol` when the theme has one, otherwise
// the shipped drawing in the application palette's text colour (disabled
// and selected modes follow the palette too). A null icon for an unknown
// symbol.
QIcon icon(const QString &symbol);

// The shipped drawing in one colour, whatever the theme: for symbols whose
// colour carries meaning (the blue star of a missing seal image, the white
// symbol on a green button, the red cancel mark). Disabled mode draws it
// at 40 % opacity. A null icon for an unknown symbol.
QIcon icon(const QString &symbol, const QColor &color);

} // namespace SymbolIcons
