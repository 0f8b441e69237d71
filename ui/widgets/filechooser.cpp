/*
 * Asks for files through a replaceable handler: choose uses the installed handler when one is set,
 * otherwise a QFileDialog, and chooseFile wraps choose for a single file.
 */
#include "ui/widgets/filechooser.h"

#include <QFileDialog>

namespace FileChooser {

namespace {
Handler &handler()
{
    // An empty std::function means no handler is installed, so the native dialog is used.
    static Handler current;
    return current;
}
} // namespace

QStringList choose(const FileChooserRequest &request)
{
    if (handler())
        return handler()(request);
    if (request.multiple)
        return QFileDialog::getOpenFileNames(request.parent, request.title, QString(), request.filter);
    const QString path = QFileDialog::getOpenFileName(request.parent, request.title, QString(), request.filter);
    // A cancelled single-file dialog returns an empty path, which becomes an empty list, so both
    // modes report cancel in the same way.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QString chooseFile(QWidget *parent, const QString &title, const QString &filter)
{
    const QStringList paths = choose({parent, title, filter, false});
    // Only the first path is kept, even if a handler returns several.
    return paths.isEmpty() ? QString() : paths.first();
}

QString imageFilter()
{
    return QStringLiteral("图片 (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)");
}

QString certificateFilter()
{
    return QStringLiteral("PKCS#12 证书 (*.pfx *.p12 *.PFX *.P12)");
}

void setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace FileChooser
