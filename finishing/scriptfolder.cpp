/*
 * Makes a private temporary folder that lives as long as the object and writes script files into
 * it. The constructor either sets m_path or records the errno message in m_error, and writeFile()
 * refuses to work without a path.
 */
#include "finishing/scriptfolder.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

ScriptFolder::ScriptFolder()
{
    // mkdtemp creates the folder with mode 0700 and a name nobody can predict.
    QByteArray pattern = QFile::encodeName(Folders::temporary() + QStringLiteral("/tessaro-scripts-XXXXXX"));
    // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the path that was
    // created.
    if (::mkdtemp(pattern.data()) == nullptr) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QFile::decodeName(pattern);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ScriptFolder::~ScriptFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

std::optional<QString> ScriptFolder::writeFile(const QString &fileName, const QString &text,
                                               QString *error) const
{
    const auto fail = [error](const QString &reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (m_path.isEmpty())
        return fail(QStringLiteral("临时脚本目录不可用: ") + m_error);
    const QString filePath = m_path + QLatin1Char('/') + fileName;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The mode is set before any byte is written. A short write or a failed commit leaves the
    // target file untouched, because QSaveFile replaces it only on commit().
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return filePath;
}
