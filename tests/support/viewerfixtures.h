#pragma once

// Fixtures of the viewer's widget tests: waiting for the event loop, a
// message-box presenter that answers with a chosen button, and where grabs
// of windows go.

#include "platform/messagebox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QList>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

// Runs the event loop until `condition` holds or `timeoutMs` passed; true
// when it holds.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Records every box and answers with `answer` (a button index; boxes with
// fewer buttons get their first).
class AnsweringPresenter : public MessageBoxPresenter {
public:
    int answer = 0;

    void present(const MessageBoxRequest &request, std::function<void(int)> onButton) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_boxes.append(request);
        }
        if (onButton)
            onButton(answer < request.buttons.size() ? answer : 0);
    }
    QList<MessageBoxRequest> boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_boxes.clear();
    }

private:
    mutable std::mutex m_mutex;
    QList<MessageBoxRequest> m_boxes;
};

struct AnsweringPresenterGuard {
    std::shared_ptr<AnsweringPresenter> presenter = std::make_shared<AnsweringPresenter>();
    AnsweringPresenterGuard() { MessageBoxes::setPresenter(presenter); }
    ~AnsweringPresenterGuard() { MessageBoxes::setPresenter(nullptr); }
    AnsweringPresenter *operator->() const { return presenter.get(); }
};

// Where tests put the window grabs they save for people to look at:
// "screenshots" under the test's working folder (the build tree).
inline QString screenshotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return QDir(QStringLiteral("screenshots")).absoluteFilePath(name);
}
