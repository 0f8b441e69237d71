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

#ifdef TESSARO_WIDGET_TESTS

#include "store/databasemanager.h"
#include "support/pdftools.h"
#include "ui/viewer/pagecolumnview.h"
#include "ui/viewer/pagerenderer.h"
#include "ui/viewer/pdfviewerview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

// A viewer on documents and seals kept in the test's own store (the test
// process has a private HOME). Every test starts with an empty store.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_sealPath = makeSealPng(m_dir.filePath(QStringLiteral("seal.png")));
        clearStore();
    }
    void TearDown() override { clearStore(); }

    static void clearStore()
    {
        DatabaseManager &store = DatabaseManager::shared();
        for (const Seal &seal : store.getAllSeals())
            store.deleteSeal(seal.id);
        for (const PdfFile &file : store.getAllPdfFiles())
            store.deletePdfFile(file.path);
    }

    PdfFile document(const QList<FixturePage> &pages, const QString &name = QStringLiteral("doc.pdf"))
    {
        PdfFile file;
        file.path = makeFixturePdf(m_dir.filePath(name), pages);
        file.fileName = name;
        file.pageCount = pages.size();
        file.id = DatabaseManager::shared().addPdfFile(file);
        return file;
    }
    PdfFile a4Document(int pages) { return document(QList<FixturePage>(pages)); }

    Seal addSeal(const QString &name, const std::function<void(Seal &)> &edit = {})
    {
        Seal seal;
        seal.name = name;
        seal.path = m_sealPath;
        if (edit)
            edit(seal);
        seal.id = DatabaseManager::shared().addSeal(seal);
        return seal;
    }

    static SealedItem store(SealedItem item)
    {
        item.id = DatabaseManager::shared().addSealedItem(item);
        return item;
    }

    // Stores an item placed at (x, y) percent; `addedTime` orders the list.
    SealedItem placeItem(const PdfFile &file, const Seal &seal, int page, double x, double y, int64_t addedTime,
                         double rotation = 0)
    {
        SealedItem item;
        item.pdfPath = file.path;
        item.sealId = seal.id;
        item.pageNumber = page;
        item.xPercentage = x;
        item.yPercentage = y;
        item.rotation = rotation;
        item.addedTime = addedTime;
        return store(item);
    }

    // Stores a cross-page run of `seal` over first..last at `y` percent.
    QList<SealedItem> placeRun(const PdfFile &file, const Seal &seal, int first, int last, double y,
                               int64_t addedTime)
    {
        QList<SealedItem> run;
        for (int page = first; page <= last; ++page) {
            SealedItem item;
            item.pdfPath = file.path;
            item.sealId = seal.id;
            item.pageNumber = page;
            item.xPercentage = 100;
            item.yPercentage = y;
            item.isContinuous = true;
            item.startPage = first;
            item.endPage = last;
            item.addedTime = addedTime;
            run.append(store(item));
        }
        return run;
    }

    static QList<SealedItem> storedItems(const PdfFile &file)
    {
        return DatabaseManager::shared().getSealedItems(file.path);
    }
    static std::optional<SealedItem> storedItem(const PdfFile &file, int64_t id)
    {
        for (const SealedItem &item : storedItems(file)) {
            if (item.id == id)
                return item;
        }
        return std::nullopt;
    }

    QTemporaryDir m_dir;
    QString m_sealPath;
};

inline PageColumnView *columnOf(QWidget &viewer)
{
    return viewer.findChild<PageColumnView *>(QStringLiteral("pageColumn"));
}

// Waits until the current page's image is on screen (not its blank stand-in).
inline bool currentPageRendered(QWidget &viewer)
{
    PageColumnView *column = columnOf(viewer);
    return waitUntil([column] {
        const int page = std::max(1, column->currentPage());
        const ViewMapping m = column->mapping(page);
        return column->renderer() && !column->renderer()->image(page - 1, m.pixelSize()).isNull();
    });
}

// The viewport point of (x, y) percent of page `page`.
inline QPointF pointOnPage(PageColumnView *column, int page, double x, double y)
{
    return column->pageRect(page).topLeft() + column->mapping(page).viewFromPercent(x, y);
}

// Scrolls the column so that (x, y) percent of page `page` is in view, and
// returns that point in viewport pixels.
inline QPointF revealOnPage(PageColumnView *column, int page, double x, double y)
{
    const QPointF inPage = column->mapping(page).viewFromPercent(x, y);
    const QPointF onScreen = column->pageRect(page).topLeft() + inPage;
    QScrollBar *bar = column->verticalScrollBar();
    bar->setValue(bar->value() + int(onScreen.y() - column->viewport()->height() / 2.0));
    return pointOnPage(column, page, x, y);
}

inline void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &pos,
                      Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Press at `from`, move through `steps` points to `to`, release there.
inline void dragOn(QWidget *widget, const QPointF &from, const QPointF &to, int steps = 5)
{
    sendMouse(widget, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * (double(i) / steps));
    sendMouse(widget, QEvent::MouseButtonRelease, to);
}

inline void clickOn(QWidget *widget, const QPointF &pos)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos);
    sendMouse(widget, QEvent::MouseButtonRelease, pos);
}

inline void clickButton(QWidget &window, const QString &objectName)
{
    auto *button = window.findChild<QAbstractButton *>(objectName);
    ASSERT_NE(button, nullptr) << objectName.toStdString();
    button->click();
}

// Picks row `row` of the open seal picker called `pickerName`.
inline void pickSeal(QWidget &window, int row, const QString &pickerName = QStringLiteral("sealSelectionView"))
{
    QWidget *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        picker = window.findChild<QWidget *>(pickerName);
        return picker && picker->isVisible();
    }));
    auto *list = picker->findChild<QListWidget *>(QStringLiteral("sealSelectionList"));
    ASSERT_NE(list, nullptr);
    ASSERT_LT(row, list->count());
    const QRect rect = list->visualItemRect(list->item(row));
    sendMouse(list->viewport(), QEvent::MouseButtonPress, rect.center());
    sendMouse(list->viewport(), QEvent::MouseButtonRelease, rect.center());
    ASSERT_TRUE(waitUntil([&] { return !window.findChild<QWidget *>(pickerName) || !picker->isVisible(); }));
}

// Picks the row of the seal called `name` in the open picker `pickerName`.
inline void pickSeal(QWidget &window, const QString &name, const QString &pickerName)
{
    QWidget *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = window.findChild<QWidget *>(pickerName)) != nullptr; }));
    auto *list = picker->findChild<QListWidget *>(QStringLiteral("sealSelectionList"));
    for (int row = 0; row < list->count(); ++row) {
        auto *label = list->itemWidget(list->item(row))->findChild<QLabel *>(QStringLiteral("sealName"));
        if (label && label->text() == name) {
            pickSeal(window, row, pickerName);
            return;
        }
    }
    FAIL() << "no seal called " << name.toStdString();
}

#endif
