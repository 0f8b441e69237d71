#pragma once

#include <QIcon>
#include <QString>

// Icons of the viewer by symbol name ("xmark", "seal.fill", "location",
// "star.fill", "chevron.right", "xmark.circle", "square.and.arrow.down",
// "rectangle.split.3x1", "zoom.in", "zoom.out", "arrow.left.and.right"):
// the desktop theme's icon when it has one, else the widget style's
// standard icon, so every button shows one under any platform.
QIcon viewerIcon(const QString &symbolName);
