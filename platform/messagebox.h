#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A modal alert: a title, a text and one to three buttons, the first being
// the default. The engine and the finishing steps only ever ask for one
// through MessageBoxes::show(); who shows it (a window on the GUI thread, a
// line on the terminal, a recorder in tests) is decided by the presenter.
struct MessageBoxRequest {
    QString title;
    QString text;
    QStringList buttons;
};

class MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Shows the box. May return before the user answers; onButton (if set)
    // is called with the index of the pressed button, on the presenter's
    // thread of choice. May be called from any thread.
    virtual void present(const MessageBoxRequest &request, std::function<void(int)> onButton) = 0;
};

// Prints "[title] text" and the buttons to standard output and answers
// with the first button at once.
class HeadlessMessageBoxPresenter : public MessageBoxPresenter {
public:
    void present(const MessageBoxRequest &request, std::function<void(int)> onButton) override;
};

namespace MessageBoxes {

// Installs the process-wide presenter (the headless one until then).
void setPresenter(std::shared_ptr<MessageBoxPresenter> presenter);
std::shared_ptr<MessageBoxPresenter> presenter();

void show(const QString &title, const QString &text, const QStringList &buttons,
          std::function<void(int)> onButton = {});

} // namespace MessageBoxes
