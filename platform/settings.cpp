/*
 * Reads and writes user settings through a fresh QSettings for each call, all under the same
 * organization and application name. Every write is synced at once and the file's permissions are
 * then narrowed to the owner. The typed readers fall back to the given default, and intValue()
 * does so even when the stored value is not a number.
 */
#include "platform/settings.h"

#include <QFile>
#include <QSettings>

namespace {
// Each call builds its own QSettings, so callers on different threads never share one instance.
QSettings store() { return QSettings(QStringLiteral("Tessaro"), QStringLiteral("Tessaro")); }
} // namespace

namespace Settings {

QVariant value(const QString &key, const QVariant &defaultValue)
{
    return store().value(key, defaultValue);
}

// The file holds the edit password: owner-only, also when QSettings has
// just created it.
static void keepPrivate(const QSettings &s)
{
    QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void setValue(const QString &key, const QVariant &value)
{
    QSettings s = store();
    s.setValue(key, value);
    // Syncing first makes the file exist on disk before its permissions are changed.
    s.sync();
    keepPrivate(s);
}

void remove(const QString &key)
{
    QSettings s = store();
    s.remove(key);
    s.sync();
    keepPrivate(s);
}

int intValue(const QString &key, int defaultValue)
{
    bool ok = false;
    const int v = value(key, defaultValue).toInt(&ok);
    // A stored "abc" gives the default instead of 0.
    return ok ? v : defaultValue;
}

// Uses QVariant's own bool conversion of whatever is stored.
bool boolValue(const QString &key, bool defaultValue) { return value(key, defaultValue).toBool(); }

QString stringValue(const QString &key, const QString &defaultValue)
{
    return value(key, defaultValue).toString();
}

} // namespace Settings
