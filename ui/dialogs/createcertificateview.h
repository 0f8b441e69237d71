#pragma once

#include "ui/dialogs/sheetdialog.h"

class QLineEdit;

// "制作pfx证书": a self-signed PKCS#12 certificate made with openssl from a
// common name and a password (CertificateGenerator, which reports the
// outcome in a "提示" box and stores the record). On success the dialog
// closes and emits completed(); on failure it stays open. openssl runs on
// the GUI thread: making a 2048-bit key takes well under a second.
//
// Object names: "commonNameEdit", "passwordEdit", "cancelButton",
// "confirmButton".
class CreateCertificateView : public SheetDialog {
    Q_OBJECT
public:
    explicit CreateCertificateView(QWidget *parent = nullptr);

private:
    void createCertificate();

    QLineEdit *m_commonName;
    QLineEdit *m_password;
};
