/*
 * Runs child processes through processRunner() and turns each ProcessResult into a CommandOutcome,
 * logging the child's output with every secret value masked. runCommand wraps a command line as
 * `<shell> -c` and hands it to runProgram, which adds the secret environment, the default time-out
 * and the run's cancel hook. outcomeOf then classifies the result in a fixed order: not started,
 * cancelled or timed out, non-zero exit, success. CommandShell holds the shell choice, quoting,
 * the which-probe and redaction.
 */
#include "finishing/commandrunner.h"

#include "engine/runcontext.h"
#include "platform/process.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Longest piece of a child's output copied into one log line; a command that
// prints megabytes would otherwise make the run's log unreadable.
constexpr qsizetype kMaxLoggedOutput = 64 * 1024;

// UTF-8 text of a child's output; output that is not valid UTF-8 counts as empty.
QString decodeUtf8(const QByteArray &bytes)
{
    // The whole buffer is decoded at once; any invalid byte sets hasError, and the text is then
    // dropped instead of being kept with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

QString clipForLog(const QString &text)
{
    if (text.size() <= kMaxLoggedOutput)
        return text;
    // E.g. 100,000 characters keep the first 65,536, followed by a note giving the full count
    // 100000.
    return text.left(kMaxLoggedOutput) +
           QStringLiteral("…（共%1个字符，其余省略）").arg(text.size());
}

} // namespace

namespace CommandShell {

QString shellPath()
{
    const QFileInfo zsh(QStringLiteral("/bin/zsh"));
    if (zsh.exists() && zsh.isExecutable())
        return zsh.filePath();
    return QStringLiteral("/bin/sh");
}

QString quote(const QString &text)
{
    QString quoted = text;
    // Each quote closes the quoted word, adds an escaped quote and reopens the word: it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::optional<QString> which(const QString &name)
{
    ProcessRequest request;
    request.program = shellPath();
    request.arguments = {QStringLiteral("-c"), QStringLiteral("which ") + name};
    request.mergeChannels = true;
    request.timeoutMs = 30 * 1000;
    const ProcessResult result = processRunner().run(request);
    const QString text = decodeUtf8(result.standardOutput + result.standardError).trimmed();
    if (text.isEmpty() || !text.contains(QLatin1Char('/')))
        return std::nullopt;
    return text;
}

QString redact(QString text, const QMap<QString, QString> &secrets)
{
    for (const QString &value : secrets) {
        if (!value.isEmpty())
            text.replace(value, QStringLiteral("******"));
    }
    return text;
}

} // namespace CommandShell

namespace Commands {

namespace {

CommandOutcome outcomeOf(const ProcessResult &result, const QMap<QString, QString> &secrets,
                         const RunContext &context)
{
    CommandOutcome outcome;
    outcome.cancelled = result.cancelled;
    outcome.timedOut = result.timedOut;
    if (!result.started) {
        const QString reason = CommandShell::redact(result.errorText, secrets);
        context.log(QStringLiteral("命令无法启动: ") + reason);
        outcome.errorDomain = QStringLiteral("CommandError");
        outcome.errorCode = -1;
        outcome.errorDescription = reason;
        return outcome;
    }

    // Both streams are decoded only once the child has started; standard output is always logged,
    // even when empty, while standard error gets a line only when it is not empty.
    const QString standardOutput = decodeUtf8(result.standardOutput);
    const QString standardError = decodeUtf8(result.standardError);
    context.log(QStringLiteral("命令输出: ") + clipForLog(CommandShell::redact(standardOutput, secrets)));
    if (!standardError.isEmpty())
        context.log(QStringLiteral("命令错误: ") + clipForLog(CommandShell::redact(standardError, secrets)));
    // Cancellation and time-out are checked before the exit status, because a killed child's exit
    // status says nothing about the command; the code is -1 here, and output keeps whatever the
    // child printed before it was stopped.
    if (result.cancelled || result.timedOut) {
        context.log(result.cancelled ? QStringLiteral("命令已取消") : QStringLiteral("命令超时，已终止: ") + result.errorText);
        outcome.errorDomain = QStringLiteral("CommandError");
        outcome.errorCode = -1;
        outcome.errorDescription = result.errorText;
        outcome.output = standardOutput;
        return outcome;
    }
    if (result.exitStatus != 0) {
        // A crash has no exit code; it is reported as -1 like a command that never ran.
        context.log(QStringLiteral("命令执行失败，退出码: ") + QString::number(result.exitStatus));
        outcome.errorDomain = QStringLiteral("CommandError");
        outcome.errorCode = result.exitStatus;
        // The description joins both decoded streams with a newline, and the secret values in it
        // are masked.
        outcome.errorDescription =
            CommandShell::redact(standardOutput + QLatin1Char('\n') + standardError, secrets);
        outcome.output = standardOutput;
        return outcome;
    }
    outcome.ok = true;
    outcome.output = standardOutput;
    return outcome;
}

} // namespace

CommandOutcome runCommand(const QString &commandLine, const QMap<QString, QString> &secretEnvironment,
                          const RunContext &context, int timeoutMs)
{
    ProcessRequest request;
    request.program = CommandShell::shellPath();
    request.arguments = {QStringLiteral("-c"), commandLine};
    request.timeoutMs = timeoutMs;
    return runProgram(request, secretEnvironment, context);
}

CommandOutcome runProgram(ProcessRequest request, const QMap<QString, QString> &secretEnvironment,
                          const RunContext &context)
{
    // Secrets reach the child only through its environment, never through its arguments.
    for (auto it = secretEnvironment.cbegin(); it != secretEnvironment.cend(); ++it)
        request.extraEnvironment.insert(it.key(), it.value());
    // A zero or negative time-out means the request has none of its own, so it becomes 10 minutes.
    if (request.timeoutMs <= 0)
        request.timeoutMs = kDefaultTimeoutMs;
    request.cancelled = context.childCancelHook();
    return outcomeOf(processRunner().run(request), secretEnvironment, context);
}

void cleanTempFiles(const QStringList &files, RunLog &log)
{
    for (const QString &path : files) {
        const QFileInfo info(path);
        // A dangling symlink reports that it does not exist, but it is still removed because
        // isSymLink is checked as well.
        if (!info.exists() && !info.isSymLink())
            continue;
        QFile file(path);
        if (file.remove())
            log.line(QStringLiteral("清理临时文件: ") + info.fileName());
        else
            log.line(QStringLiteral("清理临时文件失败 ") + info.fileName() + QStringLiteral(": ") +
                     file.errorString());
    }
}

} // namespace Commands
