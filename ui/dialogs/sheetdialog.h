#pragma once

#include <QDialog>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The common shape of the application's dialogs: a window-modal dialog over
// its parent window (a "sheet"; show it with open()), titled, closed by Esc
// as by its cancel or close button. When the dialog has stored something
// the main window must re-read, it closes itself and then emits completed().
// The dialog does not delete itself; the caller decides (WA_DeleteOnClose).
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    SheetDialog(const QString &objectName, const QString &title, QWidget *parent);

signals:
    // Something was stored; the presenter re-reads its lists.
    void completed();

protected:
    // Closes the dialog as accepted, then emits completed().
    void finish();

    // A bold heading with the dialog's title, for the top of the layout.
    QLabel *makeHeading(const QString &text);
    // A push button with an object name and an optional symbol icon.
    QPushButton *makeButton(const QString &objectName, const QString &text, const QString &symbol = {});
    // The bottom row: `buttons` at the right, in order (cancel first).
    static QHBoxLayout *makeButtonRow(std::initializer_list<QPushButton *> buttons);
};

// "已选择: " + the file name of `path` (empty when there is no path).
QString chosenFileText(const QString &path);
// Shows chosenFileText(path) in `label`, the whole path as its tool tip.
void showChosenFile(QLabel *label, const QString &path);
