#pragma once

// A ProcessRunner for tests: records every request and lets a handler answer
// it. A request the handler leaves alone (returns nullopt), or any request
// when there is no handler, fails the test and does not run: a test says
// which programs may really run by answering with runReal(request).
// Install with installScriptedRunner(); the real runner is restored when the
// returned guard goes out of scope.

#include "platform/process.h"

#include <gtest/gtest.h>

#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ScriptedProcessRunner : public ProcessRunner {
public:
    using Handler = std::function<std::optional<ProcessResult>(const ProcessRequest &)>;

    explicit ScriptedProcessRunner(Handler handler = {}) : m_handler(std::move(handler)) {}

    ProcessResult run(const ProcessRequest &request) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        if (m_handler) {
            if (auto answer = m_handler(request))
                return *answer;
        }
        ADD_FAILURE() << "unexpected command: " << commandLineOf(request).toStdString();
        ProcessResult refused;
        refused.errorText = QStringLiteral("not expected by the test");
        return refused;
    }

    // Runs `request` with the real runner (for handlers that let it through).
    static ProcessResult runReal(const ProcessRequest &request)
    {
        SystemProcessRunner real;
        return real.run(request);
    }

    QList<ProcessRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // The command line of a shell request (`<shell> -c <line>`), else program + arguments.
    static QString commandLineOf(const ProcessRequest &request)
    {
        if (request.arguments.size() == 2 && request.arguments.first() == QStringLiteral("-c"))
            return request.arguments.at(1);
        return (QStringList{request.program} + request.arguments).join(QLatin1Char(' '));
    }

    static ProcessResult answer(int exitStatus, const QByteArray &standardOutput = {},
                                const QByteArray &standardError = {})
    {
        ProcessResult result;
        result.started = true;
        result.exitStatus = exitStatus;
        result.standardOutput = standardOutput;
        result.standardError = standardError;
        return result;
    }

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    QList<ProcessRequest> m_requests;
};

struct ScriptedRunnerGuard {
    std::shared_ptr<ScriptedProcessRunner> runner;
    ~ScriptedRunnerGuard() { setProcessRunner(nullptr); }
    ScriptedProcessRunner *operator->() const { return runner.get(); }
};

inline ScriptedRunnerGuard installScriptedRunner(ScriptedProcessRunner::Handler handler = {})
{
    auto runner = std::make_shared<ScriptedProcessRunner>(std::move(handler));
    setProcessRunner(runner);
    return ScriptedRunnerGuard{runner};
}
