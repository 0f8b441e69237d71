#pragma once

// Driving the dialogs' fields in tests as a user would (on top of
// widgetdriver.h): text typed with key events or committed as by an input
// method, check boxes clicked on their box, combo box entries picked from
// the open popup, and the file chooser answered in place of the user.
// Header-only; for the widget tests (tests/ui) only.

#include "support/widgetdriver.h"
#include "ui/widgets/filechooser.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

// Types `text` into the focused field: ASCII key by key, other text (Chinese)
// as the input method would commit it.
inline void typeText(QWidget *widget, const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(widget, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
}

// Selects everything in the field and types `text` over it.
inline void typeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

// Clicks the box of a check box (its middle may lie beyond its label).
inline void clickCheckBox(QCheckBox *check)
{
    QStyleOptionButton option;
    option.initFrom(check);
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    QTest::mouseClick(check, Qt::LeftButton, {}, box.center());
}

// Opens the popup and clicks the entry whose text is `text`. False when
// there is no such entry.
inline bool pickEntry(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    if (index < 0)
        return false;
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    const QModelIndex item = view->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    view->scrollTo(item);
    const QPoint centre = view->visualRect(item).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    return combo->currentIndex() == index;
}

// Answers the file chooser with `paths` while it lives, and remembers what
// was asked.
class ScriptedFileChooser {
public:
    explicit ScriptedFileChooser(QStringList paths = {}) : m_paths(std::move(paths))
    {
        FileChooser::setHandler([this](const FileChooserRequest &request) {
            m_requests.append(request);
            return m_paths;
        });
    }
    ~ScriptedFileChooser() { FileChooser::setHandler({}); }
    ScriptedFileChooser(const ScriptedFileChooser &) = delete;
    ScriptedFileChooser &operator=(const ScriptedFileChooser &) = delete;

    void answer(const QStringList &paths) { m_paths = paths; }
    const QList<FileChooserRequest> &requests() const { return m_requests; }

private:
    QStringList m_paths;
    QList<FileChooserRequest> m_requests;
};
