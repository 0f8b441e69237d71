#pragma once

#include <QString>

// The user's folders, as the desktop reports them (XDG). Every function
// returns an absolute path without a trailing slash and creates nothing.
namespace Folders {

// Per-user data folder (XDG data home, usually ~/.local/share). The store
// keeps its database in the "Tessaro" folder below it.
QString applicationSupport();
QString documents();
QString desktop();
QString home();
// The application's cache folder (XDG cache home + "/Tessaro", usually
// ~/.cache/Tessaro): data that can be rebuilt at any time.
QString cache();
// System temporary folder (honours TMPDIR).
QString temporary();

} // namespace Folders
