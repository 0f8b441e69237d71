#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The value of `key` (for example "ver_maccode=") in the update file's text:
// the rest of the first line that begins with the key, trimmed; otherwise,
// when the key stands inside a line, the text after it up to the next "#"
// (or newline, or the end), trimmed; "未知" when the key is absent.
QString extractValue(const QString &text, const QString &key);

// The running version ("2.01" when the build carries none).
QString currentAppVersion();

// The "软件升级" command: POSTs to the maker's update file (5 s time-out),
// compares "ver_maccode=" with the running version and offers the
// installer. Shows its progress through toast signals and its results as
// message boxes (MessageBoxes). GUI thread only.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit UpdateChecker(QObject *parent = nullptr);

    // Starts a check and returns at once. With no site configured it shows
    // the "not configured" box and sends nothing.
    void checkForUpdate();
    bool isChecking() const { return m_reply != nullptr; }

    // How the installer's address is opened (the desktop's browser by default).
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }
    // The running version compared with the server's (currentAppVersion() by default).
    void setCurrentVersion(const QString &version) { m_currentVersion = version; }

    static constexpr int kTimeoutMilliseconds = 5000;

signals:
    void toastShown(const QString &message);
    void toastHidden();
    // The check has ended, whatever its outcome (after its box was answered).
    void checkFinished();

private:
    void handleReply();
    void evaluate(const QByteArray &body);

    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    std::function<bool(const QUrl &)> m_openUrl;
    QString m_currentVersion;
};
