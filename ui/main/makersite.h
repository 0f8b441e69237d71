#pragma once

#include <QString>
#include <QUrl>

// The maker's web site: help page, home page, update file and installer all
// live below one address, the setting "makerSite" (for example
// "https://example.com"). Its default is empty: no address is built in, and
// while it is empty the program sends nothing anywhere (the help page
// shipped with the program is shown instead, the home page and the update
// check say that no site is configured).
namespace MakerSite {

inline const QString kSettingKey = QStringLiteral("makerSite");

// The configured address without a trailing slash, or empty.
QString address();
bool isConfigured();

// Pages below the address; invalid URLs while none is configured.
QUrl homePage();
QUrl helpPage();    // "/article/74443055375855165444"
QUrl updateFile();  // "/update/update.txt"
QUrl installer();   // "/files/raziru.dmg"

// The text shown when a command needs the site and none is configured.
QString notConfiguredMessage();

} // namespace MakerSite
