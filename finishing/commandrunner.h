#pragma once

// Shell helpers shared by the finishing steps (edit password, digital
// signing) and the Python environment check. SealGenerator::runCommand and
// SealGenerator::cleanTempFiles are defined in commandrunner.cpp as well.
//
// Every child goes through processRunner() (platform/process.h), so tests
// can replace the real programs. All functions are synchronous, may be called
// from any thread and never throw.

#include <QMap>
#include <QString>

#include <optional>

namespace CommandShell {

// The command shell: "/bin/zsh" when it exists and is executable, otherwise
// "/bin/sh". Command lines are run as `<shell> -c <command line>`.
QString shellPath();

// `text` as one shell word in single quotes, safe for zsh and sh: every
// character stands for itself (no globbing, no expansion). A single quote
// inside becomes '\''. Use it for every path or argument put into a command
// line; never put a secret into a command line at all (pass it through the
// child's environment, see SealGenerator::runCommand).
QString quote(const QString &text);

// The which-probe: runs `which <name>` through the shell with standard output
// and standard error merged, and trims the text. The program is found when
// that text is not empty and contains "/"; the text is then its path. The
// exit status is not looked at (zsh's builtin prints "<name> not found" and
// aliases print without a "/"). Never fails: a missing program is nullopt.
std::optional<QString> which(const QString &name);

// `text` with every non-empty value of `secrets` replaced by "******". Used
// for log lines and error texts that echo a child's output.
QString redact(QString text, const QMap<QString, QString> &secrets);

} // namespace CommandShell
