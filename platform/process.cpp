/*
 * Runs child processes through QProcess and keeps one process-wide runner that can be swapped.
 * run() builds the environment, starts the child in its own process group, then polls every 100 ms
 * to drain its output and check cancellation and the deadline. When it has to kill, it signals the
 * whole group, so helpers the child started die with it. processRunner() creates the system runner
 * the first time it finds none.
 */
#include "platform/process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <mutex>

#include <csignal>
#include <unistd.h>

namespace {

// How often a running child's cancel hook is asked.
constexpr int kPollMs = 100;

void killGroup(QProcess &process)
{
    const qint64 pid = process.processId();
    // A negative pid targets the process group, which equals the child's pid because the child
    // called setpgid(0, 0).
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    // Waits up to five seconds so the exit is reaped and the final output can still be read.
    process.waitForFinished(5000);
}

} // namespace

ProcessResult SystemProcessRunner::run(const ProcessRequest &request)
{
    ProcessResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removals are applied before additions, so a name in both lists ends up set to the extra
    // value.
    for (const QString &name : request.removedEnvironment)
        env.remove(name);
    for (auto it = request.extraEnvironment.cbegin(); it != request.extraEnvironment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    process.setProcessChannelMode(request.mergeChannels ? QProcess::MergedChannels
                                                        : QProcess::SeparateChannels);
    // With no input given, the child reads end-of-file at once instead of waiting on a pipe nobody
    // writes to.
    if (request.standardInput.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own: a shell's or pip's children die with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // A cancellation that comes before the start skips the launch; started stays false.
    if (request.cancelled && request.cancelled()) {
        result.cancelled = true;
        result.errorText = QStringLiteral("已取消");
        return result;
    }
    process.start(request.program, request.arguments);
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    if (!request.standardInput.isEmpty()) {
        process.write(request.standardInput);
        process.closeWriteChannel();
    }

    // A timeout of 0 or less gives a deadline that never expires.
    const QDeadlineTimer deadline(request.timeoutMs > 0 ? qint64(request.timeoutMs) : -1);
    QByteArray out, err;
    while (true) {
        // Returns false both on the 100 ms timeout and when the child is not running, hence the
        // state check that follows.
        if (process.waitForFinished(kPollMs))
            break;
        if (process.state() == QProcess::NotRunning)
            break;
        // Drained as it goes, so a chatty child never fills a pipe.
        out += process.readAllStandardOutput();
        if (!request.mergeChannels)
            err += process.readAllStandardError();
        if (request.cancelled && request.cancelled()) {
            result.cancelled = true;
            killGroup(process);
            break;
        }
        if (deadline.hasExpired()) {
            result.timedOut = true;
            killGroup(process);
            break;
        }
    }
    // Reads whatever arrived after the last poll, so the output is complete.
    result.standardOutput = out + process.readAllStandardOutput();
    if (!request.mergeChannels)
        result.standardError = err + process.readAllStandardError();
    if (result.cancelled) {
        result.exitStatus = -1;
        result.errorText = QStringLiteral("已取消");
    } else if (result.timedOut) {
        result.exitStatus = -1;
        // Whole seconds, rounded down: 90000 ms reads "90", 1500 ms reads "1".
        result.errorText = QStringLiteral("超时（超过 %1 秒）").arg(request.timeoutMs / 1000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitStatus = process.exitCode();
    } else {
        // A crash leaves exitStatus at -1.
        result.errorText = process.errorString();
    }
    return result;
}

namespace {
std::mutex runnerMutex;
std::shared_ptr<ProcessRunner> currentRunner;
} // namespace

ProcessRunner &processRunner()
{
    std::lock_guard lock(runnerMutex);
    // Also runs after setProcessRunner(nullptr), which puts the system runner back.
    if (!currentRunner)
        currentRunner = std::make_shared<SystemProcessRunner>();
    return *currentRunner;
}

void setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    std::lock_guard lock(runnerMutex);
    currentRunner = std::move(runner);
}
