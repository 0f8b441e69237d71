// The run log: one file per pass named for the second it started (never
// shared by two runs), owner-only, lines of the shape "[date time] message",
// buffered but complete when the run ends; the elapsed-time text.
#include "engine/elapsedtime.h"
#include "engine/runlog.h"
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// The rows show the rules: minutes never roll into hours (3600 gives 60分), a zero leading unit is
// left out while later zero units are printed, 59.9996 does not round up to the next second, and
// negative, NaN and infinite input all give 0毫秒.
TEST(ElapsedTime, FormatTable)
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
    // The seconds value is streamed on failure so that the failing row can be identified.
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(ElapsedTime::format(seconds), text) << seconds;
}

// If the file cannot be opened this returns an empty string, so the contains checks that follow
// fail instead of crashing.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// It sleeps in 20 ms steps until the epoch second changes, so the next line falls in a later
// second than the one the file was named for.
void waitForNextSecond()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == now)
        QThread::msleep(20);
}

TEST(RunLog, EachPassWritesItsOwnFileInTheOutputFolder)
{
    // A RunLog built without a folder writes into this folder on the desktop.
    const QString folder = Folders::desktop() + QStringLiteral("/Tessaro盖章文件");
    // The name is seal_log_, an eight-digit date, an underscore, a six-digit time and an optional
    // numeric suffix.
    const QRegularExpression name(QStringLiteral("^seal_log_\\d{8}_\\d{6}(_\\d+)?\\.log$"));
    RunLog log;
    log.setEchoToStandardOutput(false);
    log.startFile();
    const QString first = *log.currentFile();
    log.line(QStringLiteral("pass one starts"));
    waitForNextSecond();
    // A pass that runs into the next second keeps its file.
    log.line(QStringLiteral("pass one goes on"));
    // The file is fixed when startFile is called; a line logged in a later second must not switch
    // to a new file.
    EXPECT_EQ(*log.currentFile(), first);

    log.startFile();
    const QString second = *log.currentFile();
    log.line(QStringLiteral("pass two"));
    // Lines are buffered, so flush must come before the files are read.
    log.flush();

    EXPECT_NE(first, second);
    // files() lists every file this log has started, in the order they were started.
    EXPECT_EQ(log.files(), (QStringList{first, second}));
    for (const QString &path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking st_mode with 0777 keeps only the permission bits, and 0600 means read and write
        // for the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u); // lines name the user's documents
    }
    const QString one = readFile(first);
    const QString two = readFile(second);
    EXPECT_TRUE(one.contains(QStringLiteral("] pass one starts\n")));
    EXPECT_TRUE(one.contains(QStringLiteral("] pass one goes on\n")));
    EXPECT_FALSE(one.contains(QStringLiteral("pass two")));
    EXPECT_TRUE(two.contains(QStringLiteral("] pass two\n")));
    EXPECT_FALSE(two.contains(QStringLiteral("pass one")));
}

// Two runs started in the same second (the main window's pass while a batch
// runs from the viewer) never write into each other's file.
TEST(RunLog, TwoRunsInOneSecondKeepTheirOwnFiles)
{
    QTemporaryDir folder;
    // startFile is never called on these two logs, so the first line must open a file by itself.
    RunLog a(folder.path()), b(folder.path());
    a.setEchoToStandardOutput(false);
    b.setEchoToStandardOutput(false);
    std::thread first([&] {
        for (int i = 0; i < 2000; ++i)
            a.line(QStringLiteral("a %1").arg(i));
    });
    std::thread second([&] {
        for (int i = 0; i < 2000; ++i)
            b.line(QStringLiteral("b %1").arg(i));
    });
    first.join();
    second.join();
    a.flush();
    b.flush();
    ASSERT_TRUE(a.currentFile() && b.currentFile());
    EXPECT_NE(*a.currentFile(), *b.currentFile());
    const QString textA = readFile(*a.currentFile());
    const QString textB = readFile(*b.currentFile());
    // Exactly 2000 newlines per file shows that no line was lost and that no line from the other
    // run landed in this file.
    EXPECT_EQ(textA.count(QLatin1Char('\n')), 2000);
    EXPECT_EQ(textB.count(QLatin1Char('\n')), 2000);
    EXPECT_FALSE(textA.contains(QStringLiteral("] b ")));
    EXPECT_FALSE(textB.contains(QStringLiteral("] a ")));
}

TEST(RunLog, LineShapeAndMessagesKeptAsTheyAre)
{
    QTemporaryDir folder;
    RunLog log(folder.path());
    log.setEchoToStandardOutput(false);
    const QString message = QStringLiteral("印章: 公章, ID: 3 %1 100%");
    log.line(message);
    log.flush();
    const QString written = readFile(*log.currentFile());
    // The whole file must be one line: a bracketed date of any characters except "]" and a
    // newline, a space, hh:mm:ss, "] ", the message and one newline.
    const QRegularExpression shape(QStringLiteral("^\\[[^\\]\\n]+ \\d{2}:\\d{2}:\\d{2}\\] (.*)\\n$"));
    const auto match = shape.match(written);
    ASSERT_TRUE(match.hasMatch()) << written.toStdString();
    // The message contains %1 and %, and it must come back unchanged, so the message is never used
    // as a format string.
    EXPECT_EQ(match.captured(1), message);
}

// Lines are buffered, not flushed one by one; a process that crashes still
// leaves them in its file when the crash handler flushes (the child below
// stands in for it: it aborts after calling flushAllForCrash from its
// SIGABRT handler).
TEST(RunLog, CrashFlushWritesBufferedLines)
{
    // When the variable is set, this same binary runs as the crashing child, and the variable
    // holds the log folder.
    if (qEnvironmentVariableIsSet("TESSARO_RUNLOG_CRASH_CHILD")) {
        // The log is never deleted and std::abort runs no destructors, so the line can reach the
        // file only through flushAllForCrash.
        RunLog *log = new RunLog(qEnvironmentVariable("TESSARO_RUNLOG_CRASH_CHILD"));
        log->setEchoToStandardOutput(false);
        log->line(QStringLiteral("written before the crash"));
        // The handler is installed after the line is buffered; a lambda with no captures converts
        // to the plain function pointer that std::signal needs.
        std::signal(SIGABRT, [](int) { RunLog::flushAllForCrash(); });
        std::abort();
    }
    QTemporaryDir folder;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSARO_RUNLOG_CRASH_CHILD"), folder.path());
    child.setProcessEnvironment(env);
    // The binary runs itself again, filtered to this one test, so the child takes only the crash
    // branch.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RunLog.CrashFlushWritesBufferedLines")});
    ASSERT_TRUE(child.waitForFinished(30000));
    // After the handler returns, abort still ends the process by the signal, and QProcess reports
    // that as CrashExit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QStringList logs = QDir(folder.path()).entryList({QStringLiteral("seal_log_*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(readFile(folder.filePath(logs.first())).contains(QStringLiteral("] written before the crash\n")));
}

TEST(RunLog, OncePerFile)
{
    QTemporaryDir folder;
    RunLog log(folder.path());
    log.setEchoToStandardOutput(false);
    // A key counts as first time once per file: true on the first call and false on the second,
    // and startFile clears what has been seen.
    EXPECT_TRUE(log.isFirstTime(QStringLiteral("k")));
    EXPECT_FALSE(log.isFirstTime(QStringLiteral("k")));
    log.startFile();
    EXPECT_TRUE(log.isFirstTime(QStringLiteral("k")));
}

} // namespace
