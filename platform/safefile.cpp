/*
 * Low-level POSIX helpers that check every step of writing a file. createNew() opens exclusively,
 * writeAll() loops until every byte is written, and syncAndClose() flushes to disk and closes.
 * writeNew() and copyToNew() chain these three and delete the half-written destination on any
 * failure, so a failed call leaves no file behind.
 */
#include "platform/safefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace SafeFile {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int createNew(const QString &path, int mode, QString *error)
{
    // O_EXCL refuses an existing path and O_NOFOLLOW refuses a symbolic link at the last
    // component; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && error)
        *error = errorText(errno);
    return fd;
}

bool writeAll(int fd, const char *data, qint64 size, QString *error)
{
    // write() may accept fewer bytes than asked, e.g. 4096 of 10000, so the loop advances and
    // tries again; an interrupted call is retried.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = errorText(errno);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool syncAndClose(int fd, QString *error)
{
    bool ok = true;
    // Only the first failure's reason is reported: a close error is kept only when fsync
    // succeeded.
    if (::fsync(fd) != 0 && errno != EINVAL) { // EINVAL: a pipe or special file
        ok = false;
        if (error)
            *error = errorText(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error)
            *error = errorText(errno);
    }
    return ok;
}

std::optional<QString> writeNew(const QString &path, const QByteArray &bytes, int mode)
{
    QString error;
    const int fd = createNew(path, mode, &error);
    if (fd < 0)
        return error;
    if (!writeAll(fd, bytes.constData(), bytes.size(), &error)) {
        ::close(fd);
        QFile::remove(path);
        return error;
    }
    if (!syncAndClose(fd, &error)) {
        QFile::remove(path);
        return error;
    }
    return std::nullopt;
}

std::optional<QString> copyToNew(const QString &source, const QString &destination, int mode)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errorText(errno);
    QString error;
    const int out = createNew(destination, mode, &error);
    if (out < 0) {
        ::close(in);
        return error;
    }
    // Shared by every failure after both files are open: closes both descriptors and removes the
    // partial copy.
    const auto fail = [&](const QString &reason) -> std::optional<QString> {
        ::close(in);
        ::close(out);
        QFile::remove(destination);
        return reason;
    };
    // Copies in 1 MiB pieces, so memory use stays flat whatever the file's size.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (true) {
        const ssize_t got = ::read(in, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(errorText(errno));
        }
        if (got == 0)
            break;
        if (!writeAll(out, chunk.constData(), got, &error))
            return fail(error);
    }
    ::close(in);
    // The source has already been closed here, so only the destination is left to flush and close.
    if (!syncAndClose(out, &error)) {
        QFile::remove(destination);
        return error;
    }
    return std::nullopt;
}

} // namespace SafeFile
