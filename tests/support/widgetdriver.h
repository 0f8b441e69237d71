#pragma once

// Driving widgets as a user would in tests (offscreen): find by object name,
// wait for a condition while events run, click rows of item views.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <functional>

// Runs events until `condition` holds or `timeoutMs` passes; returns the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The visible top-level widget (dialog, menu ...) of type T named `name`, or null.
template <typename T = QWidget>
T *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == name)
            if (T *typed = qobject_cast<T *>(widget))
                return typed;
    return nullptr;
}

// The child of `root` named `name` (fails the test when missing).
template <typename T>
T *child(QObject *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found)
        ADD_FAILURE() << "no child named " << name.toStdString();
    return found;
}

// Clicks the point `at` (viewport coordinates) of a view.
inline void clickInView(QAbstractItemView *view, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(view->viewport(), button, {}, at);
}

// Clicks the middle of the row's right half (away from tick circles).
inline void clickRow(QAbstractItemView *view, int row)
{
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    clickInView(view, QPoint(rect.left() + rect.width() * 3 / 4, rect.center().y()));
}

// Closes every visible dialog (as Esc would) so the next test starts clean.
inline void closeDialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    QApplication::processEvents();
}
