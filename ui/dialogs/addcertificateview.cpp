/*
 * Dialog for adding a certificate record or editing a given one. The constructor fills three edits
 * from the optional certificate. The chooser button writes the picked file into the read-only path
 * edit. save validates the fields before writing through DatabaseManager. m_certificate decides
 * both the title and whether save updates or inserts.
 */
#include "ui/dialogs/addcertificateview.h"

#include "platform/messagebox.h"
#include "store/databasemanager.h"
#include "ui/widgets/filechooser.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A present certificate means editing, so the same choice picks both the window title and the
// heading.
QString titleFor(const std::optional<Certificate> &certificate)
{
    return certificate ? QStringLiteral("编辑证书") : QStringLiteral("添加证书");
}
} // namespace

AddCertificateView::AddCertificateView(const std::optional<Certificate> &certificate, QWidget *parent)
    : SheetDialog(QStringLiteral("addCertificateView"), titleFor(certificate), parent), m_certificate(certificate),
      m_name(new QLineEdit(this)), m_path(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_name->setPlaceholderText(QStringLiteral("输入证书名称"));
    m_path->setObjectName(QStringLiteral("pathEdit"));
    // Read-only, so the path changes only through chooseFile.
    m_path->setReadOnly(true);
    m_path->setPlaceholderText(QStringLiteral("未选择文件"));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setPlaceholderText(QStringLiteral("输入证书密码"));
    m_password->setEchoMode(QLineEdit::Password);
    // Left empty when adding. When editing, all three fields start from the given record.
    if (certificate) {
        m_name->setText(certificate->name);
        m_path->setText(certificate->path);
        m_password->setText(certificate->password);
    }

    QPushButton *chooseButton = makeButton(QStringLiteral("chooseFileButton"), QStringLiteral("选择证书文件"),
                                           QStringLiteral("folder.open"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(chooseButton);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("证书名称"), m_name);
    form->addRow(QStringLiteral("证书路径"), pathRow);
    form->addRow(QStringLiteral("证书密码"), m_password);

    QPushButton *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("取消"));
    QPushButton *saveButton = makeButton(QStringLiteral("saveButton"), QStringLiteral("保存"));
    saveButton->setDefault(true);
    QHBoxLayout *buttons = makeButtonRow({cancelButton, saveButton});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeading(titleFor(certificate)));
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(chooseButton, &QPushButton::clicked, this, &AddCertificateView::chooseFile);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &AddCertificateView::save);
}

void AddCertificateView::chooseFile()
{
    const QString path =
        FileChooser::chooseFile(this, QStringLiteral("选择证书文件"), FileChooser::certificateFilter());
    // An empty result (the chooser cancelled) keeps the path already shown.
    if (!path.isEmpty())
        m_path->setText(path);
}

void AddCertificateView::save()
{
    const auto missing = [](const QString &text) {
        MessageBoxes::show(QStringLiteral("提示"), text, {QStringLiteral("确定")});
    };
    // Checks run in the order name, path, password, and only the first empty field is reported.
    // Text made only of spaces is not empty and passes.
    if (m_name->text().isEmpty())
        return missing(QStringLiteral("请输入证书名称"));
    if (m_path->text().isEmpty())
        return missing(QStringLiteral("请选择证书文件"));
    if (m_password->text().isEmpty())
        return missing(QStringLiteral("请输入证书密码"));

    // Starting from the given record keeps its id, added time and default flag when editing. Only
    // the three edited fields change.
    Certificate certificate = m_certificate.value_or(Certificate{});
    certificate.name = m_name->text();
    certificate.path = m_path->text();
    certificate.password = m_password->text();
    if (m_certificate) {
        DatabaseManager::shared().updateCertificate(certificate);
    } else {
        // A new record gets id 0 and the current time in seconds since the epoch, and is never
        // made default here.
        certificate.id = 0;
        certificate.addedTime = QDateTime::currentSecsSinceEpoch();
        certificate.isDefault = false;
        DatabaseManager::shared().addCertificate(certificate);
    }
    finish();
}
