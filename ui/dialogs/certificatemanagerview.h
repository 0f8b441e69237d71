#pragma once

#include "store/records.h"
#include "ui/dialogs/sheetdialog.h"

class CertificateListModel;
class QListView;
class QStackedWidget;
class QToolButton;

// "数字证书管理": the stored certificates (default first, then newest first),
// re-read from the store when shown and after every add, create, edit or
// delete. The "更多" menu adds an existing PKCS#12 file (AddCertificateView)
// or makes a new one (CreateCertificateView); each row edits or deletes its
// certificate (after the question "删除证书"). Deleting keeps the file on
// disk and the seals' binding. Delete key: delete the current row; Enter or
// a double click: edit it.
//
// When it closes (close button or Esc) after a change, it emits completed()
// so the main window re-reads its lists.
//
// Object names: "moreButton" with the actions "addCertificateAction" and
// "createCertificateAction", "closeButton", "body" (a stack of
// "emptyPage" and "certificateList").
class CertificateManagerView : public SheetDialog {
    Q_OBJECT
public:
    explicit CertificateManagerView(QWidget *parent = nullptr);

    CertificateListModel *model() const { return m_model; }

    // Asks "确定要删除证书 "name" 吗？" and deletes the record on "删除".
    void deleteCertificate(const Certificate &certificate);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadCertificates();
    void showAddCertificate(const std::optional<Certificate> &certificate);
    void showCreateCertificate();
    void presentSheet(SheetDialog *sheet);

    CertificateListModel *m_model;
    QListView *m_list;
    QStackedWidget *m_body;
    bool m_changed = false;
};
