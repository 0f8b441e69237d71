#pragma once

// Running external commands for the finishing steps (edit password, digital
// signing) and the Python environment check: through the command shell
// (the documented runCommand) or directly, with a time-out, the run's
// cancel hook and secrets passed only through the child's environment.
//
// Every child goes through processRunner() (platform/process.h), so tests
// can replace the real programs. All functions are synchronous, may be
// called from any thread and never throw.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class RunContext;
class RunLog;
struct ProcessRequest;

// The result of a command. A failed command is an error of domain
// "CommandError" whose code is the exit status (-1 when it could not start,
// crashed, timed out or was cancelled).
struct CommandOutcome {
    bool ok = false;
    QString output;           // standard output
    QString errorDomain;      // "CommandError" on failure
    int errorCode = 0;
    QString errorDescription; // standard output + "\n" + standard error (secrets masked)
    bool cancelled = false;   // killed because the run was cancelled
    bool timedOut = false;    // killed because it ran too long
};

namespace CommandShell {

// The command shell: "/bin/zsh" when it exists and is executable, otherwise
// "/bin/sh". Command lines are run as `<shell> -c <command line>`.
QString shellPath();

// `text` as one shell word in single quotes, safe for zsh and sh: every
// character stands for itself (no globbing, no expansion). A single quote
// inside becomes '\''. Never put a secret into a command line at all (pass
// it through the child's environment).
QString quote(const QString &text);

// The which-probe: runs `which <name>` through the shell with standard output
// and standard error merged, and trims the text. The program is found when
// that text is not empty and contains "/"; the text is then its path. The
// exit status is not looked at (zsh's builtin prints "<name> not found" and
// aliases print without a "/"). Never fails: a missing program is nullopt.
std::optional<QString> which(const QString &name);

// `text` with every non-empty value of `secrets` replaced by "******". Used
// for every log line and error text that echoes a child's output.
QString redact(QString text, const QMap<QString, QString> &secrets);

} // namespace CommandShell

namespace Commands {

// Time-out of a command that has none of its own: 10 minutes.
inline constexpr int kDefaultTimeoutMs = 10 * 60 * 1000;

// Runs `commandLine` through the shell, with `secretEnvironment` added to
// the child's environment (and masked wherever the child's output is
// logged). Logs the standard output ("命令输出: "), standard error
// ("命令错误: ") and a non-zero exit status ("命令执行失败，退出码: ").
CommandOutcome runCommand(const QString &commandLine, const QMap<QString, QString> &secretEnvironment,
                          const RunContext &context, int timeoutMs = kDefaultTimeoutMs);

// Runs `request` directly (no shell), with the run's cancel hook and
// `secretEnvironment` added; logs like runCommand. The request's own
// time-out applies, kDefaultTimeoutMs when it has none.
CommandOutcome runProgram(ProcessRequest request, const QMap<QString, QString> &secretEnvironment,
                          const RunContext &context);

// Deletes each file that exists: "清理临时文件: <name>" or
// "清理临时文件失败 <name>: <error>"; missing files are skipped silently.
void cleanTempFiles(const QStringList &files, RunLog &log);

} // namespace Commands
