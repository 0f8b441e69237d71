/*
 * Builds the permission hint for failure messages: forError() checks the error text for
 * permission-like words and only then calls hint(), which describes the Desktop and Documents
 * folders, one line each. Each line reports the folder's state as the file system shows it at the
 * moment of the call.
 */
#include "platform/permissionhint.h"

#include "platform/folders.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace {

QString folderLine(const QString &label, const QString &path)
{
    // Empty when the platform could not name the folder.
    if (path.isEmpty())
        return label + QStringLiteral("：无法确定位置");
    const QFileInfo info(path);
    QString state;
    if (!info.exists())
        state = QStringLiteral("不存在");
    else if (!info.isDir())
        state = QStringLiteral("不是文件夹");
    else if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
        state = QStringLiteral("不可写入");
    else
        state = QStringLiteral("可写入");
    return label + QLatin1Char(' ') + path + QStringLiteral("：") + state;
}

} // namespace

namespace PermissionHint {

bool looksLikePermissionProblem(const QString &errorText)
{
    // Matched as substrings without regard to case, so "Operation not permitted" and "PERMISSION
    // DENIED" both count.
    static const QStringList words = {QStringLiteral("permission"), QStringLiteral("权限"),
                                      QStringLiteral("couldn't be"), QStringLiteral("not permitted"),
                                      QStringLiteral("Read-only file system")};
    for (const QString &word : words) {
        if (errorText.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString hint()
{
    return QStringLiteral("\n\n请检查文件夹权限：\n") + folderLine(QStringLiteral("桌面文件夹"), Folders::desktop()) +
           QLatin1Char('\n') + folderLine(QStringLiteral("文档文件夹"), Folders::documents()) +
           QStringLiteral("\n请确认当前用户可以写入这些文件夹（可在终端用 ls -ld 查看，用 chmod u+rwx 修改）。");
}

QString forError(const QString &errorText)
{
    return looksLikePermissionProblem(errorText) ? hint() : QString();
}

} // namespace PermissionHint
