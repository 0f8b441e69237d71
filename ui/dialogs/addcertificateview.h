#pragma once

#include "store/records.h"
#include "ui/dialogs/sheetdialog.h"

#include <optional>

class QLineEdit;

// "添加证书" (no certificate given) or "编辑证书": a certificate record for
// an existing PKCS#12 file, which is used where it lies. "保存" asks for a
// missing name, file or password ("提示" boxes), then inserts a new record
// (added now, not default) or updates the given one (its id, added time and
// default flag kept), closes the dialog and emits completed(). The password
// is not checked against the file.
//
// Object names: "nameEdit", "pathEdit" (read-only), "chooseFileButton",
// "passwordEdit", "cancelButton", "saveButton".
class AddCertificateView : public SheetDialog {
    Q_OBJECT
public:
    AddCertificateView(const std::optional<Certificate> &certificate, QWidget *parent = nullptr);

private:
    void chooseFile();
    void save();

    std::optional<Certificate> m_certificate;
    QLineEdit *m_name;
    QLineEdit *m_path;
    QLineEdit *m_password;
};
