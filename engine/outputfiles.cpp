/*
 * Prepares the folder a run writes to, chooses a file name there that does not clash, installs the
 * finished file and reports the result in message boxes. A folder is used only after prepareFolder
 * has created it and checked its owner and permissions. chooseTargetPath then picks the name,
 * falling back to a time-stamped one. installOutput writes a hidden partial file in the same
 * folder and renames it over the target. The caller passes in the set of paths already produced in
 * the run, which keeps names distinct within a run.
 */
#include "engine/outputfiles.h"

#include "engine/runlog.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/opener.h"
#include "platform/permissionhint.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `folder` with its parents (fine when it exists) and checks that
// it is a folder of this user that others cannot write to. Returns the
// error text on failure.
std::optional<QString> prepareFolder(const QString &folder)
{
    // mkpath can fail for a folder that already exists; it is an error only when the path is not a
    // folder afterwards.
    if (!QDir().mkpath(folder) && !QFileInfo(folder).isDir())
        return SafeFile::errorText(errno ? errno : EACCES);
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    // lstat does not follow a link, so a symbolic link in place of the folder fails the directory
    // test below.
    if (::lstat(path.constData(), &info) != 0)
        return SafeFile::errorText(errno);
    if (!S_ISDIR(info.st_mode))
        return SafeFile::errorText(ENOTDIR);
    if (info.st_uid != ::getuid())
        return QStringLiteral("文件夹属于其他用户，不安全");
    // Group and other write bits are cleared rather than refused; the folder is rejected only when
    // chmod fails.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && ::chmod(path.constData(), info.st_mode & 0755) != 0)
        return QStringLiteral("文件夹可被其他用户写入，不安全");
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return SafeFile::errorText(errno);
    return std::nullopt;
}

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool renameOver(const QString &from, const QString &to, QString *error)
{
    // rename() replaces an existing target in one step, so the target name shows the old file or
    // the new one, never a half-written one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = SafeFile::errorText(errno);
    return false;
}

bool sameFile(const QString &a, const QString &b)
{
    // Compares device and inode after following links, so a link or another path to the source
    // still counts as the same file.
    struct stat x {}, y {};
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The collision name that is free in `folder` (a counter after the time
// stamp when the same second is taken too).
QString freeCollisionPath(const QString &folder, const QString &fileName, const QSet<QString> &taken)
{
    const QString base = OutputFiles::collisionName(fileName, QDateTime::currentDateTime());
    QString candidate = folder + QLatin1Char('/') + base;
    const QFileInfo info(base);
    // Loops while the name exists, is a dangling link (which exists() misses) or was already
    // produced this run: a.pdf becomes a_<stamp>.pdf, then a_<stamp>_2.pdf, a_<stamp>_3.pdf.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink() || taken.contains(candidate);
         ++n) {
        const QString suffix = info.suffix();
        const QString stem = suffix.isEmpty() ? base : base.left(base.size() - suffix.size() - 1);
        candidate = folder + QLatin1Char('/') + stem + QStringLiteral("_%1").arg(n) +
                    (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    return candidate;
}

const QString kSuccessTitle = QStringLiteral("生成成功");

QStringList successButtons()
{
    return {QStringLiteral("确定"), QStringLiteral("打开文件"), QStringLiteral("打开文件夹")};
}

std::function<void(int)> openButtons(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Button indices follow successButtons(): 0 only closes the box, 1 opens the file, 2 opens its
    // folder.
    return [path, folder](int button) {
        if (button == 1)
            Opener::openFile(path);
        else if (button == 2)
            Opener::openFolder(folder);
    };
}

QString joinedLines(const QStringList &lines)
{
    // A blank line separates the extra lines from the message; an empty list adds nothing.
    return lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

} // namespace

namespace OutputFiles {

QString folderName() { return QStringLiteral("Tessaro盖章文件"); }

QString desktopFolderPath() { return Folders::desktop() + QLatin1Char('/') + folderName(); }

std::optional<QString> chooseOutputFolder(RunLog &log, QString *error)
{
    struct Choice {
        QString base;
        QString success;
        QString failure;
    };
    // Tried in this order: the first folder that prepareFolder accepts is used, each failure is
    // logged, and if all three fail the last failure's text is returned.
    const Choice choices[] = {
        {Folders::desktop(), QStringLiteral("成功创建桌面文件夹: "), QStringLiteral("无法创建桌面文件夹: ")},
        {Folders::documents(), QStringLiteral("成功创建Documents文件夹: "),
         QStringLiteral("无法创建Documents文件夹: ")},
        {Folders::temporary(), QStringLiteral("成功创建临时文件夹: "), QStringLiteral("无法创建临时文件夹: ")},
    };
    QString lastError;
    for (const Choice &choice : choices) {
        if (choice.base.isEmpty()) {
            lastError = QStringLiteral("无法获取文件夹位置");
            log.line(choice.failure + lastError);
            continue;
        }
        const QString folder = choice.base + QLatin1Char('/') + folderName();
        if (const auto failure = prepareFolder(folder)) {
            lastError = *failure;
            log.line(choice.failure + lastError);
            continue;
        }
        log.line(choice.success + folder);
        return folder;
    }
    if (error)
        *error = lastError;
    return std::nullopt;
}

std::optional<QString> desktopOutputFolder(QString *error)
{
    const QString desktop = Folders::desktop();
    if (desktop.isEmpty()) {
        *error = QStringLiteral("无法获取桌面目录");
        return std::nullopt;
    }
    const QString folder = desktop + QLatin1Char('/') + folderName();
    if (const auto failure = prepareFolder(folder)) {
        *error = QStringLiteral("创建文件夹失败: ") + *failure;
        return std::nullopt;
    }
    return folder;
}

QString collisionName(const QString &fileName, const QDateTime &time)
{
    const QFileInfo info(fileName);
    const QString stamp = time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString suffix = info.suffix();
    // Only the last suffix is split off: a.tar.gz becomes a.tar_<stamp>.gz, and a name without a
    // suffix gets the stamp appended.
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return suffix.isEmpty() ? base + QLatin1Char('_') + stamp
                            : base + QLatin1Char('_') + stamp + QLatin1Char('.') + suffix;
}

QString chooseTargetPath(const QString &folder, const QString &fileName, const QString &sourcePath,
                         const QSet<QString> &taken, RunLog &log)
{
    const QString target = folder + QLatin1Char('/') + fileName;
    const QFileInfo info(target);
    // The target is not used if this run already produced it, if it is the source itself
    // (replacing it would overwrite the input) or if it is a real folder; any other existing file
    // is replaced later by installOutput.
    QString reason;
    if (taken.contains(target))
        reason = QStringLiteral("本次已生成同名文件");
    else if (!sourcePath.isEmpty() && sameFile(target, sourcePath))
        reason = QStringLiteral("同名文件就是原始文件");
    else if (info.isDir() && !info.isSymLink())
        reason = SafeFile::errorText(EISDIR);
    if (reason.isEmpty()) {
        if (info.exists() || info.isSymLink())
            log.line(QStringLiteral("已存在同名文件，生成完成后替换: ") + target);
        return target;
    }
    log.line(QStringLiteral("无法删除已存在的文件: ") + reason);
    const QString renamed = freeCollisionPath(folder, fileName, taken);
    log.line(QStringLiteral("使用新的文件名: ") + renamed);
    return renamed;
}

Installed installOutput(const QString &source, const QString &target, WhenBlocked whenBlocked, RunLog &log,
                        SourceFile sourceFile)
{
    log.line(QStringLiteral("复制最终文件到输出位置"));
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString partial =
        folder + QStringLiteral("/.") + targetInfo.fileName() + QLatin1Char('.') + uuidText() + QStringLiteral(".part");
    Installed result;
    // A finished file of the run's own on the same file system needs no
    // second copy. link() rather than rename(): it fails when the hidden
    // name is taken instead of replacing whatever is there.
    const bool moved = sourceFile == SourceFile::Move &&
                       ::link(QFile::encodeName(source).constData(), QFile::encodeName(partial).constData()) == 0;
    // link() fails across file systems and when the hidden name exists, and either way the file is
    // copied instead; after a link, removing the source name leaves only the partial name.
    if (moved) {
        QFile::remove(source);
    } else if (const auto error = SafeFile::copyToNew(source, partial, 0644)) {
        result.error = *error;
        log.line(QStringLiteral("文件复制失败: ") + result.error);
        return result;
    }
    // The mode given at creation passed through the umask; the output is 0644 as documented.
    if (!QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther))
        log.line(QStringLiteral("无法设置文件权限: ") + partial);

    // Taken before the rename, which would make the target exist in any case, only to log whether
    // a file was replaced.
    const bool existed = targetInfo.exists() || targetInfo.isSymLink();
    QString error;
    if (renameOver(partial, target, &error)) {
        if (existed)
            log.line(QStringLiteral("已替换已存在的目标文件"));
        log.line(QStringLiteral("文件复制成功并设置权限: ") + target);
        result.ok = true;
        result.path = target;
        return result;
    }
    // With UseCollisionName, a target that cannot be replaced gets a free time-stamped name;
    // otherwise the partial file is removed and the error is returned.
    if (whenBlocked == WhenBlocked::UseCollisionName) {
        log.line(QStringLiteral("无法删除已存在的目标文件: ") + error);
        const QString renamed = freeCollisionPath(folder, targetInfo.fileName(), {});
        log.line(QStringLiteral("使用新的目标文件名: ") + renamed);
        if (renameOver(partial, renamed, &error)) {
            log.line(QStringLiteral("文件已保存到: ") + renamed);
            result.ok = true;
            result.path = renamed;
            return result;
        }
    }
    QFile::remove(partial);
    result.error = error;
    log.line(QStringLiteral("文件复制失败: ") + error);
    return result;
}

void showSuccess(const QString &timeString, const QString &path, const QStringList &extraLines)
{
    MessageBoxes::show(kSuccessTitle,
                       QStringLiteral("生成时间：") + timeString + QStringLiteral("\n\n盖章文件已保存到: ") + path +
                           joinedLines(extraLines),
                       successButtons(), openButtons(path));
}

void showIncomplete(const QString &timeString, const QString &path, const QStringList &missing,
                    const QStringList &extraLines)
{
    MessageBoxes::show(QStringLiteral("生成完成，但有缺失"),
                       QStringLiteral("生成时间：") + timeString + QStringLiteral("\n\n盖章文件已保存到: ") + path +
                           QStringLiteral("\n\n以下内容未能加入盖章文件：\n") + missing.join(QLatin1Char('\n')) +
                           joinedLines(extraLines),
                       successButtons(), openButtons(path));
}

void showFailure(const QString &text)
{
    MessageBoxes::show(QStringLiteral("生成失败"), text, {QStringLiteral("确定")});
}

QString copyFailureText(const QString &error)
{
    return QStringLiteral("无法保存盖章文件: ") + error + PermissionHint::forError(error);
}

} // namespace OutputFiles
