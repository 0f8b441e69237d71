#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Icons of the main window by symbol name ("doc.fill", "seal.fill",
// "star.fill", "ellipsis.circle", "plus", "trash", "square.and.arrow.down",
// menu symbols ...): the desktop theme's icon when it has one, else a
// drawn one in `colour`, so every button shows an icon on any desktop.
namespace Symbols {

QIcon icon(const QString &name, const QColor &colour = QColor(60, 60, 67));

} // namespace Symbols
