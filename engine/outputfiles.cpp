#include "engine/outputfiles.h"

#include "engine/sealgenerator.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/opener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

const QString kPermissionHint = QStringLiteral(
    "\n\n请检查应用权限设置：\n1. 打开 系统设置 > 隐私与安全性 > 文件和文件夹\n2. 找到 Tessaro 应用\n"
    "3. 确保已开启 桌面 和 文档 的访问权限");

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Creates `folder` with its parents; fine when it exists. It must also be a
// writable folder. Returns the error text on failure.
std::optional<QString> createFolder(const QString &folder)
{
    std::error_code ec;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), ec);
    if (ec)
        return QString::fromLocal8Bit(ec.message().c_str());
    const QFileInfo info(folder);
    if (!info.isDir())
        return errnoText(ENOTDIR);
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return errnoText(errno);
    return std::nullopt;
}

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Copies `source` to `partial` and makes sure the bytes are on disk.
std::optional<QString> copyCompletely(const QString &source, const QString &partial)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return out.errorString().isEmpty() ? errnoText(errno) : out.errorString();
    out.close();
    return std::nullopt;
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = errnoText(errno);
    return false;
}

const QFileDevice::Permissions kOutputPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

namespace OutputFiles {

QString folderName() { return QStringLiteral("Tessaro盖章文件"); }

QString desktopFolderPath() { return Folders::desktop() + QLatin1Char('/') + folderName(); }

std::optional<QString> chooseOutputFolder(bool showUI)
{
    struct Choice {
        QString base;
        QString success;
        QString failure;
    };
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
            SealGenerator::log(choice.failure + lastError);
            continue;
        }
        const QString folder = choice.base + QLatin1Char('/') + folderName();
        if (const auto error = createFolder(folder)) {
            lastError = *error;
            SealGenerator::log(choice.failure + lastError);
            continue;
        }
        SealGenerator::log(choice.success + folder);
        return folder;
    }
    if (showUI)
        showFailure(QStringLiteral("无法创建输出文件夹: ") + lastError +
                    QStringLiteral("\n\n请检查应用权限设置：\n系统设置 > 隐私与安全性 > 文件和文件夹"));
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
    if (const auto failure = createFolder(folder)) {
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
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return suffix.isEmpty() ? base + QLatin1Char('_') + stamp
                            : base + QLatin1Char('_') + stamp + QLatin1Char('.') + suffix;
}

QString chooseTargetPath(const QString &folder, const QString &fileName)
{
    const QString target = folder + QLatin1Char('/') + fileName;
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return target;
    if (!info.isDir()) {
        SealGenerator::log(QStringLiteral("已存在同名文件，生成完成后替换: ") + target);
        return target;
    }
    SealGenerator::log(QStringLiteral("无法删除已存在的文件: ") + errnoText(EISDIR));
    const QString renamed = folder + QLatin1Char('/') + collisionName(fileName, QDateTime::currentDateTime());
    SealGenerator::log(QStringLiteral("使用新的文件名: ") + renamed);
    return renamed;
}

QString newTemporaryStampedPath()
{
    return Folders::temporary() + QStringLiteral("/temp_sealed_") + uuidText() + QStringLiteral(".pdf");
}

Installed installOutput(const QString &source, const QString &target, bool collisionFallback)
{
    SealGenerator::log(QStringLiteral("复制最终文件到输出位置"));
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString partial = folder + QStringLiteral("/.") + targetInfo.fileName() + QLatin1Char('.') +
                            uuidText() + QStringLiteral(".part");
    Installed result;
    if (const auto error = copyCompletely(source, partial)) {
        QFile::remove(partial);
        result.error = *error;
        SealGenerator::log(QStringLiteral("文件复制失败: ") + result.error);
        return result;
    }
    if (!QFile::setPermissions(partial, kOutputPermissions))
        SealGenerator::log(QStringLiteral("无法设置文件权限: ") + partial);

    const bool existed = targetInfo.exists() || targetInfo.isSymLink();
    QString error;
    if (renameOver(partial, target, &error)) {
        if (existed)
            SealGenerator::log(QStringLiteral("已替换已存在的目标文件"));
        SealGenerator::log(QStringLiteral("文件复制成功并设置权限: ") + target);
        result.ok = true;
        result.path = target;
        return result;
    }
    if (collisionFallback) {
        SealGenerator::log(QStringLiteral("无法删除已存在的目标文件: ") + error);
        const QString renamed =
            folder + QLatin1Char('/') + collisionName(targetInfo.fileName(), QDateTime::currentDateTime());
        SealGenerator::log(QStringLiteral("使用新的目标文件名: ") + renamed);
        if (renameOver(partial, renamed, &error)) {
            SealGenerator::log(QStringLiteral("文件已保存到: ") + renamed);
            result.ok = true;
            result.path = renamed;
            return result;
        }
    }
    QFile::remove(partial);
    result.error = error;
    SealGenerator::log(QStringLiteral("文件复制失败: ") + error);
    return result;
}

void showSuccess(const QString &timeString, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    MessageBoxes::show(QStringLiteral("生成成功"),
                       QStringLiteral("生成时间：") + timeString + QStringLiteral("\n\n盖章文件已保存到: ") + path,
                       {QStringLiteral("确定"), QStringLiteral("打开文件"), QStringLiteral("打开文件夹")},
                       [path, folder](int button) {
                           if (button == 1)
                               Opener::openFile(path);
                           else if (button == 2)
                               Opener::openFolder(folder);
                       });
}

void showFailure(const QString &text)
{
    MessageBoxes::show(QStringLiteral("生成失败"), text, {QStringLiteral("确定")});
}

QString copyFailureText(const QString &error)
{
    static const QStringList permissionWords = {
        QStringLiteral("permission"), QStringLiteral("权限"), QStringLiteral("don't have permission"),
        QStringLiteral("Operation not permitted"), QStringLiteral("not permitted")};
    QString text = QStringLiteral("无法保存盖章文件: ") + error;
    for (const QString &word : permissionWords) {
        // Case-insensitive: the system says "Permission denied".
        if (error.contains(word, Qt::CaseInsensitive)) {
            text += kPermissionHint;
            break;
        }
    }
    return text;
}

} // namespace OutputFiles
