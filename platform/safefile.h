#pragma once

// Writing files so that a failure is noticed: every write, the fsync and the
// close are checked, and the system's own reason ("No space left on
// device") is what the caller gets. New files are created exclusively
// (O_EXCL, no symbolic link followed) with the mode given.

#include <QByteArray>
#include <QString>

#include <optional>

namespace SafeFile {

// Opens `path` as a new file for writing: O_CREAT | O_EXCL | O_NOFOLLOW,
// mode `mode`. Returns the descriptor, or -1 with the reason in `error`.
int createNew(const QString &path, int mode, QString *error);

// Writes all of `size` bytes to `fd`. False with the reason on failure.
bool writeAll(int fd, const char *data, qint64 size, QString *error);

// fsync and close; false with the reason when either fails (the descriptor
// is closed in every case).
bool syncAndClose(int fd, QString *error);

// Creates `path` exclusively with `mode` and writes `bytes` (fsync'd).
// A failure removes what was created. Nothing on success, else the reason.
std::optional<QString> writeNew(const QString &path, const QByteArray &bytes, int mode = 0600);

// Copies `source` to the new file `destination` (created exclusively with
// `mode`, fsync'd). A failure removes what was created. Nothing on
// success, else the reason.
std::optional<QString> copyToNew(const QString &source, const QString &destination, int mode = 0600);

// The text of errno value `error` ("No space left on device").
QString errorText(int error);

} // namespace SafeFile
