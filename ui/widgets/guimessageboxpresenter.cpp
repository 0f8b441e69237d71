#include "ui/widgets/guimessageboxpresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

const char *const GuiMessageBoxPresenter::boxObjectName = "messageBox";

GuiMessageBoxPresenter::GuiMessageBoxPresenter(QWidget *parentWindow) : m_parent(parentWindow) {}

void GuiMessageBoxPresenter::present(const MessageBoxRequest &request, std::function<void(int)> onButton)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return HeadlessMessageBoxPresenter().present(request, std::move(onButton));
    if (QThread::currentThread() == app->thread()) {
        const int answer = showOnGuiThread(request);
        if (onButton)
            onButton(answer);
        return;
    }
    // The caller's thread waits: a run must not go on (or finish and be
    // reported) before the user has read its box and chosen.
    QMetaObject::invokeMethod(
        app,
        [this, request, onButton = std::move(onButton)] {
            const int answer = showOnGuiThread(request);
            if (onButton)
                onButton(answer);
        },
        Qt::BlockingQueuedConnection);
}

int GuiMessageBoxPresenter::showOnGuiThread(const MessageBoxRequest &request)
{
    // Over whatever the user is looking at: an open dialog (the viewer, a
    // settings dialog) comes before the main window.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = m_parent && m_parent->isVisible() ? m_parent.data() : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setObjectName(QLatin1String(boxObjectName));
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const bool asks = request.buttons.contains(QStringLiteral("取消"));
    box.setIcon(asks ? QMessageBox::Question : QMessageBox::Information);
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.title);
    if (!request.text.isEmpty() && request.text != request.title)
        box.setInformativeText(request.text);

    const QStringList buttons = request.buttons.isEmpty() ? QStringList{QStringLiteral("确定")} : request.buttons;
    QList<QAbstractButton *> made;
    for (int i = 0; i < buttons.size(); ++i) {
        // Roles only place the buttons on screen; the answer is the index.
        QPushButton *button = box.addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("messageBoxButton%1").arg(i));
        made.append(button);
    }
    box.setDefaultButton(static_cast<QPushButton *>(made.first()));
    // Esc and closing the window mean "取消" where the box offers it, else
    // the first (acknowledging) button; never a destructive choice.
    const int escapeIndex = std::max(0, int(buttons.indexOf(QStringLiteral("取消"))));
    box.setEscapeButton(made.at(escapeIndex));
    box.exec();
    const int index = int(made.indexOf(box.clickedButton()));
    return index >= 0 ? index : escapeIndex;
}
