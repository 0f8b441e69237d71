#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Child processes. Everything the application starts (the shell, python3,
// openssl, pdftoppm in tests) goes through processRunner(), so tests can
// swap in a scripted runner where the real program is not the point.
struct ProcessRequest {
    QString program;                       // absolute path or a name on PATH
    QStringList arguments;
    QMap<QString, QString> extraEnvironment; // added to (and overriding) the inherited environment
    QStringList removedEnvironment;        // variables not passed on
    QByteArray standardInput;
    bool mergeChannels = false;            // standard error into standard output
    QString workingDirectory;
    // Longest the child may run, in milliseconds; 0: no limit. A child that
    // takes longer is killed (with everything it started).
    int timeoutMs = 0;
    // Polled while the child runs (several times a second); when it returns
    // true the child is killed (with everything it started).
    std::function<bool()> cancelled;
};

struct ProcessResult {
    bool started = false;  // false: the program could not be started
    int exitStatus = -1;   // exit code; -1 when it crashed or never started
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;     // why it could not start or crashed, empty otherwise
    bool timedOut = false; // killed because it ran past timeoutMs
    bool cancelled = false; // killed because `cancelled` said so
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs the program to its end, its time-out or its cancellation. Both
    // pipes are drained while it runs, so a child writing any amount of
    // output never blocks. The child leads a process group of its own, so
    // killing it also ends the programs it started. Thread-safe.
    virtual ProcessResult run(const ProcessRequest &request) = 0;
};

// The real runner (QProcess).
class SystemProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest &request) override;
};

ProcessRunner &processRunner();
void setProcessRunner(std::shared_ptr<ProcessRunner> runner); // nullptr restores the real one
