#pragma once

#include <QString>

// The hint added to a message about a failed file operation that looks like
// a permission problem. It names the user's Desktop and Documents folders
// (where Tessaro writes stamped copies, certificates and signatures) and
// says for each whether this user may write to it, so the user knows which
// folder to fix. Any thread; reads the folders' permissions when called.
namespace PermissionHint {

// Whether an error text looks like a permission problem: it contains
// "permission" (any case, so "Permission denied" too), "权限",
// "couldn't be", "not permitted" or "Read-only file system".
bool looksLikePermissionProblem(const QString &errorText);

// "\n\n请检查文件夹权限：\n" followed by one line per folder, e.g.
// "桌面文件夹 /home/ann/Desktop：不可写入", and a line on how to fix it.
QString hint();

// hint() when `errorText` looks like a permission problem, else empty.
QString forError(const QString &errorText);

} // namespace PermissionHint
