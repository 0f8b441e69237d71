#pragma once

// Where stamped copies go and how they get there: the output folder with its
// fallbacks, the target name and its collision name, replacing the output
// safely, and the messages shown to the user. Every step logs to the run's
// log. No function throws.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

class RunLog;

namespace OutputFiles {

// "Tessaro盖章文件"
QString folderName();
// The folder shown to the user for batch runs: Desktop + folderName().
QString desktopFolderPath();

// The first of Desktop, Documents and the temporary folder (each +
// folderName()) that exists or can be created, is a real folder owned by
// this user and can be written; a folder only others may write to is made
// private (go-w), one owned by someone else is refused (another user could
// swap the files in it). Logs every try ("成功创建桌面文件夹: ",
// "无法创建桌面文件夹: ", ...). Nothing when none works, with the reason of
// the last try in `error`.
std::optional<QString> chooseOutputFolder(RunLog &log, QString *error);

// Batch mode: Desktop + folderName() only, with the same checks. Nothing
// with `error` set to the reason ("无法获取桌面目录" or "创建文件夹失败: " +
// error text).
std::optional<QString> desktopOutputFolder(QString *error);

// source name without extension + "_" + yyyyMMdd_HHmmss + "." + extension.
QString collisionName(const QString &fileName, const QDateTime &time);

// The output path for `fileName` in `folder`. The collision name (with a
// counter when needed) instead, logged, when something of that name is
// there that a finished file could not replace (a folder, for instance),
// when that name is the source document itself (`sourcePath`: stamping a
// copy in the output folder must not overwrite its own source), or when
// this run already wrote an output of that name (`taken`, absolute paths:
// two documents of the same name in one batch). An existing file is kept
// until the new one is complete (see installOutput).
QString chooseTargetPath(const QString &folder, const QString &fileName, const QString &sourcePath,
                         const QSet<QString> &taken, RunLog &log);

struct Installed {
    bool ok = false;
    QString path;  // where the file now is
    QString error; // the system's reason when !ok ("No space left on device")
};

// What installOutput does when the target cannot be replaced.
enum class WhenBlocked {
    UseCollisionName, // the single-document pass: the collision name with the current time
    Fail,             // batch mode: the document fails
};

// What may happen to the file given to installOutput.
enum class SourceFile {
    Keep, // copied; the source stays as it is
    Move, // a finished, synced file of the run's own: moved when it lies on
          // the output folder's file system, copied otherwise
};

// Puts `source` at `target` with permissions 0644. The file is first put
// completely (every write, fsync and close checked) beside the target
// under a hidden name and then renamed over it, so an existing target is
// only ever replaced by a whole file, and a failure leaves it as it was.
// When the rename fails, `whenBlocked` decides. Logs every step.
Installed installOutput(const QString &source, const QString &target, WhenBlocked whenBlocked, RunLog &log,
                        SourceFile sourceFile = SourceFile::Keep);

// Messages, each a modal box through MessageBoxes::show.
// "生成成功" with the elapsed time and the path; its buttons open the file or
// its folder. `extraLines` (notes for the user) are added below.
void showSuccess(const QString &timeString, const QString &path, const QStringList &extraLines = {});
// "生成完成，但有缺失" (a warning) with the elapsed time, the path and one line
// per missing step; buttons as for success.
void showIncomplete(const QString &timeString, const QString &path, const QStringList &missing,
                    const QStringList &extraLines = {});
// "生成失败" with `text` and "确定".
void showFailure(const QString &text);
// "无法保存盖章文件: " + error, with the folder-permission hint when the
// error looks like a permission problem.
QString copyFailureText(const QString &error);

} // namespace OutputFiles
