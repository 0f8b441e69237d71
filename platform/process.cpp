#include "platform/process.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <mutex>

ProcessResult SystemProcessRunner::run(const ProcessRequest &request)
{
    ProcessResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : request.removedEnvironment)
        env.remove(name);
    for (auto it = request.extraEnvironment.cbegin(); it != request.extraEnvironment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    process.setProcessChannelMode(request.mergeChannels ? QProcess::MergedChannels
                                                        : QProcess::SeparateChannels);
    if (request.standardInput.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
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
    process.waitForFinished(-1);
    result.standardOutput = process.readAllStandardOutput();
    if (!request.mergeChannels)
        result.standardError = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitStatus = process.exitCode();
    } else {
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
    if (!currentRunner)
        currentRunner = std::make_shared<SystemProcessRunner>();
    return *currentRunner;
}

void setProcessRunner(std::shared_ptr<ProcessRunner> runner)
{
    std::lock_guard lock(runnerMutex);
    currentRunner = std::move(runner);
}
