#pragma once

// Points TMPDIR (and so Folders::temporary()) at a fresh folder while the
// guard lives, so a test can see what a run leaves in the temporary folder.
// The previous value comes back afterwards.

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
        : m_hadPrevious(qEnvironmentVariableIsSet("TMPDIR")), m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateTemporaryFolder()
    {
        if (m_hadPrevious)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    PrivateTemporaryFolder(const PrivateTemporaryFolder &) = delete;
    PrivateTemporaryFolder &operator=(const PrivateTemporaryFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Names of everything directly inside, hidden entries included.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir; // made in the previous temporary folder, before TMPDIR changes
    bool m_hadPrevious;
    QByteArray m_previous;
};
