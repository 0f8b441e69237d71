#include "ui/main/dialoglauncher.h"

#include "ui/viewer/pdfviewerview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QDialog *present(QDialog *dialog, QSize size)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(size);
    dialog->open();
    return dialog;
}

// Stands in for a dialog that this build does not have yet.
QDialog *notYetAvailable(QWidget *parent, const QString &title, const QString &objectName)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(title + QStringLiteral("：此功能即将提供。"), dialog));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return present(dialog, QSize(420, 160));
}

} // namespace

namespace DialogLauncher {

QDialog *addSeal(QWidget *parent, const QString &, Completion)
{
    return notYetAvailable(parent, QStringLiteral("添加印章"), QStringLiteral("addSealView"));
}

QDialog *editSeal(const Seal &, QWidget *parent, Completion)
{
    return notYetAvailable(parent, QStringLiteral("印章设置"), QStringLiteral("editSealView"));
}

QDialog *certificateManager(QWidget *parent, Completion)
{
    return notYetAvailable(parent, QStringLiteral("数字证书"), QStringLiteral("certificateManagerView"));
}

QDialog *watermarkPassword(QWidget *parent)
{
    return notYetAvailable(parent, QStringLiteral("水印密码"), QStringLiteral("watermarkPasswordView"));
}

QDialog *signature(QWidget *parent, Completion)
{
    return notYetAvailable(parent, QStringLiteral("手写签名"), QStringLiteral("signatureView"));
}

QDialog *pdfViewer(const PdfFile &pdfFile, QWidget *parent)
{
    auto *viewer = new PdfViewerView(pdfFile, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
    return viewer;
}

QDialog *helpPage(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("helpPage"));
    dialog->setWindowTitle(QStringLiteral("入门使用方法"));
    auto *layout = new QVBoxLayout(dialog);
    auto *browser = new QTextBrowser(dialog);
    browser->setObjectName(QStringLiteral("helpText"));
    browser->setOpenExternalLinks(false);
    QFile page(QStringLiteral(":/tessaro/help.html"));
    page.open(QIODevice::ReadOnly);
    browser->setHtml(QString::fromUtf8(page.readAll()));
    layout->addWidget(browser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return present(dialog, QSize(720, 560));
}

} // namespace DialogLauncher
