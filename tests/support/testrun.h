#pragma once

// A run context for tests of single units: a log of its own in a private
// folder, a cancel flag the test may set, an optional observer and a
// private work folder, all removed with the object.

#include "engine/runcontext.h"
#include "platform/privatefolder.h"
#include "support/logcapture.h"

#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <mutex>

class TestRun {
public:
    explicit TestRun(RunObserver *observer = nullptr)
        : m_log(m_logFolder.path()), m_context(m_log, m_cancel, observer, m_work.path())
    {
        m_log.setEchoToStandardOutput(false);
    }

    const RunContext &context() const { return m_context; }
    RunLog &log() { return m_log; }
    QString workFolder() const { return m_work.path(); }
    QString workFile(const QString &name) const { return m_context.workFile(name); }
    void cancel() { m_cancel.cancel(); }

    QStringList messages() { return loggedMessages(m_log); }
    QString text() { return loggedText(m_log); }

private:
    QTemporaryDir m_logFolder;
    RunLog m_log;
    CancelFlag m_cancel;
    PrivateFolder m_work{QStringLiteral("tessaro-test")};
    RunContext m_context;
};

// Records every progress report.
class RecordingObserver : public RunObserver {
public:
    struct Report {
        RunPhase phase;
        int done;
        int total;
    };
    void progress(RunPhase phase, int done, int total) override
    {
        std::lock_guard lock(m_mutex);
        m_reports.append({phase, done, total});
        if (m_onProgress)
            m_onProgress(phase, done, total);
    }
    QList<Report> reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    // Called on every report (from the run's thread).
    std::function<void(RunPhase, int, int)> m_onProgress;

private:
    mutable std::mutex m_mutex;
    QList<Report> m_reports;
};

// Answers a run's questions from a script and records them: open passwords
// in order (nothing once the list is used up), and one answer for every
// yes/no question.
class ScriptedObserver : public RunObserver {
public:
    ScriptedObserver(QStringList passwords = {}, bool confirmAnswer = false)
        : m_passwords(std::move(passwords)), m_confirmAnswer(confirmAnswer)
    {
    }
    std::optional<QString> openPassword(const QString &fileName, int attempt) override
    {
        std::lock_guard lock(m_mutex);
        m_passwordRequests.append({fileName, attempt});
        if (m_passwords.isEmpty())
            return std::nullopt;
        return m_passwords.takeFirst();
    }
    bool confirm(const QString &title, const QString &text) override
    {
        std::lock_guard lock(m_mutex);
        m_questions.append(title + QLatin1Char('\n') + text);
        return m_confirmAnswer;
    }
    QList<QPair<QString, int>> passwordRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_passwordRequests;
    }
    QStringList questions() const
    {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_passwords;
    bool m_confirmAnswer;
    QList<QPair<QString, int>> m_passwordRequests;
    QStringList m_questions;
};
