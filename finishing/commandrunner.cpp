// Running command lines through the shell, the which-probe, and the removal
// of the finishing steps' temporary files.
#include "finishing/commandrunner.h"

#include "engine/sealgenerator.h"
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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

QString clipForLog(const QString &text)
{
    if (text.size() <= kMaxLoggedOutput)
        return text;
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
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::optional<QString> which(const QString &name)
{
    ProcessRequest request;
    request.program = shellPath();
    request.arguments = {QStringLiteral("-c"), QStringLiteral("which ") + name};
    request.mergeChannels = true;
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

CommandOutcome SealGenerator::runCommand(const QString &commandLine,
                                         const QMap<QString, QString> &secretEnvironment)
{
    ProcessRequest request;
    request.program = CommandShell::shellPath();
    request.arguments = {QStringLiteral("-c"), commandLine};
    request.extraEnvironment = secretEnvironment;
    const ProcessResult result = processRunner().run(request);

    CommandOutcome outcome;
    if (!result.started) {
        const QString reason = CommandShell::redact(result.errorText, secretEnvironment);
        log(QStringLiteral("命令无法启动: ") + reason);
        outcome.errorDomain = QStringLiteral("CommandError");
        outcome.errorCode = -1;
        outcome.errorDescription = reason;
        return outcome;
    }

    const QString standardOutput = decodeUtf8(result.standardOutput);
    const QString standardError = decodeUtf8(result.standardError);
    log(QStringLiteral("命令输出: ") + clipForLog(CommandShell::redact(standardOutput, secretEnvironment)));
    if (!standardError.isEmpty())
        log(QStringLiteral("命令错误: ") + clipForLog(CommandShell::redact(standardError, secretEnvironment)));

    if (result.exitStatus != 0) {
        // A crash has no exit code; it is reported as -1 like a command that never ran.
        log(QStringLiteral("命令执行失败，退出码: ") + QString::number(result.exitStatus));
        outcome.errorDomain = QStringLiteral("CommandError");
        outcome.errorCode = result.exitStatus;
        outcome.errorDescription = CommandShell::redact(
            standardOutput + QLatin1Char('\n') + standardError, secretEnvironment);
        outcome.output = standardOutput;
        return outcome;
    }
    outcome.ok = true;
    outcome.output = standardOutput;
    return outcome;
}

void SealGenerator::cleanTempFiles(const QStringList &files)
{
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        QFile file(path);
        if (file.remove())
            log(QStringLiteral("清理临时文件: ") + info.fileName());
        else
            log(QStringLiteral("清理临时文件失败 ") + info.fileName() + QStringLiteral(": ") +
                file.errorString());
    }
}
