/*
 * Thin wrappers over Qt's standard locations that pass each path through QDir::cleanPath, which
 * removes doubled and trailing slashes; writableLocation gives an empty string when the location
 * cannot be determined.
 */
#include "platform/folders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString clean(const QString &path) { return QDir::cleanPath(path); }
} // namespace

namespace Folders {

QString applicationSupport()
{
    return clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString documents()
{
    return clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString desktop()
{
    return clean(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString home() { return clean(QDir::homePath()); }

QString cache()
{
    // The application's own subfolder is appended, so its cache stays apart from other programs'
    // files.
    return clean(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)) +
           QStringLiteral("/Tessaro");
}

QString temporary() { return clean(QDir::tempPath()); }

} // namespace Folders
