#include "ui/viewer/viewericons.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

// Maps the viewer's symbol names to icons. Each name has a desktop theme icon name and a QStyle
// standard pixmap. The theme icon is returned when the current theme has it, otherwise the
// application style's standard icon. A name missing from the table gives a null icon.
QIcon viewerIcon(const QString &symbolName)
{
    struct Mapping {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    // The table is built once, on the first call.
    static const QHash<QString, Mapping> mappings = {
        {QStringLiteral("xmark"), {"window-close", QStyle::SP_TitleBarCloseButton}},
        {QStringLiteral("xmark.circle"), {"process-stop", QStyle::SP_DialogCancelButton}},
        {QStringLiteral("seal.fill"), {"insert-image", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("rectangle.split.3x1"), {"view-split-left-right", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("location"), {"go-jump", QStyle::SP_ArrowForward}},
        {QStringLiteral("star.fill"), {"starred", QStyle::SP_FileIcon}},
        {QStringLiteral("chevron.right"), {"go-next", QStyle::SP_ArrowRight}},
        {QStringLiteral("square.and.arrow.down"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("zoom.in"), {"zoom-in", QStyle::SP_ArrowUp}},
        {QStringLiteral("zoom.out"), {"zoom-out", QStyle::SP_ArrowDown}},
        {QStringLiteral("arrow.left.and.right"), {"zoom-fit-width", QStyle::SP_TitleBarMaxButton}},
    };
    const auto it = mappings.constFind(symbolName);
    if (it == mappings.constEnd())
        return {};
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->theme));
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(it->fallback);
}
