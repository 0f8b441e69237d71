#pragma once

// What a long operation of the engine and the finishing steps takes from its
// caller instead of reading process-wide state: the run's log, a cancel
// flag, and an observer that hears about progress and answers questions.
//
// A RunContext is made by the run (see generation/stampingrun.h) and handed
// down by reference to every step; steps check isCancelled() between units
// of work (pages, documents, steps, signature positions) and pass
// childCancelHook() to the child processes they start, so cancelling also
// ends a running child.

#include "engine/runlog.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// The phases a run reports progress for.
enum class RunPhase {
    Pages,             // pages of the document being stamped
    Documents,         // documents of a batch
    Signatures,        // signature positions of the document
    PythonPreparation, // checking (and installing) the Python packages
};

// Hears about a run while it works. Every call comes from the run's own
// thread; an implementation that drives a GUI moves the news to its main
// thread itself. Answers to questions block the run until they are given.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // `done` of `total` units of `phase` are finished (0 <= done <= total).
    virtual void progress(RunPhase phase, int done, int total);

    // The open password of `fileName` (attempt 1, 2, 3 ...), or nothing to
    // give up. The default gives up at once.
    virtual std::optional<QString> openPassword(const QString &fileName, int attempt);

    // A yes/no question (`title`, `text`); true means go on. The default
    // answers no.
    virtual bool confirm(const QString &title, const QString &text);
};

// Thread-safe cancel flag shared by a run and whoever may stop it.
class CancelFlag {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};

class RunContext {
public:
    // `observer` may be null (nobody listens, questions get the defaults).
    // `workFolder` is the run's private folder (mode 0700) where every
    // intermediate file of the run is made.
    RunContext(RunLog &log, const CancelFlag &cancel, RunObserver *observer, QString workFolder);

    RunLog &log() const { return m_log; }
    void log(const QString &message) const { m_log.line(message); }

    // The run's private folder, and a path `name` inside it (not created).
    QString workFolder() const { return m_workFolder; }
    QString workFile(const QString &name) const;
    // The same run with another private folder (one document of a batch
    // gets a folder of its own inside the run's).
    RunContext withWorkFolder(const QString &folder) const;

    bool isCancelled() const { return m_cancel.isCancelled(); }
    // For ProcessRequest::cancelled: true once the run is cancelled.
    std::function<bool()> childCancelHook() const;

    void progress(RunPhase phase, int done, int total) const;
    std::optional<QString> openPassword(const QString &fileName, int attempt) const;
    bool confirm(const QString &title, const QString &text) const;

    // A context with the default log, a flag nobody sets, no observer and a
    // private folder that lives as long as the process: for callers outside
    // any run (the facade, tests of single units).
    static RunContext &detached();

private:
    RunLog &m_log;
    const CancelFlag &m_cancel;
    RunObserver *m_observer;
    QString m_workFolder;
};
