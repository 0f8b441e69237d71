// The update check against a small HTTP server on loopback, and the
// reading of the update file.
#include "platform/settings.h"
#include "support/recordingpresenter.h"
#include "support/widgetdriver.h"
#include "ui/main/makersite.h"
#include "ui/main/updatecheck.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers every request with one canned response (or never, when silent)
// and remembers the request lines it saw.
class UpdateServer : public QObject {
public:
    // listen() with no port gets a free loopback port, which address() reads back from
    // serverPort().
    UpdateServer(int status, QByteArray body, bool silent = false)
        : m_status(status), m_body(std::move(body)), m_silent(silent)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Several connections may queue before one signal arrives, so the loop drains them
            // all.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList requestLines;

private:
    // Bytes are gathered until the blank line that ends the headers. Only then is the first
    // request line recorded and an answer sent. A POST body that arrives later is never parsed.
    void answer(QTcpSocket *socket)
    {
        m_pending += socket->readAll();
        if (!m_pending.contains("\r\n\r\n"))
            return;
        requestLines << QString::fromLatin1(m_pending.left(m_pending.indexOf("\r\n")));
        m_pending.clear();
        if (m_silent)
            return;
        // Any status other than 200 is sent with the reason "Not Found".
        const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
        // Content-Length together with Connection: close tells the client where the body ends.
        // disconnectFromHost lets the written data go out before the socket closes.
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " " + reason +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    bool m_silent;
    QByteArray m_pending;
};

class UpdateCheck : public ::testing::Test {
protected:
    // Removing the site setting keeps one test's server address from leaking into the next test.
    void TearDown() override { Settings::remove(MakerSite::kSettingKey); }

    // Runs one check against `server` and waits for its end.
    void check(UpdateServer &server, int timeoutMs = 10000)
    {
        // With the trailing slash, the checker posts to /update/update.txt and builds the
        // installer link /files/raziru.dmg on the same base.
        Settings::setValue(MakerSite::kSettingKey, server.address() + "/");
        m_checker.setCurrentVersion(QStringLiteral("2.01"));
        // The opener records the URL instead of launching anything. Returning true reports the
        // open as successful.
        m_checker.setUrlOpener([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        // The spies must exist before checkForUpdate, because the toast is counted right after the
        // call. It is therefore emitted synchronously.
        QSignalSpy shown(&m_checker, &UpdateChecker::toastShown);
        QSignalSpy hidden(&m_checker, &UpdateChecker::toastHidden);
        QSignalSpy finished(&m_checker, &UpdateChecker::checkFinished);
        m_checker.checkForUpdate();
        ASSERT_EQ(shown.count(), 1);
        EXPECT_EQ(shown[0][0].toString(), QStringLiteral("检查软件升级..."));
        // wait() spins the event loop, which lets the server answer on this same thread.
        ASSERT_TRUE(finished.wait(timeoutMs));
        EXPECT_EQ(hidden.count(), 1);
        ASSERT_EQ(server.requestLines.size(), 1);
        EXPECT_EQ(server.requestLines[0], QStringLiteral("POST /update/update.txt HTTP/1.1"));
    }

    UpdateChecker m_checker;
    QList<QUrl> m_opened;
    // The guard replaces the message-box presenter for the fixture's lifetime, so each box is
    // recorded and answered rather than shown.
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

struct Outcome {
    const char *name;
    int status;
    const char *body;
    const char *title; // of the one box shown
    const char *text;
};
// Without this overload, gtest would print the struct's raw bytes in failure messages.
void PrintTo(const Outcome &o, std::ostream *out) { *out << o.name; }

class UpdateCheckOutcome : public UpdateCheck, public ::testing::WithParamInterface<Outcome> {};

TEST_P(UpdateCheckOutcome, showsTheBoxForTheAnswer)
{
    UpdateServer server(GetParam().status, QByteArray(GetParam().body));
    check(server);
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(m_boxes->boxes()[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_TRUE(m_opened.isEmpty());
}

// "sameVersion" pads 2.01 with spaces, so its value must be trimmed before it is compared with the
// current 2.01. A 404 and an empty 200 body share one title, while a present but empty version
// gets its own. Each case is named by its `name` field.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckOutcome,
    ::testing::Values(
        Outcome{"sameVersion", 200, "ver_maccode= 2.01  \nver_macmemo=nothing\n", "软件升级",
                "没有发现新版本！当前版本已是最新！"},
        Outcome{"notFound", 404, "no such file", "检查版本失败", ""},
        Outcome{"emptyBody", 200, "", "检查版本失败", ""},
        Outcome{"emptyVersion", 200, "ver_maccode=\nver_macmemo=x\n", "无法获取版本信息", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The same server answers both runs: first "取消", then "确定". Clearing requestLines keeps check()'s
// one-request assertion true on the second run.
TEST_F(UpdateCheck, newVersionOffersTheInstallerWithTheNote)
{
    UpdateServer server(200, "ver_maccode=2.02\nver_macmemo=修复了若干问题\n");
    for (const QString answer : {QStringLiteral("取消"), QStringLiteral("确定")}) {
        m_boxes->clear();
        m_boxes->answerWith(answer);
        server.requestLines.clear();
        check(server);
        ASSERT_EQ(m_boxes->boxes().size(), 1);
        EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("发现新版本"));
        EXPECT_EQ(m_boxes->boxes()[0].text,
                  QStringLiteral("发现新版本[2.02]，你当前版本为[2.01]！要下载新版吗？\n\n修复了若干问题"));
        // The buttons are listed with "确定" first, even though "取消" is the first answer given.
        EXPECT_EQ(m_boxes->boxes()[0].buttons, QStringList({"确定", "取消"}));
    }
    // Only the "确定" answer opened the installer.
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0].toString(), server.address() + "/files/raziru.dmg");
}

TEST_F(UpdateCheck, noAnswerWithinFiveSecondsIsAnError)
{
    UpdateServer server(200, "", /*silent=*/true);
    QElapsedTimer timer;
    timer.start();
    // The silent server never replies. Elapsed time between 4.5 and 9 seconds pins the checker's
    // own timeout near five seconds, below the 15-second wait.
    check(server, 15000);
    EXPECT_GE(timer.elapsed(), 4500);
    EXPECT_LT(timer.elapsed(), 9000);
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("检查版本时出错"));
}

// With no site configured, the checker shows no toast, stays idle and shows only the
// not-configured box.
TEST_F(UpdateCheck, withoutASiteNothingIsSent)
{
    Settings::remove(MakerSite::kSettingKey);
    QSignalSpy shown(&m_checker, &UpdateChecker::toastShown);
    m_checker.checkForUpdate();
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(m_checker.isChecking());
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].text, MakerSite::notConfiguredMessage());
}

struct Extraction {
    const char *text;
    const char *key;
    const char *value;
};
void PrintTo(const Extraction &e, std::ostream *out) { *out << e.text; }

class ExtractValue : public ::testing::TestWithParam<Extraction> {};

TEST_P(ExtractValue, readsTheKeysValue)
{
    EXPECT_EQ(extractValue(QString::fromUtf8(GetParam().text), QString::fromUtf8(GetParam().key)),
              QString::fromUtf8(GetParam().value));
}

// Trailing spaces are trimmed: "2.02   " gives "2.02", and "2.03 # beta" inside a line gives
// "2.03". A missing key yields "未知", while a present but empty one yields an empty string.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExtractValue,
    ::testing::Values(Extraction{"ver_maccode=2.02\n", "ver_maccode=", "2.02"},
                      Extraction{"ver_maccode= 2.02   \n", "ver_maccode=", "2.02"},
                      // At a line's start the whole rest is the value, "#" included.
                      Extraction{"ver_maccode=2.02 # beta\n", "ver_maccode=", "2.02 # beta"},
                      // Inside a line the value ends at "#", else at the line's end.
                      Extraction{"x ver_maccode=2.03 # beta\n", "ver_maccode=", "2.03"},
                      Extraction{"x ver_maccode=2.04\nnext", "ver_maccode=", "2.04"},
                      Extraction{"x ver_maccode=2.05", "ver_maccode=", "2.05"},
                      Extraction{"ver_macmemo=note\n", "ver_maccode=", "未知"},
                      Extraction{"ver_maccode=\n", "ver_maccode=", ""}));

} // namespace
