#include "engine/runcontext.h"

void RunObserver::progress(RunPhase, int, int) {}

std::optional<QString> RunObserver::openPassword(const QString &, int) { return std::nullopt; }

bool RunObserver::confirm(const QString &, const QString &) { return false; }

RunContext::RunContext(RunLog &log, const CancelFlag &cancel, RunObserver *observer)
    : m_log(log), m_cancel(cancel), m_observer(observer)
{
}

std::function<bool()> RunContext::childCancelHook() const
{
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
    static const CancelFlag never;
    static RunContext context(RunLog::defaultLog(), never, nullptr);
    return context;
}
