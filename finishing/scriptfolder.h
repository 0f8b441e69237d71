#pragma once

#include <QString>

#include <optional>

// A private folder for generated scripts and their helper files: created in
// the system temporary folder (Folders::temporary()) with mode 0700, so other
// users can neither read nor replace what is put there, and removed with
// everything in it when the object is destroyed, whether the step that used
// it succeeded or not. Not copyable; use one per script run, on one thread.
class ScriptFolder {
public:
    // Creates the folder "tessaro-scripts-XXXXXX" (unique name). Check isValid().
    ScriptFolder();
    ~ScriptFolder();
    ScriptFolder(const ScriptFolder &) = delete;
    ScriptFolder &operator=(const ScriptFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // Absolute path of the folder; empty when it could not be created.
    QString path() const { return m_path; }
    // Why the folder could not be created (empty otherwise).
    QString errorText() const { return m_error; }

    // Writes `text` as UTF-8 to the file `fileName` inside the folder,
    // atomically and with mode 0600. Returns the file's absolute path, or
    // nullopt with the reason in `*error`.
    std::optional<QString> writeFile(const QString &fileName, const QString &text,
                                     QString *error = nullptr) const;

private:
    QString m_path;
    QString m_error;
};
