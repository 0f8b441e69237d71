/*
 * Checks for a newer release. checkForUpdate posts to the site's update file. handleReply
 * separates failures from answers, and evaluate reads the version and memo out of the text and
 * offers to open the installer. Only one request runs at a time: m_reply is non-null only while a
 * request is pending. Each call of checkForUpdate made while no request is pending ends in one
 * checkFinished, either at once or from handleReply.
 */
#include "ui/main/updatecheck.h"

#include "platform/messagebox.h"
#include "ui/main/makersite.h"
#include "ui/widgets/consoleline.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>


namespace {

void showAlert(const QString &message) { MessageBoxes::show(message, QString(), {QStringLiteral("确定")}); }

} // namespace

// First looks for a line that begins with key and returns the rest, trimmed. Otherwise it finds
// key anywhere and takes the text up to the next '#', newline or end. For example, "x
// ver_maccode=2.1 # note" gives "2.1". A missing key gives "未知", not an empty string.
QString extractValue(const QString &text, const QString &key)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return QStringLiteral("未知");
    const qsizetype start = at + key.size();
    qsizetype end = text.indexOf(QLatin1Char('#'), start);
    if (end < 0)
        end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    return text.mid(start, end - start).trimmed();
}

QString currentAppVersion()
{
    const QString version = QStringLiteral(TESSARO_VERSION);
    // When the build macro is empty, the fixed version "2.01" is used.
    return version.isEmpty() ? QStringLiteral("2.01") : version;
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }), m_currentVersion(currentAppVersion())
{
}

void UpdateChecker::checkForUpdate()
{
    // A call made while a request is pending does nothing and emits nothing.
    if (m_reply)
        return;
    if (!MakerSite::isConfigured()) {
        MessageBoxes::show(QStringLiteral("软件升级"), MakerSite::notConfiguredMessage(), {QStringLiteral("确定")});
        emit checkFinished();
        return;
    }
    emit toastShown(QStringLiteral("检查软件升级..."));
    const QUrl url = MakerSite::updateFile();
    if (!url.isValid()) {
        emit toastHidden();
        showAlert(QStringLiteral("检查版本失败"));
        emit checkFinished();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMilliseconds);
    // The reply stays in m_reply until handleReply runs on its finished signal. The transfer
    // timeout ends a stalled request with an error.
    m_reply = m_network->post(request, QByteArray());
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::handleReply);
}

void UpdateChecker::handleReply()
{
    // m_reply is cleared first, so a new check may start. deleteLater keeps the reply readable
    // until this function returns.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    emit toastHidden();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports an HTTP error status as an error too; only a failure to
    // get any answer (no connection, time-out) is the loader's error.
    if (reply->error() != QNetworkReply::NoError && !status.isValid()) {
        ConsoleLine::print(QStringLiteral("检查版本错误: ") + reply->errorString());
        showAlert(QStringLiteral("检查版本时出错"));
    } else {
        const QByteArray body = reply->readAll();
        // Any status other than 200, or an empty body, is reported as a failed check.
        if (status.toInt() != 200 || body.isEmpty())
            showAlert(QStringLiteral("检查版本失败"));
        else
            evaluate(body);
    }
    emit checkFinished();
}

void UpdateChecker::evaluate(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    // A body that is not valid UTF-8 ends the check with no message; handleReply still emits
    // checkFinished.
    if (decoder.hasError())
        return;
    ConsoleLine::print(QStringLiteral("=== 版本检查调试 ==="));
    ConsoleLine::print(QStringLiteral("响应内容:\n") + text);
    const QString latest = extractValue(text, QStringLiteral("ver_maccode="));
    const QString memo = extractValue(text, QStringLiteral("ver_macmemo="));
    ConsoleLine::print(QStringLiteral("提取的 latestVersion: [") + latest + QLatin1Char(']'));
    ConsoleLine::print(QStringLiteral("提取的 versionMemo: [") + memo + QLatin1Char(']'));
    ConsoleLine::print(QStringLiteral("当前版本: [") + m_currentVersion + QLatin1Char(']'));

    if (latest.isEmpty()) {
        showAlert(QStringLiteral("无法获取版本信息"));
        return;
    }
    // Versions are compared for equality only. Any latest that differs from the current one leads
    // to the download offer.
    if (latest == m_currentVersion) {
        MessageBoxes::show(QStringLiteral("软件升级"), QStringLiteral("没有发现新版本！当前版本已是最新！"),
                           {QStringLiteral("确定")});
        return;
    }
    // The memo is appended after a blank line beneath the question.
    const QString question = QStringLiteral("发现新版本[%1]，你当前版本为[%2]！要下载新版吗？\n\n").arg(latest, m_currentVersion) + memo;
    const QUrl installer = MakerSite::installer();
    MessageBoxes::show(QStringLiteral("发现新版本"), question, {QStringLiteral("确定"), QStringLiteral("取消")},
                       [this, installer](int button) {
                           // Button 0 is "确定". The installer URL was captured when the question
                           // was built, and it is opened through m_openUrl, which by default calls
                           // QDesktopServices.
                           if (button == 0)
                               m_openUrl(installer);
                       });
}
