#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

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
};

struct ProcessResult {
    bool started = false;  // false: the program could not be started
    int exitStatus = -1;   // exit code; -1 when it crashed or never started
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;     // why it could not start or crashed, empty otherwise
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs the program to its end. Both pipes are drained while it runs, so
    // a child writing any amount of output never blocks. Thread-safe.
    virtual ProcessResult run(const ProcessRequest &request) = 0;
};

// The real runner (QProcess).
class SystemProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest &request) override;
};

ProcessRunner &processRunner();
void setProcessRunner(std::shared_ptr<ProcessRunner> runner); // nullptr restores the real one
