#pragma once

// The log of one run: every step of a stamping run writes a line
// "[date time] message" to standard output and to the run's own log file,
// "seal_log_<yyyyMMdd_HHmmss>.log" in the output folder (Desktop +
// "Tessaro盖章文件"). Two runs never share a file: when the name for the
// current second is taken, "_2", "_3", ... is added before ".log". Files are
// created exclusively with mode 0600 (lines may name documents and
// certificates of the user).
//
// Lines go to the file through a buffer that is written out when it grows
// large, at flush(), when the log is destroyed, when a new file is started
// and by the crash handler (flushAllForCrash). Logging never fails its
// caller: when the file cannot be made, lines go to standard output only.
//
// Thread-safe: any thread may write lines; lines are never interleaved.

#include <QByteArray>
#include <QString>
#include <QSet>
#include <QStringList>

#include <mutex>
#include <optional>

class LogText;

class RunLog {
public:
    // A log whose files go to `folder` (created when missing); an empty
    // folder means the output folder on the Desktop. No file is made until
    // the first line or startFile().
    explicit RunLog(QString folder = {});
    ~RunLog();
    RunLog(const RunLog &) = delete;
    RunLog &operator=(const RunLog &) = delete;

    // Later lines go to a fresh file named for the current second (a pass
    // of the stamping engine starts one for each document).
    void startFile();
    // Writes one line (a message may hold line breaks; it is written as it is).
    void line(const QString &message);
    void line(const LogText &message);
    // Writes the buffered lines to the file.
    void flush();

    // True the first time `key` is asked for since the current file
    // started: for lines that describe a whole run (a cross-page seal's page
    // list) and would otherwise repeat on each of its pages.
    bool isFirstTime(const QString &key);
    bool isFirstTime(const LogText &key);

    // The file lines currently go to, if any has been made.
    std::optional<QString> currentFile() const;
    // Every file this log has written, in order.
    QStringList files() const;
    // Whether lines are also printed to standard output (default true).
    void setEchoToStandardOutput(bool echo);

    // The process-wide log of callers that have no run of their own (the
    // facade's static operations, tests of single units).
    static RunLog &defaultLog();

    // Writes every live log's buffer to its file with plain write(2) calls.
    // Meant for the crash handler: takes no lock, allocates nothing.
    static void flushAllForCrash();

    // Name of the log folder on the Desktop.
    static QString defaultFolder();

private:
    void appendLine(QByteArrayView utf8);
    void openNewFileLocked();
    void writeBufferLocked();

    mutable std::mutex m_mutex;
    QString m_folder;
    int m_fd = -1;
    bool m_fileStarted = false;
    QByteArray m_buffer;
    QStringList m_files;
    QSet<QByteArray> m_onceKeys;
    bool m_echo = true;
    int m_registrySlot = -1;
};
