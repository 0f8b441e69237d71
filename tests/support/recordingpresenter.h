#pragma once

// A message-box presenter for tests: records every box and answers with the
// first button. Install with installRecordingPresenter(); the headless
// presenter comes back when the guard goes out of scope.

#include "platform/messagebox.h"

#include <QList>

#include <memory>
#include <mutex>

class RecordingPresenter : public MessageBoxPresenter {
public:
    void present(const MessageBoxRequest &request, std::function<void(int)> onButton) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_boxes.append(request);
        }
        if (onButton)
            onButton(0);
    }
    QList<MessageBoxRequest> boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    mutable std::mutex m_mutex;
    QList<MessageBoxRequest> m_boxes;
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
