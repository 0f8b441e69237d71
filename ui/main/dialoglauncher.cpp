/*
 * Creates each dialog, gives it its starting data and opens it without blocking, so every function
 * returns while the dialog is still on screen. Most dialogs pass through present(), which makes
 * them delete themselves on close and forwards their completed signal to the caller's callback.
 * The PDF viewer and the help page skip present() and set up the same delete-on-close and opening
 * themselves, with no callback. The help page is assembled here from a bundled HTML resource.
 */
#include "ui/main/dialoglauncher.h"

#include "ui/dialogs/addsealview.h"
#include "ui/dialogs/certificatemanagerview.h"
#include "ui/dialogs/editsealview.h"
#include "ui/dialogs/signatureview.h"
#include "ui/dialogs/watermarkpasswordview.h"
#include "ui/viewer/pdfviewerview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Shows `dialog` window-modal over its parent; it deletes itself when closed.
QDialog *present(SheetDialog *dialog, DialogLauncher::Completion onComplete)
{
    // Ownership passes to Qt: once the dialog is closed it is deleted, so a pointer returned to
    // the caller must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty Completion (watermarkPassword passes {}) is never connected. The dialog is also the
    // connection's context, so the callback is dropped together with the dialog.
    if (onComplete)
        QObject::connect(dialog, &SheetDialog::completed, dialog, std::move(onComplete));
    // open() returns at once rather than running a nested event loop as exec() would, so the
    // result is delivered only through completed.
    dialog->open();
    return dialog;
}

} // namespace

namespace DialogLauncher {

QDialog *addSeal(QWidget *parent, const QString &imagePath, Completion onComplete)
{
    auto *dialog = new AddSealView(parent);
    // An empty path leaves the dialog's image unset, so the user picks one inside it.
    if (!imagePath.isEmpty())
        dialog->setImagePath(imagePath);
    return present(dialog, std::move(onComplete));
}

QDialog *editSeal(const Seal &seal, QWidget *parent, Completion onComplete)
{
    return present(new EditSealView(seal, parent), std::move(onComplete));
}

QDialog *certificateManager(QWidget *parent, Completion onComplete)
{
    return present(new CertificateManagerView(parent), std::move(onComplete));
}

QDialog *watermarkPassword(QWidget *parent) { return present(new WatermarkPasswordView(parent), {}); }

QDialog *signature(QWidget *parent, Completion onComplete)
{
    return present(new SignatureView(parent), std::move(onComplete));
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
    // Links in the help text are not handed to the system browser.
    browser->setOpenExternalLinks(false);
    QFile page(QStringLiteral(":/tessaro/help.html"));
    // If the resource cannot be opened, readAll() yields nothing and the browser shows an empty
    // page.
    page.open(QIODevice::ReadOnly);
    browser->setHtml(QString::fromUtf8(page.readAll()));
    layout->addWidget(browser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // The Close button emits rejected, and reject() closes the dialog, which then deletes itself
    // through the attribute set below.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(720, 560);
    dialog->open();
    return dialog;
}

} // namespace DialogLauncher
