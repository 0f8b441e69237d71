#pragma once

#include <QString>

// Opening files and folders with the desktop's default application
// (QDesktopServices). Returns false when the desktop could not open it.
// Call from the GUI thread when a GUI application object exists.
namespace Opener {

bool openFile(const QString &path);
bool openFolder(const QString &path);

} // namespace Opener
