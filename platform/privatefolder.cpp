/*
 * Creates a private mkdtemp folder per object and deletes it with everything in it when the object
 * is destroyed. Files go in through writeNewFile(), which uses SafeFile's exclusive, owner-only
 * creation. The folder name carries the creating process id, which is what lets
 * removeStaleFolders() later find leftovers whose process no longer exists and delete them.
 */
#include "platform/privatefolder.h"

#include "platform/folders.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

// The process id in a folder name "<prefix>-<pid>-XXXXXX" as mkdtemp makes
// it (six letters or digits at the end), or nothing for any other name.
std::optional<pid_t> ownerOf(const QString &name, const QString &prefix)
{
    // The smallest valid tail is "-" + one digit + "-" + six characters, i.e. nine characters
    // after the prefix.
    if (!name.startsWith(prefix + QLatin1Char('-')) || name.size() < prefix.size() + 9)
        return std::nullopt;
    const QStringView rest = QStringView(name).mid(prefix.size() + 1);
    const QStringView suffix = rest.right(7);
    // E.g. prefix "p", name "p-4321-a1B2c3": rest is "4321-a1B2c3", suffix "-a1B2c3", digits
    // "4321".
    const QStringView digits = rest.chopped(7);
    // Nine digits at most keep the number below 10^9, so the sum below cannot overflow a 32-bit
    // pid_t.
    if (suffix[0] != QLatin1Char('-') || digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    for (QChar c : suffix.mid(1)) {
        // Checks against ASCII before calling isalnum/isdigit, so those functions only ever see
        // byte values.
        if (c.unicode() > 127 || !std::isalnum(c.unicode()))
            return std::nullopt;
    }
    pid_t pid = 0;
    for (QChar c : digits) {
        if (c.unicode() > 127 || !std::isdigit(c.unicode()))
            return std::nullopt;
        pid = pid * 10 + (c.unicode() - '0');
    }
    return pid;
}

} // namespace

PrivateFolder::PrivateFolder(const QString &prefix)
{
    // The own pid goes into the name so a later run can tell whether the creator is still alive.
    QByteArray pattern = QFile::encodeName(Folders::temporary() + QLatin1Char('/') + prefix +
                                           QStringLiteral("-%1-XXXXXX").arg(::getpid()));
    // mkdtemp rewrites the X's in place, so on success `pattern` holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = SafeFile::errorText(errno);
        return;
    }
    // m_path stays empty on failure, which is what isValid() and writeNewFile() check.
    m_path = QFile::decodeName(pattern);
}

PrivateFolder::~PrivateFolder()
{
    // Only a folder this object created is removed; a failed construction deletes nothing.
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QString PrivateFolder::filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

std::optional<QString> PrivateFolder::writeNewFile(const QString &name, const QByteArray &bytes,
                                                   QString *error) const
{
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("临时文件夹不可用: ") + m_error;
        return std::nullopt;
    }
    const QString path = filePath(name);
    // Mode 0600 on top of the 0700 folder keeps the file readable by its owner only.
    if (const auto failure = SafeFile::writeNew(path, bytes, 0600)) {
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    return path;
}

int PrivateFolder::removeStaleFolders(const QString &prefix)
{
    const QString temporary = Folders::temporary();
    int removed = 0;
    const QStringList names = QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const std::optional<pid_t> owner = ownerOf(name, prefix);
        if (!owner)
            continue;
        const QString path = temporary + QLatin1Char('/') + name;
        struct stat info {};
        // lstat: a symbolic link planted under such a name is not followed.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        const pid_t pid = *owner;
        // kill(pid, 0) sends nothing; success, or EPERM (the process exists under another user),
        // means the owner is alive, and the running process never removes its own folders.
        if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno == EPERM))
            continue; // that process still runs
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}
