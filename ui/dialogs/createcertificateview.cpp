/*
 * Builds the "制作pfx证书" form (common name, masked password, a fixed note and cancel/confirm
 * buttons) and hands the typed text to CertificateGenerator::createCertificate when confirm is
 * clicked. The dialog never closes on its own after confirm: finish() runs only from the callback
 * given to the generator. Cancel and Esc reject the dialog without emitting completed().
 */
#include "ui/dialogs/createcertificateview.h"

#include "certificates/certificategenerator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CreateCertificateView::CreateCertificateView(QWidget *parent)
    : SheetDialog(QStringLiteral("createCertificateView"), QStringLiteral("制作pfx证书"), parent),
      m_commonName(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    m_commonName->setObjectName(QStringLiteral("commonNameEdit"));
    m_commonName->setPlaceholderText(QStringLiteral("输入通用名称"));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setPlaceholderText(QStringLiteral("输入证书密码"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("通用名称"), m_commonName);
    form->addRow(QStringLiteral("证书密码"), m_password);

    auto *note = new QLabel(QStringLiteral("自签名证书，有效期 365 天，保存在“文档/Tessaro数字证书”文件夹。"), this);
    note->setObjectName(QStringLiteral("noteLabel"));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);

    QPushButton *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("取消"));
    QPushButton *confirmButton = makeButton(QStringLiteral("confirmButton"), QStringLiteral("确定"));
    // As the default button, confirm is pressed when Enter is hit in either field.
    confirmButton->setDefault(true);
    QHBoxLayout *buttons = makeButtonRow({cancelButton, confirmButton});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeading(QStringLiteral("制作pfx证书")));
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, &CreateCertificateView::createCertificate);
}

void CreateCertificateView::createCertificate()
{
    // A QPointer turns null when the dialog is destroyed, so the callback captures it by value
    // instead of `this` and skips finish() for a dialog that no longer exists.
    QPointer<CreateCertificateView> self(this);
    // Both texts are passed exactly as typed, without trimming.
    CertificateGenerator::createCertificate(m_commonName->text(), m_password->text(), [self] {
        // The success box may be answered after the dialog went away.
        if (self)
            self->finish();
    });
}
