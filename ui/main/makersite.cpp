/*
 * Builds the maker site's URLs from one stored setting. Each one is an invalid URL unless the
 * setting is an http or https address with a host.
 */
#include "ui/main/makersite.h"

#include "platform/settings.h"

namespace MakerSite {

QString address()
{
    QString site = Settings::stringValue(kSettingKey).trimmed();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

bool isConfigured()
{
    const QUrl url(address());
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

static QUrl below(const QString &path)
{
    // Each call reads the setting again through isConfigured and address(), so a changed setting
    // takes effect at once.
    return isConfigured() ? QUrl(address() + path) : QUrl();
}

QUrl homePage() { return isConfigured() ? QUrl(address() + QLatin1Char('/')) : QUrl(); }
QUrl helpPage() { return below(QStringLiteral("/article/74443055375855165444")); }
QUrl updateFile() { return below(QStringLiteral("/update/update.txt")); }
QUrl installer() { return below(QStringLiteral("/files/raziru.dmg")); }

QString notConfiguredMessage()
{
    return QStringLiteral("未设置官方网站地址，无法访问官方网站或检查软件升级。");
}

} // namespace MakerSite
