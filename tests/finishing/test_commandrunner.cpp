// Running commands: through the shell or directly, output and errors,
// secrets kept off command lines and logs, time-outs and cancellation, the
// which-probe and the removal of temporary files.
#include "finishing/commandrunner.h"
#include "platform/process.h"
#include "support/scriptedprocessrunner.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

namespace {

// Matches the shell the runner should pick: /bin/zsh when it is executable, otherwise /bin/sh.
// Tests compare both shellPath and the recorded requests with it.
QString expectedShell()
{
    return QFileInfo(QStringLiteral("/bin/zsh")).isExecutable() ? QStringLiteral("/bin/zsh")
                                                                 : QStringLiteral("/bin/sh");
}

// Runs `commandLine` through the shell; `log` gets what was logged.
CommandOutcome runCommand(const QString &commandLine, const QMap<QString, QString> &secrets = {},
                          QString *log = nullptr)
{
    // Each call gets a fresh TestRun, so the log text belongs to this command alone. Passing no
    // pointer drops it.
    TestRun run;
    const CommandOutcome outcome = Commands::runCommand(commandLine, secrets, run.context());
    if (log)
        *log = run.text();
    return outcome;
}

ScriptedRunnerGuard recordAndRun()
{
    // Records every ProcessRequest and still runs it for real. Tests can then inspect the program,
    // arguments and environment while getting genuine output.
    return installScriptedRunner([](const ProcessRequest &request) { return ScriptedProcessRunner::runReal(request); });
}

TEST(CommandRunner, returnsStandardOutputOfTheCommand)
{
    // Output comes back as text, non-ASCII included, with no trailing newline because printf wrote
    // none.
    const CommandOutcome outcome = runCommand(QStringLiteral("printf 'hello\\n世界'"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, QStringLiteral("hello\n世界"));
    EXPECT_TRUE(outcome.errorDomain.isEmpty());
}

TEST(CommandRunner, runsThroughZshWhenPresentElseSh)
{
    auto runner = recordAndRun();
    runCommand(QStringLiteral("true"));
    ASSERT_EQ(runner->requests().size(), 1);
    const ProcessRequest request = runner->requests().first();
    EXPECT_EQ(CommandShell::shellPath(), expectedShell());
    EXPECT_EQ(request.program, expectedShell());
    EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("true")}));
    // The command line is the single argument after -c. The request carries a positive time-out
    // even though the caller gave none.
    EXPECT_GT(request.timeoutMs, 0);
}

TEST(CommandRunner, nonZeroStatusIsCommandErrorWithThatCode)
{
    // Exit codes up to 255, the largest a shell reports.
    for (const int status : {1, 3, 42, 255}) {
        QString log;
        const CommandOutcome outcome =
            runCommand(QStringLiteral("echo out; echo err >&2; exit %1").arg(status), {}, &log);
        EXPECT_FALSE(outcome.ok) << status;
        EXPECT_EQ(outcome.errorDomain, QStringLiteral("CommandError"));
        EXPECT_EQ(outcome.errorCode, status);
        // The description joins both streams, standard output first, separated by a newline. The
        // log names the exit code.
        EXPECT_EQ(outcome.errorDescription, QStringLiteral("out\n\nerr\n"));
        EXPECT_TRUE(log.contains(QStringLiteral("命令执行失败，退出码: %1").arg(status)));
    }
}

TEST(CommandRunner, standardErrorWithStatusZeroIsOnlyLogged)
{
    QString log;
    // Standard error alone does not fail a command. Status 0 keeps ok true, and the output holds
    // only standard output, while the stderr text goes to the log.
    const CommandOutcome outcome = runCommand(QStringLiteral("echo result; echo 'warning-7f3a' >&2"), {}, &log);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, QStringLiteral("result\n"));
    EXPECT_TRUE(log.contains(QStringLiteral("命令错误: warning-7f3a")));
}

TEST(CommandRunner, severalMegabytesOnBothPipesDoNotBlock)
{
    // Interleaved writes: a runner that drained only one pipe before the end
    // would leave the child stuck on the other one.
    const CommandOutcome outcome = runCommand(QStringLiteral(
        "i=0; while [ $i -lt 40 ]; do head -c 100000 /dev/zero | tr '\\0' a; "
        "head -c 100000 /dev/zero | tr '\\0' b >&2; i=$((i+1)); done"));
    // Each of the 40 rounds writes 100,000 bytes to each pipe, 4,000,000 per stream. Standard
    // output must arrive whole and hold only a's, so nothing from standard error is mixed in.
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output.size(), 4000000);
    EXPECT_EQ(outcome.output.count(QLatin1Char('a')), 4000000);
}

TEST(CommandRunner, secretsReachTheChildButNeitherTheCommandLineNorTheLog)
{
    auto runner = recordAndRun();
    // The secret holds spaces, both quote kinds, non-ASCII text and a single-quoted $HOME, so any
    // expansion or quoting slip would change it.
    const QString secret = QStringLiteral("s3cr3t \"密码\" '$HOME'");
    QString log;
    const CommandOutcome outcome = runCommand(
        QStringLiteral("printf '%s' \"$TESSARO_TEST_SECRET\"; printf '%s' \"$TESSARO_TEST_SECRET\" >&2; exit 2"),
        {{QStringLiteral("TESSARO_TEST_SECRET"), secret}}, &log);
    // The child reads the secret from its environment and standard output returns it. The failed
    // run also writes it to standard error, whose text otherwise goes into the error description,
    // yet the secret must appear neither there nor in the log.
    EXPECT_EQ(outcome.output, secret);
    EXPECT_FALSE(outcome.errorDescription.contains(secret));
    EXPECT_FALSE(log.contains(secret));
    ASSERT_EQ(runner->requests().size(), 1);
    EXPECT_FALSE(runner->requests().first().arguments.join(QLatin1Char(' ')).contains(secret));
    EXPECT_EQ(runner->requests().first().extraEnvironment.value(QStringLiteral("TESSARO_TEST_SECRET")), secret);
}

TEST(CommandRunner, quotedWordsReachTheCommandUnchanged)
{
    // Each word must round-trip byte for byte through quote and the shell. The set covers spaces,
    // quotes, expansions, a glob, backslashes, non-ASCII text, a line break and the empty string.
    const QStringList words = {QStringLiteral("plain"), QStringLiteral("with space"),
                               QStringLiteral("it's"), QStringLiteral("$HOME `id` $(id)"),
                               QStringLiteral("pyhanko[pkcs12]"), QStringLiteral("*"),
                               QStringLiteral("back\\slash \"dq\""), QStringLiteral("中文 路径"),
                               QStringLiteral("line\nbreak"), QString()};
    for (const QString &word : words) {
        const CommandOutcome outcome = runCommand(QStringLiteral("printf '%s' ") + CommandShell::quote(word));
        EXPECT_TRUE(outcome.ok) << word.toStdString();
        EXPECT_EQ(outcome.output, word);
    }
}

// A child that runs past its time-out, or whose run is cancelled, is killed
// together with what it started (a shell's own children included).
TEST(CommandRunner, timeOutAndCancelKillTheChildAndItsChildren)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("grandchild.pid"));
    // The shell backgrounds a 60-second sleep, records its pid and waits. The shell therefore
    // never ends early, and the sleep is a grandchild of the runner.
    const QString script = QStringLiteral("sleep 60 & echo $! > ") + CommandShell::quote(pidFile) + QStringLiteral("; wait");
    // Gone or dead: a killed process whose parent died too may stay a
    // zombie until something reaps it.
    const auto running = [](pid_t pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        // In /proc/<pid>/stat the state letter follows the closing parenthesis of the command name
        // and one space. A zombie counts as not running, as does an unreadable stat file.
        return close >= 0 && text.mid(close + 2, 1) != "Z";
    };
    const auto grandchildGone = [&] {
        QFile file(pidFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
        // Polls up to 50 times at 20 ms, one second in all, for the kill to land. An unreadable
        // pid file counts as failure.
        for (int i = 0; i < 50 && running(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return pid > 0 && !running(pid);
    };

    TestRun timed;
    QElapsedTimer timer;
    timer.start();
    // A 500 ms time-out. The 20-second bound is far below the 60-second sleep, so passing shows
    // the run was cut short.
    const CommandOutcome late = Commands::runCommand(script, {}, timed.context(), 500);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(late.ok);
    EXPECT_TRUE(late.timedOut);
    EXPECT_TRUE(grandchildGone());
    EXPECT_TRUE(timed.text().contains(QStringLiteral("命令超时，已终止")));

    // Removed so the second check cannot pass on the pid left by the first run.
    QFile::remove(pidFile);
    TestRun cancelled;
    // Cancels from another thread after 300 ms while runCommand, given no time-out, blocks this
    // one.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled.cancel();
    });
    timer.restart();
    const CommandOutcome stopped = Commands::runCommand(script, {}, cancelled.context());
    canceller.join();
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(grandchildGone());
}

struct WhichCase {
    const char *output;
    std::optional<QString> expected;
};

TEST(CommandRunner, whichProbeNeedsASlashInTheTrimmedOutput)
{
    // Only trimmed output containing a slash counts as a path. Messages, alias text and blank
    // output give nothing.
    const QList<WhichCase> cases = {
        {"/usr/bin/python3\n", QStringLiteral("/usr/bin/python3")},
        {"  /opt/py/bin/python3 \n\n", QStringLiteral("/opt/py/bin/python3")},
        {"python3 not found\n", std::nullopt},
        {"python3: aliased to python3.11\n", std::nullopt},
        {"", std::nullopt},
        {"\n  \n", std::nullopt},
    };
    for (const WhichCase &c : cases) {
        // Each case answers with its scripted output without running anything. The probe must ask
        // the shell for which, with both streams merged.
        auto runner = installScriptedRunner([&](const ProcessRequest &) {
            return ScriptedProcessRunner::answer(1, c.output);
        });
        EXPECT_EQ(CommandShell::which(QStringLiteral("python3")), c.expected) << c.output;
        ASSERT_EQ(runner->requests().size(), 1);
        const ProcessRequest request = runner->requests().first();
        EXPECT_EQ(request.program, expectedShell());
        EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("which python3")}));
        EXPECT_TRUE(request.mergeChannels);
    }
}

TEST(CommandRunner, whichProbeFindsRealProgramsOnly)
{
    // Real probes: sh resolves to a path ending in /sh, and a made-up name gives nothing.
    EXPECT_EQ(CommandShell::which(QStringLiteral("sh")).value_or(QString()).endsWith(QStringLiteral("/sh")),
              true);
    EXPECT_FALSE(CommandShell::which(QStringLiteral("tessaro-no-such-program-5d1c")));
}

TEST(CommandRunner, cleanTempFilesRemovesExistingFilesAndSkipsMissingOnesSilently)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("temp_watermark_a1.pdf"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QString missing = dir.filePath(QStringLiteral("temp_password_missing-9b2e.pdf"));

    TestRun run;
    // One existing and one missing file. The existing one is removed and logged, and the missing
    // one is skipped with no log line.
    Commands::cleanTempFiles({present, missing}, run.log());
    EXPECT_FALSE(QFileInfo::exists(present));
    const QString log = run.text();
    EXPECT_TRUE(log.contains(QStringLiteral("清理临时文件: temp_watermark_a1.pdf")));
    EXPECT_FALSE(log.contains(QStringLiteral("temp_password_missing-9b2e.pdf")));
}

} // namespace
