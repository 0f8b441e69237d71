#pragma once

// Where stamped copies go and how they get there: the output folder with its
// fallbacks, the target name and its collision name, the temporary stamped
// file, replacing the output safely, and the messages shown to the user.
// Every step logs through SealGenerator::log. No function throws.

#include <QDateTime>
#include <QString>

#include <optional>

namespace OutputFiles {

// "Tessaro盖章文件"
QString folderName();
// The folder shown to the user for batch runs: Desktop + folderName().
QString desktopFolderPath();

// The first of Desktop, Documents and the temporary folder (each +
// folderName()) that exists or can be created and is writable; logs every
// try ("成功创建桌面文件夹: ", "无法创建桌面文件夹: ", ...). When none works,
// logs, shows the "生成失败" box when `showUI` is set and returns nothing.
std::optional<QString> chooseOutputFolder(bool showUI);

// Batch mode: Desktop + folderName() only. Nothing with `error` set to the
// reason ("无法获取桌面目录" or "创建文件夹失败: " + error text).
std::optional<QString> desktopOutputFolder(QString *error);

// source name without extension + "_" + yyyyMMdd_HHmmss + "." + extension.
QString collisionName(const QString &fileName, const QDateTime &time);

// The output path for `fileName` in `folder`. When something of that name is
// there that a finished file could not replace (a folder, for instance), the
// collision name instead, logged. An existing file is kept until the new one
// is complete (see installOutput).
QString chooseTargetPath(const QString &folder, const QString &fileName);

// A fresh path in the temporary folder: "temp_sealed_" + UUID + ".pdf", so
// runs of the application and the command line never share one.
QString newTemporaryStampedPath();

struct Installed {
    bool ok = false;
    QString path;  // where the file now is
    QString error; // the error text when !ok
};

// Puts a copy of `source` at `target` with permissions 0644. The copy is
// written completely beside the target under a hidden name and then renamed
// over it, so an existing target is only ever replaced by a whole file, and
// a failure leaves it as it was. When the rename fails and
// `collisionFallback` is set, the copy goes to the collision name (with the
// current time) instead. Logs every step.
Installed installOutput(const QString &source, const QString &target, bool collisionFallback);

// Messages, each a modal box through MessageBoxes::show.
// "生成成功" with the elapsed time and the path; its buttons open the file or
// its folder.
void showSuccess(const QString &timeString, const QString &path);
// "生成失败" with `text` and "确定".
void showFailure(const QString &text);
// "无法保存盖章文件: " + error, with the settings hint when the error looks
// like a permission problem.
QString copyFailureText(const QString &error);

} // namespace OutputFiles
