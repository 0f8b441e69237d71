// The crash log: each test crashes a child process on purpose (a death
// test) and reads the report it left.
#include "engine/runlog.h"
#include "ui/main/crashlog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>
#include <thread>

// Outside the anonymous namespace: exported, so the stack trace names them.
[[noreturn]] void crashWithSignal(const QString &path, int signal)
{
    CrashLog::install(path);
    std::raise(signal);
    std::abort();
}

// A real invalid store, which the undefined-behaviour checker would otherwise catch first.
[[noreturn]] __attribute__((no_sanitize("undefined"))) void crashWithSegfault(const QString &path)
{
    CrashLog::install(path);
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}

[[noreturn]] void crashWithException(const QString &path, bool withReason)
{
    CrashLog::install(path);
    // An exception leaving a thread's function ends in std::terminate.
    std::thread([withReason] {
        if (withReason)
            throw std::runtime_error("disk on fire");
        throw 42;
    }).join();
    std::abort();
}

namespace {

class CrashLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Forked children share the parent's temporary folder (the
        // re-executing style would make a new one in each child).
        GTEST_FLAG_SET(death_test_style, "fast");
        m_path = m_dir.filePath(QStringLiteral("Desktop/crash.log"));
    }
    QString logText() const
    {
        QFile file(m_path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(CrashLogTest, signalsAppendAReportWithAStackTraceAndStillEndTheProcess)
{
    ASSERT_FALSE(QFile::exists(m_path)); // made at the first crash (with its folder)
    EXPECT_EXIT(crashWithSegfault(m_path), ::testing::KilledBySignal(SIGSEGV), "");
    const QString first = logText();
    EXPECT_TRUE(first.startsWith(QStringLiteral("\n\n[Crash] Exception: SIGSEGV\nReason: ")));
    EXPECT_TRUE(first.contains(QStringLiteral("\nStack Trace:\n")));
    EXPECT_TRUE(first.contains(QStringLiteral("crashWithSegfault"))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral("\n\n")));
    EXPECT_EQ(QFile::permissions(m_path) & (QFile::ReadOther | QFile::ReadGroup), 0);

    for (int signal : {SIGABRT, SIGFPE, SIGBUS, SIGILL})
        EXPECT_EXIT(crashWithSignal(m_path, signal), ::testing::KilledBySignal(signal), "");
    const QString all = logText();
    EXPECT_TRUE(all.startsWith(first));
    EXPECT_EQ(all.count(QStringLiteral("[Crash] Exception: ")), 5);
    for (const char *name : {"SIGABRT", "SIGFPE", "SIGBUS", "SIGILL"})
        EXPECT_TRUE(all.contains(QStringLiteral("[Crash] Exception: ") + name)) << name;
}

TEST_F(CrashLogTest, uncaughtExceptionsAreReportedOnceWithTheirReason)
{
    EXPECT_EXIT(crashWithException(m_path, true), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(crashWithException(m_path, false), ::testing::KilledBySignal(SIGABRT), "");
    const QString text = logText();
    // One report each: the abort() after the report is not a second crash.
    EXPECT_EQ(text.count(QStringLiteral("[Crash] Exception: ")), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n\n[Crash] Exception: std::runtime_error\nReason: disk on fire\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Crash] Exception: int\nReason: Unknown reason\nStack Trace:\n")));
}

TEST_F(CrashLogTest, aRunsBufferedLogLinesReachItsFile)
{
    const QString folder = m_dir.filePath(QStringLiteral("logs"));
    EXPECT_EXIT(
        {
            CrashLog::install(m_path);
            RunLog log(folder);
            log.setEchoToStandardOutput(false);
            log.line(QStringLiteral("第 3 页: 盖章前的最后一行"));
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const QStringList files = QDir(folder).entryList({QStringLiteral("seal_log_*.log")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(folder + QLatin1Char('/') + files[0]);
    file.open(QIODevice::ReadOnly);
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("第 3 页: 盖章前的最后一行")));
}

} // namespace
