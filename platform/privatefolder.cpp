#include "platform/privatefolder.h"

#include "platform/folders.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

PrivateFolder::PrivateFolder(const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(Folders::temporary() + QLatin1Char('/') + prefix +
                                           QStringLiteral("-%1-XXXXXX").arg(::getpid()));
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = SafeFile::errorText(errno);
        return;
    }
    m_path = QFile::decodeName(pattern);
}

PrivateFolder::~PrivateFolder()
{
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
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(prefix) +
                                     QStringLiteral("-(\\d+)-[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QStringList names = QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = temporary + QLatin1Char('/') + name;
        struct stat info {};
        // lstat: a symbolic link planted under such a name is not followed.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno == EPERM))
            continue; // that process still runs
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}
