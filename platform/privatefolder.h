#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A private folder for one piece of work (a stamping run, a certificate's
// key files): made in the system temporary folder with mkdtemp (mode 0700,
// a name nobody can predict), so other users can neither read nor replace
// what is put there, and removed with everything in it when the object is
// destroyed, whatever happened.
//
// The folder name is "<prefix>-<pid>-XXXXXX": removeStaleFolders() removes
// the folders that processes no longer running left behind (after a kill -9
// or a power cut), when they belong to this user.
//
// Not copyable; the path may be shared with other threads of the same work.
class PrivateFolder {
public:
    explicit PrivateFolder(const QString &prefix = QStringLiteral("tessaro-run"));
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }

    // `name` inside the folder (not created).
    QString filePath(const QString &name) const;

    // Creates the file `name` inside the folder exclusively (it must not
    // exist; symbolic links are not followed) with mode 0600 and writes
    // `bytes` to it completely (fsync'd). Returns its path, or nothing with
    // the system's reason in `error`.
    std::optional<QString> writeNewFile(const QString &name, const QByteArray &bytes,
                                        QString *error = nullptr) const;

    // Removes "<prefix>-<pid>-*" folders in the temporary folder that belong
    // to this user and whose process is gone. Returns how many were removed.
    static int removeStaleFolders(const QString &prefix = QStringLiteral("tessaro-run"));

private:
    QString m_path;
    QString m_error;
};
