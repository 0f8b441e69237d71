// The run log: elapsed-time text, one file per pass named for the second it
// started, lines of the shape "[date time] message".
#include "engine/sealgenerator.h"
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <limits>
#include <vector>

namespace {

// The table pins the formatting rules: below a minute there is no minute field, below a second
// only milliseconds print, and once minutes appear the seconds and milliseconds print even when
// zero. 59.9996 stays at 59 s 999 ms rather than rounding up to a whole minute, and 0.0005 gives 0
// ms, so fractions of a millisecond are dropped. There is no hour field: 7325.25 s is 122 min
// (7325 / 60) with 5 s and 250 ms left.
TEST(GenerationLog, FormatTimeIntervalTable)
{
    const std::vector<std::pair<double, QString>> cases = {
        {59.9996, QStringLiteral("59秒999毫秒")},
        {60.0, QStringLiteral("1分0秒0毫秒")},
        {0.0, QStringLiteral("0毫秒")},
        {125.3, QStringLiteral("2分5秒300毫秒")},
        {12.04, QStringLiteral("12秒40毫秒")},
        {0.85, QStringLiteral("850毫秒")},
        {1.001, QStringLiteral("1秒1毫秒")},
        {0.0005, QStringLiteral("0毫秒")},
        {3599.999, QStringLiteral("59分59秒999毫秒")},
        {3600.0, QStringLiteral("60分0秒0毫秒")},
        {7325.25, QStringLiteral("122分5秒250毫秒")},
        // outside the clock's range
        {-1.5, QStringLiteral("0毫秒")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("0毫秒")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("0毫秒")},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(SealGenerator::formatTimeInterval(seconds), text) << seconds;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, so the contains checks below fail
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Polls every 20 ms until the wall-clock second changes, so it returns within about 20 ms of the
// next second starting and waits a little over one second at most.
void waitForNextSecond()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == now)
        QThread::msleep(20);
}

TEST(GenerationLog, EachPassWritesItsOwnFile)
{
    const QString folder = Folders::desktop() + QStringLiteral("/Tessaro盖章文件");
    // The name must be seal_log_ followed by eight digits, an underscore and six digits, taken
    // from the second the pass started.
    const QRegularExpression name(QStringLiteral("^seal_log_\\d{8}_\\d{6}\\.log$"));

    SealGenerator::startNewLogFile();
    const QString first = *SealGenerator::currentLogFile();
    SealGenerator::log(QStringLiteral("pass one starts"));
    // Crossing into the next second does two things: the following log line falls in a later
    // second than the file's name, and the second startNewLogFile below starts in a different
    // second from the first, which is what lets the two names differ.
    waitForNextSecond();
    // A pass that runs into the next second keeps its file.
    SealGenerator::log(QStringLiteral("pass one goes on"));
    EXPECT_EQ(*SealGenerator::currentLogFile(), first);

    SealGenerator::startNewLogFile();
    const QString second = *SealGenerator::currentLogFile();
    SealGenerator::log(QStringLiteral("pass two"));

    EXPECT_NE(first, second);
    for (const QString &path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
    }
    const QString one = readFile(first);
    const QString two = readFile(second);
    EXPECT_TRUE(one.contains(QStringLiteral("] pass one starts\n")));
    EXPECT_TRUE(one.contains(QStringLiteral("] pass one goes on\n")));
    // Neither file holds the other pass's lines, so each log call goes only to the file that is
    // current at the time.
    EXPECT_FALSE(one.contains(QStringLiteral("pass two")));
    EXPECT_TRUE(two.contains(QStringLiteral("] pass two\n")));
    EXPECT_FALSE(two.contains(QStringLiteral("pass one")));
}

TEST(GenerationLog, LineShape)
{
    SealGenerator::startNewLogFile();
    const QString path = *SealGenerator::currentLogFile();
    // The size before logging, so only the bytes this one call appends are read back; a negative
    // size is clamped to 0 for the seek.
    const qint64 before = QFileInfo(path).size();
    // The %1 and the per cent sign must come out literally, not be taken as a format argument.
    const QString message = QStringLiteral("印章: 公章, ID: 3 %1 100%");
    SealGenerator::log(message);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.seek(std::max<qint64>(before, 0));
    const QString written = QString::fromUtf8(file.readAll());
    // Exactly one line: a bracketed stamp whose last part is HH:MM:SS, then a space, the message,
    // one newline and nothing after it.
    const QRegularExpression shape(QStringLiteral("^\\[[^\\]\\n]+ \\d{2}:\\d{2}:\\d{2}\\] (.*)\\n$"));
    const auto match = shape.match(written);
    ASSERT_TRUE(match.hasMatch()) << written.toStdString();
    EXPECT_EQ(match.captured(1), message);
}

} // namespace
