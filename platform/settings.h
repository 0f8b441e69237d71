#pragma once

#include <QString>
#include <QVariant>

// The user defaults: ~/.config/Tessaro/Tessaro.conf (organization and
// application "Tessaro"). Keys are the ones the application documents
// ("watermarkType", "password", ...). Safe to call from any thread.
namespace Settings {

QVariant value(const QString &key, const QVariant &defaultValue = {});
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);

int intValue(const QString &key, int defaultValue = 0);
bool boolValue(const QString &key, bool defaultValue = false);
QString stringValue(const QString &key, const QString &defaultValue = {});

} // namespace Settings
