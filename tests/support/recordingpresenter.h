#pragma once

// A message-box presenter for tests: records every box and answers with the
// first button, or with the button named by answerWith() when the box has it. Install with installRecordingPresenter(); the headless
// presenter comes back when the guard goes out of scope.

#include "platform/messagebox.h"

#include <QList>

#include <algorithm>

#include <memory>
#include <mutex>

class RecordingPresenter : public MessageBoxPresenter {
public:
    void present(const MessageBoxRequest &request, std::function<void(int)> onButton) override
    {
        int answer = 0;
        {
            std::lock_guard lock(m_mutex);
            m_boxes.append(request);
            answer = std::max(0, int(request.buttons.indexOf(m_answer)));
        }
        if (onButton)
            onButton(answer);
    }
    // Later boxes that offer a button with this text are answered with it.
    void answerWith(const QString &buttonText)
    {
        std::lock_guard lock(m_mutex);
        m_answer = buttonText;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_boxes.clear();
    }
    QList<MessageBoxRequest> boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    mutable std::mutex m_mutex;
    QList<MessageBoxRequest> m_boxes;
    QString m_answer;
};

struct RecordingPresenterGuard {
    std::shared_ptr<RecordingPresenter> presenter;
    ~RecordingPresenterGuard() { MessageBoxes::setPresenter(nullptr); }
    RecordingPresenter *operator->() const { return presenter.get(); }
};

inline RecordingPresenterGuard installRecordingPresenter()
{
    auto presenter = std::make_shared<RecordingPresenter>();
    MessageBoxes::setPresenter(presenter);
    return RecordingPresenterGuard{presenter};
}
