/*
 * Hands a local path to the desktop as a file URL; files and folders go the same way.
 */
#include "platform/opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace Opener {

bool openFile(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool openFolder(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

} // namespace Opener
