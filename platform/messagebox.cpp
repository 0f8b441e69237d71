/*
 * Keeps one process-wide presenter behind a mutex and sends every alert to it. presenter()
 * installs the headless one the first time it finds none, and show() looks the presenter up on
 * each call, so setPresenter() takes effect from the next alert on.
 */
#include "platform/messagebox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex presenterMutex;
std::shared_ptr<MessageBoxPresenter> currentPresenter;
} // namespace

void HeadlessMessageBoxPresenter::present(const MessageBoxRequest &request,
                                          std::function<void(int)> onButton)
{
    const QString line = QStringLiteral("[%1] %2\n  buttons: %3\n")
                             .arg(request.title, request.text, request.buttons.join(QStringLiteral(" | ")));
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
    // The headless presenter answers at once on the caller's thread, with index 0, the default
    // button.
    if (onButton)
        onButton(0);
}

namespace MessageBoxes {

void setPresenter(std::shared_ptr<MessageBoxPresenter> p)
{
    std::lock_guard lock(presenterMutex);
    currentPresenter = std::move(p);
}

std::shared_ptr<MessageBoxPresenter> presenter()
{
    std::lock_guard lock(presenterMutex);
    // Creating it under the lock means two threads asking at once end up with the same headless
    // instance.
    if (!currentPresenter)
        currentPresenter = std::make_shared<HeadlessMessageBoxPresenter>();
    return currentPresenter;
}

void show(const QString &title, const QString &text, const QStringList &buttons,
          std::function<void(int)> onButton)
{
    presenter()->present({title, text, buttons}, std::move(onButton));
}

} // namespace MessageBoxes
