#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

// The go-to-page dialog: "页面导航", a page-number field prefilled with the
// current page, "取消" and "确定". "确定" with a valid page number emits
// pageChosen() and closes; anything else shows the error box and keeps the
// dialog open with its text.
//
// Window-modal; objectName "navigationDialog", field "navigationPageEdit",
// buttons "navigationOkButton" and "navigationCancelButton". GUI thread.
class GoToPageDialog : public QDialog {
    Q_OBJECT
public:
    GoToPageDialog(int currentPage, int totalPages, QWidget *parent = nullptr);

    // `text` as a page number of a document of `totalPages` pages: an
    // optional "+" or "-" and ASCII digits, nothing else, within 1..totalPages.
    static std::optional<int> parsePage(const QString &text, int totalPages);

signals:
    void pageChosen(int pageNumber);

private:
    void confirm();

    int m_totalPages;
    QLineEdit *m_edit;
};
