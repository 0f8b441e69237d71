/*
 * Each RunLog buffers its lines under its mutex and writes them to a file it creates exclusively.
 * It also publishes the buffer's address and length into a fixed table of 32 atomic slots, which
 * flushAllForCrash reads without taking any lock. appendLine formats the prefix, echoes the line,
 * opens the first file lazily and appends to the buffer. writeBufferLocked empties the buffer and
 * republishes a zero length. Before the buffer can reallocate, its slot's size is zeroed, so the
 * crash path does not pair a length with an address the buffer has left.
 */
#include "engine/runlog.h"

#include "engine/logformat.h"
#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Lines are written to the file once this much has gathered.
// Lines are kept in one buffer of about this size, written out when it is
// full and reused (fresh memory for every block costs page faults).
constexpr qsizetype kBufferLimit = 64 * 1024;

// Live logs for the crash handler: each slot holds a file descriptor and the
// buffer's address and length as last published by its log.
struct CrashSlot {
    std::atomic<int> fd{-1};
    std::atomic<const char *> data{nullptr};
    std::atomic<size_t> size{0};
    std::atomic<bool> used{false};
};
constexpr int kCrashSlots = 32;
CrashSlot crashSlots[kCrashSlots];

// Claims the first free slot with a compare-exchange, so two logs made at once cannot take the
// same one. It returns -1 when all 32 are taken, and that log is then skipped by flushAllForCrash.
int takeCrashSlot()
{
    for (int i = 0; i < kCrashSlots; ++i) {
        bool expected = false;
        if (crashSlots[i].used.compare_exchange_strong(expected, true))
            return i;
    }
    return -1;
}

// "[date time] " for the current second, UTF-8; formatting a date through
// the locale is slow next to the rest of a log line, so it is done once a second.
QByteArray linePrefixNow()
{
    // thread_local lets each thread reuse its cached prefix without locking. For example, every
    // line written within one second reuses the bytes built for the first of them.
    thread_local qint64 lastSecond = -1;
    thread_local QByteArray lastPrefix;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != lastSecond) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        lastPrefix = (QLatin1Char('[') + QLocale::system().toString(now.date(), QLocale::ShortFormat) +
                      QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss")) +
                      QStringLiteral("] "))
                         .toUtf8();
        lastSecond = second;
    }
    return lastPrefix;
}

// write(2) may write less than asked, so the loop advances past each partial write. EINTR is
// retried; any other error returns false and the rest is dropped.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

RunLog::RunLog(QString folder) : m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
    m_registrySlot = takeCrashSlot();
}

RunLog::~RunLog()
{
    // Pending lines are written before the descriptor closes. The slot is cleared before `used` is
    // released, so a log that claims it next starts from -1, null and 0.
    std::lock_guard lock(m_mutex);
    writeBufferLocked();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_registrySlot >= 0) {
        CrashSlot &slot = crashSlots[m_registrySlot];
        slot.fd.store(-1);
        slot.data.store(nullptr);
        slot.size.store(0);
        slot.used.store(false);
    }
}

QString RunLog::defaultFolder()
{
    return Folders::desktop() + QStringLiteral("/Tessaro盖章文件");
}

RunLog &RunLog::defaultLog()
{
    static RunLog log;
    return log;
}

void RunLog::setEchoToStandardOutput(bool echo)
{
    std::lock_guard lock(m_mutex);
    m_echo = echo;
}

void RunLog::startFile()
{
    std::lock_guard lock(m_mutex);
    openNewFileLocked();
}

void RunLog::openNewFileLocked()
{
    writeBufferLocked();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Set even when no file can be opened, so appendLine does not retry on every line; lines then
    // go to standard output only.
    m_fileStarted = true;
    // isFirstTime answers per file, so its keys start over with each new file.
    m_onceKeys.clear();
    QDir().mkpath(m_folder); // a failure only means the lines go to standard output alone
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Up to 999 names are tried. A second file in the same second gets "_2", a third "_3". Any
    // error other than EEXIST stops the search and leaves m_fd at -1.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? QStringLiteral("seal_log_%1.log").arg(stamp)
                                    : QStringLiteral("seal_log_%1_%2.log").arg(stamp).arg(n);
        const QString path = m_folder + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_files.append(path);
            break;
        }
        if (errno != EEXIST)
            break;
    }
    // Publishes the new descriptor, or -1 when none opened, for the crash handler.
    if (m_registrySlot >= 0)
        crashSlots[m_registrySlot].fd.store(m_fd);
}

void RunLog::writeBufferLocked()
{
    // A failed write is not reported; the buffer is emptied either way.
    if (m_fd >= 0 && !m_buffer.isEmpty())
        writeAll(m_fd, m_buffer.constData(), size_t(m_buffer.size()));
    m_buffer.resize(0); // keeps the capacity
    if (m_registrySlot >= 0) {
        crashSlots[m_registrySlot].size.store(0);
        crashSlots[m_registrySlot].data.store(m_buffer.constData());
    }
}

void RunLog::line(const QString &message)
{
    appendLine(message.toUtf8());
}

void RunLog::line(const LogText &message)
{
    appendLine(message.utf8());
}

void RunLog::appendLine(QByteArrayView text)
{
    // The prefix is built before locking, keeping the date formatting out of the mutex.
    const QByteArray prefix = linePrefixNow();

    std::lock_guard lock(m_mutex);
    if (m_echo) {
        std::fwrite(prefix.constData(), 1, size_t(prefix.size()), stdout);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fputc('\n', stdout);
    }
    if (!m_fileStarted)
        openNewFileLocked();
    if (m_fd < 0)
        return;
    if (m_registrySlot >= 0)
        crashSlots[m_registrySlot].size.store(0); // the buffer may move while it grows
    // Reserves once, so lines appended below the limit do not reallocate; a single line larger
    // than the spare room still grows the buffer.
    if (m_buffer.capacity() < kBufferLimit)
        m_buffer.reserve(kBufferLimit + 4096);
    m_buffer.append(prefix).append(text).append('\n');
    if (m_buffer.size() >= kBufferLimit) {
        writeBufferLocked();
        return;
    }
    // The address is stored before the size, so a nonzero size is published only after the current
    // address.
    if (m_registrySlot >= 0) {
        crashSlots[m_registrySlot].data.store(m_buffer.constData());
        crashSlots[m_registrySlot].size.store(size_t(m_buffer.size()));
    }
}

bool RunLog::isFirstTime(const QString &key)
{
    // Wraps the key in LogText so both overloads share one set of UTF-8 keys.
    return isFirstTime(LogText() << key);
}

bool RunLog::isFirstTime(const LogText &key)
{
    std::lock_guard lock(m_mutex);
    if (m_onceKeys.contains(key.utf8()))
        return false;
    m_onceKeys.insert(key.utf8());
    return true;
}

void RunLog::flush()
{
    std::lock_guard lock(m_mutex);
    writeBufferLocked();
    std::fflush(stdout);
}

std::optional<QString> RunLog::currentFile() const
{
    std::lock_guard lock(m_mutex);
    if (m_files.isEmpty())
        return std::nullopt;
    return m_files.last();
}

QStringList RunLog::files() const
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

void RunLog::flushAllForCrash()
{
    for (CrashSlot &slot : crashSlots) {
        if (!slot.used.load())
            continue;
        const int fd = slot.fd.load();
        const char *data = slot.data.load();
        const size_t size = slot.size.load();
        if (fd >= 0 && data && size > 0) {
            writeAll(fd, data, size);
            // Zeroing the size keeps a second call from writing the same bytes again.
            slot.size.store(0);
        }
    }
}
