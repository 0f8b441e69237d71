#pragma once

#include <QString>

// The crash log: when the program dies of an uncaught C++ exception
// (std::terminate) or of SIGSEGV, SIGABRT, SIGBUS, SIGFPE or SIGILL, a
// report is printed to standard output and appended to the log file:
//
//   "\n\n[Crash] Exception: <name>\nReason: <reason>\nStack Trace:\n<frames>\n\n"
//
// (name: the exception's type or the signal's name; reason: the exception's
// what() or the signal's description, "Unknown reason" when there is none).
// The buffered lines of every run log are written to their files first.
// Then the default action of the signal happens (the process ends with it).
//
// The signal handlers only make async-signal-safe calls; everything they
// need (the file's path, the texts) is prepared by install().
namespace CrashLog {

// "~/Desktop/crash.log" of the current user.
QString defaultPath();

// Installs the handlers, writing to `path`. Call once, early in main(); a
// second call only changes the path. The file (and its folder) is made at
// the first crash, not before.
void install(const QString &path = defaultPath());

} // namespace CrashLog
