/*
 * Writes a crash report, with the cause and a backtrace, to standard output and appends it to a
 * log file. This happens when one of five fatal signals arrives or std::terminate runs. install
 * copies the log path and its folder into static buffers and warms up backtrace, so the signal
 * path needs no allocation later. g_reporting lets only the first fatal event write a report. The
 * signal handler then restores the default action and re-raises, and the terminate handler chains
 * to the previous one and aborts.
 */
#include "ui/main/crashlog.h"

#include "engine/runlog.h"
#include "platform/folders.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prepared by install(); read-only afterwards, so a handler may use them.
constexpr size_t kPathCapacity = 4096;
// Fixed buffers let the signal handler read the paths without allocating. copyPath cuts longer
// paths to 4095 bytes.
char g_logPath[kPathCapacity];
char g_logFolder[kPathCapacity];
// Set before the report is written, so a second fault during reporting goes straight to the
// default action.
volatile sig_atomic_t g_reporting = 0;
std::terminate_handler g_previousTerminate = nullptr;

struct SignalInfo {
    int number;
    const char *name;
    const char *reason;
};
constexpr SignalInfo kSignals[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault (invalid memory access)"},
    {SIGABRT, "SIGABRT", "Aborted"},
    {SIGBUS, "SIGBUS", "Bus error (bad memory access)"},
    {SIGFPE, "SIGFPE", "Floating-point exception (e.g. division by zero)"},
    {SIGILL, "SIGILL", "Illegal instruction"},
};

// Loops over partial writes and retries on EINTR. Any other error, or a write of zero bytes, ends
// the loop without a report.
void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void writeText(int fd, const char *text) { writeAll(fd, text, std::strlen(text)); }

int openLog()
{
    int fd = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // Only the last folder level is created. With an empty g_logFolder, the open failure stands
    // and the report goes only to stdout.
    if (fd < 0 && errno == ENOENT && g_logFolder[0]) {
        ::mkdir(g_logFolder, 0700);
        fd = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    return fd;
}

// Writes the report to one descriptor. The frames are written straight
// from the stack by backtrace_symbols_fd (no allocation).
void writeReport(int fd, const char *name, const char *reason, void *const *frames, int frameCount)
{
    writeText(fd, "\n\n[Crash] Exception: ");
    writeText(fd, name);
    writeText(fd, "\nReason: ");
    writeText(fd, reason && *reason ? reason : "Unknown reason");
    writeText(fd, "\nStack Trace:\n");
    backtrace_symbols_fd(frames, frameCount, fd);
    writeText(fd, "\n\n");
}

void report(const char *name, const char *reason)
{
    void *frames[64];
    // Frames are captured first. RunLog is then flushed, and the same frames are written to both
    // outputs.
    const int frameCount = backtrace(frames, 64);
    RunLog::flushAllForCrash();
    writeReport(STDOUT_FILENO, name, reason, frames, frameCount);
    const int fd = openLog();
    if (fd >= 0) {
        writeReport(fd, name, reason, frames, frameCount);
        ::close(fd);
    }
}

void onSignal(int number)
{
    if (!g_reporting) {
        g_reporting = 1;
        const SignalInfo *info = nullptr;
        for (const SignalInfo &candidate : kSignals)
            if (candidate.number == number)
                info = &candidate;
        // A signal missing from kSignals is reported as "signal" with "Unknown reason".
        report(info ? info->name : "signal", info ? info->reason : nullptr);
    }
    // The default action follows once this handler returns (the signal is
    // blocked until then).
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void onTerminate()
{
    if (!g_reporting) {
        g_reporting = 1; // the abort() below must not write a second report
        // Not a signal handler: allocating is allowed here.
        QByteArray name = "std::terminate";
        QByteArray reason;
        if (std::exception_ptr current = std::current_exception()) {
            if (const std::type_info *type = abi::__cxa_current_exception_type()) {
                int status = 0;
                char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
                // Falls back to the mangled name when demangling fails. __cxa_demangle allocates
                // its result with malloc, so it is released with free.
                name = status == 0 && demangled ? QByteArray(demangled) : QByteArray(type->name());
                std::free(demangled);
            }
            // Rethrowing is the only way to reach what(). A non-std exception leaves reason empty,
            // which writeReport prints as "Unknown reason".
            try {
                std::rethrow_exception(current);
            } catch (const std::exception &e) {
                reason = e.what();
            } catch (...) {
            }
        }
        report(name.constData(), reason.constData());
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

void copyPath(char *target, const QByteArray &source)
{
    const size_t length = std::min(size_t(source.size()), kPathCapacity - 1);
    std::memcpy(target, source.constData(), length);
    target[length] = '\0';
}

} // namespace

namespace CrashLog {

QString defaultPath() { return Folders::desktop() + QStringLiteral("/crash.log"); }

void install(const QString &path)
{
    copyPath(g_logPath, QFile::encodeName(path));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path with no slash, or with only a leading one, leaves the folder empty, so openLog never
    // calls mkdir.
    copyPath(g_logFolder, slash > 0 ? QFile::encodeName(path.left(slash)) : QByteArray());

    // Repeated calls only update the paths above. The handlers and the alternate stack are
    // installed once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // backtrace() loads libgcc on its first call, which allocates: do it now.
    void *warmUp[4];
    backtrace(warmUp, 4);
    g_previousTerminate = std::set_terminate(onTerminate);
    // A stack overflow leaves no stack for the handler: give it its own.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    for (const SignalInfo &info : kSignals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        // SA_ONSTACK runs the handler on the alternate stack. The empty mask blocks nothing beyond
        // the handled signal itself.
        action.sa_flags = SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(info.number, &action, nullptr);
    }
}

} // namespace CrashLog
