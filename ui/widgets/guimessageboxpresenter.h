#pragma once

#include "platform/messagebox.h"

#include <QPointer>
#include <QWidget>

// Shows the message boxes of the whole program as QMessageBox windows on the
// GUI thread: window-modal over the parent window when one is set and
// visible (or over the open dialog), application-modal otherwise. The box's title is its bold first
// line (window titles are easy to miss), its text below.
//
// present() may be called from any thread. On the GUI thread it returns
// after the user answered; on another thread (a stamping run) that thread
// waits until the box was answered on the GUI thread. `onButton` is always
// called on the GUI thread, with the index of the pressed button (Esc and
// closing the box count as "取消" when the box has it, else as the first).
class GuiMessageBoxPresenter : public MessageBoxPresenter {
public:
    explicit GuiMessageBoxPresenter(QWidget *parentWindow = nullptr);
    void setParentWindow(QWidget *parentWindow) { m_parent = parentWindow; }
    void present(const MessageBoxRequest &request, std::function<void(int)> onButton) override;

    // The object name of the shown QMessageBox ("messageBox"); its buttons
    // are named "messageBoxButton0", "messageBoxButton1", ...
    static const char *const boxObjectName;

private:
    int showOnGuiThread(const MessageBoxRequest &request);

    QPointer<QWidget> m_parent;
};
