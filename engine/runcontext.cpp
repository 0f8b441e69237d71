/*
 * Forwards a run's log, cancel flag and observer to its steps. The log and flag are held by
 * reference, so they must outlive every context and copy made from them. Progress, password and
 * confirm calls reach the observer only when one is set; otherwise they get nothing or no.
 */
#include "engine/runcontext.h"

#include "platform/privatefolder.h"

void RunObserver::progress(RunPhase, int, int) {}

std::optional<QString> RunObserver::openPassword(const QString &, int) { return std::nullopt; }

bool RunObserver::confirm(const QString &, const QString &) { return false; }

RunContext::RunContext(RunLog &log, const CancelFlag &cancel, RunObserver *observer, QString workFolder)
    : m_log(log), m_cancel(cancel), m_observer(observer), m_workFolder(std::move(workFolder))
{
}

QString RunContext::workFile(const QString &name) const { return m_workFolder + QLatin1Char('/') + name; }

// The copy shares this run's log, cancel flag and observer; only the folder differs.
RunContext RunContext::withWorkFolder(const QString &folder) const
{
    return RunContext(m_log, m_cancel, m_observer, folder);
}

std::function<bool()> RunContext::childCancelHook() const
{
    // The hook captures the flag's address, not the context, so it stays usable after this
    // RunContext is gone, as long as the flag lives.
    const CancelFlag *flag = &m_cancel;
    return [flag] { return flag->isCancelled(); };
}

void RunContext::progress(RunPhase phase, int done, int total) const
{
    if (m_observer)
        m_observer->progress(phase, done, total);
}

std::optional<QString> RunContext::openPassword(const QString &fileName, int attempt) const
{
    return m_observer ? m_observer->openPassword(fileName, attempt) : std::nullopt;
}

bool RunContext::confirm(const QString &title, const QString &text) const
{
    return m_observer && m_observer->confirm(title, text);
}

RunContext &RunContext::detached()
{
    // Function-local statics are built on the first call and live until the process exits, so the
    // returned reference stays valid.
    static const CancelFlag never;
    static PrivateFolder folder;
    static RunContext context(RunLog::defaultLog(), never, nullptr, folder.path());
    return context;
}
