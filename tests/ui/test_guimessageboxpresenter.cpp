// Message boxes asked for by a worker thread are shown on the GUI thread
// and the worker waits for the answer.
#include "support/widgetdriver.h"
#include "ui/widgets/guimessageboxpresenter.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Looks up the visible top-level message box that carries the presenter's object name. The polling
// timer below treats a null result as "not shown yet".
QMessageBox *shownBox() { return visibleTopLevel<QMessageBox>(QString::fromLatin1(GuiMessageBoxPresenter::boxObjectName)); }

// The box runs its own event loop: act on it from a timer inside that loop.
void whenBoxShown(std::function<void(QMessageBox *)> act)
{
    // The timer has no parent and deletes itself once it has acted, so it outlives this function.
    // It polls because the box runs modally: the caller cannot act on it after present() returns.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QMessageBox *box = shownBox()) {
            // Stopping before act keeps act from running twice if the timer fires again while act
            // processes events. deleteLater is used because this lambda is still running inside
            // the timer's own signal.
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    // Started before the box exists. The 10 ms ticks then fire from inside the box's own event
    // loop.
    timer->start(10);
}

TEST(GuiMessageBoxPresenter, workerWaitsForTheAnswerGivenOnTheGuiThread)
{
    QWidget window;
    window.show();
    GuiMessageBoxPresenter presenter(&window);
    // Atomics, because the worker writes these values while the GUI thread reads them.
    std::atomic<int> answer{-1};
    std::atomic<bool> returned{false};
    // A plain pointer is enough here: it is read only after worker->wait(), and the join orders
    // the write before that read.
    QThread *answeredOn = nullptr;

    // QThread::create only wraps the lambda. Nothing runs until start() below, so the timer is
    // armed before present() can show a box.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // present() blocks this worker until the user answers. returned turns true only after the
        // callback has run.
        presenter.present({QStringLiteral("生成成功"), QStringLiteral("文件已保存"),
                           {QStringLiteral("确定"), QStringLiteral("打开文件"), QStringLiteral("打开文件夹")}},
                          [&](int button) {
                              // Records the thread the answer is delivered on. The last check
                              // expects the application's GUI thread.
                              answeredOn = QThread::currentThread();
                              answer = button;
                          });
        returned = true;
    }));
    bool seen = false;
    whenBoxShown([&](QMessageBox *box) {
        seen = true;
        EXPECT_EQ(box->text(), QStringLiteral("生成成功"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("文件已保存"));
        // The first label, 确定, becomes the default button.
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("确定"));
        // returned is still false while the box is up, which shows that present() is blocking the
        // worker.
        EXPECT_FALSE(returned); // still waiting for the user
        // The buttons are named messageBoxButton<N> by index. Clicking index 2, 打开文件夹, must report
        // 2 to the callback.
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("messageBoxButton2")), Qt::LeftButton);
    });
    worker->start();
    // waitUntil keeps the GUI event loop running, so the box can be shown and the timer can fire.
    // Calling worker->wait() first would block the very thread the box needs.
    ASSERT_TRUE(waitUntil([&] { return returned.load(); }));
    EXPECT_TRUE(seen);
    // Joins before answeredOn and answer are read.
    worker->wait();
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(answeredOn, QApplication::instance()->thread());
}

TEST(GuiMessageBoxPresenter, escapeMeansCancelWhereTheBoxOffersIt)
{
    GuiMessageBoxPresenter presenter;
    // Escape answers the index of 取消 wherever it appears: 0 for {取消, 删除} and 1 for {确定, 取消}. With
    // 确定 alone, Escape answers 0.
    for (const auto &[buttons, expected] :
         {std::pair{QStringList{"取消", "删除"}, 0}, std::pair{QStringList{"确定", "取消"}, 1}, std::pair{QStringList{"确定"}, 0}}) {
        int answer = -1;
        // Armed before present(), because present() on the GUI thread runs the box modally and
        // returns only after an answer.
        whenBoxShown([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
        // Called on the GUI thread here with empty informative text. The answer is already set
        // when present() returns, which is why the check reads it at once.
        presenter.present({QStringLiteral("确认删除"), QString(), buttons}, [&](int button) { answer = button; });
        EXPECT_EQ(answer, expected) << buttons.join(',').toStdString();
    }
}

} // namespace
