/*
 * Implements QPDF's InputSource over a raw descriptor with a small direct-mapped cache: block n of
 * 16 KiB lives in slot n mod 32 of one buffer, and each slot records which block it holds and how
 * many bytes. read and findAndSkipNextEOL go through readAt and blockAt, which fill a slot with
 * pread on a miss. Reads of 4096 bytes or more that start in an uncached block bypass the cache.
 * The file size is taken once at open, and position and last_offset follow QPDF's own file source
 * at the end of the file. Read failures throw std::runtime_error naming the file and the errno
 * text.
 */
#include "engine/fileinput.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to `length` bytes at `offset`, fewer only at the end of the file;
// -1 on an error (errno set).
ssize_t readFully(int fd, char *buffer, size_t length, qpdf_offset_t offset)
{
    // Short reads are continued and interrupted calls retried, so a result below `length` only
    // means the end of the file was reached.
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, off_t(offset + qpdf_offset_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

std::shared_ptr<CachedFileInput> CachedFileInput::open(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    // The size is fixed here, so later growth of the file is not seen; a negative st_size is taken
    // as 0.
    return std::shared_ptr<CachedFileInput>(
        new CachedFileInput(fd, name.toStdString(), qpdf_offset_t(std::max<off_t>(status.st_size, 0))));
}

// One buffer for all 32 slots (512 KiB); slots start empty because every Block index defaults to
// -1.
CachedFileInput::CachedFileInput(int fd, std::string name, qpdf_offset_t size)
    : m_fd(fd), m_name(std::move(name)), m_size(size), m_data(new char[kBlockSize * kBlockCount])
{
}

CachedFileInput::~CachedFileInput() { ::close(m_fd); }

void CachedFileInput::throwSystemError(const char *what) const
{
    throw std::runtime_error(std::string(what) + " " + m_name + ": " + std::strerror(errno));
}

const char *CachedFileInput::blockAt(qpdf_offset_t offset, size_t *available)
{
    // Worked example: offset 40000 is in block 2 (which starts at 32768), slot 2, 7232 bytes in;
    // offset 540672 is block 33, which reuses slot 1 and evicts block 1.
    const qpdf_offset_t index = offset / qpdf_offset_t(kBlockSize);
    const size_t slot = size_t(index % qpdf_offset_t(kBlockCount));
    Block &block = m_blocks[slot];
    char *data = m_data.get() + slot * kBlockSize;
    const qpdf_offset_t start = index * qpdf_offset_t(kBlockSize);
    if (block.index != index) {
        // The last block is read only up to the recorded file size.
        const size_t wanted = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(kBlockSize), m_size - start));
        const ssize_t n = readFully(m_fd, data, wanted, start);
        if (n < 0) {
            // The slot is marked empty before throwing, so a partly overwritten buffer is never
            // later taken for the old block.
            block.index = -1;
            throwSystemError("read");
        }
        block.index = index;
        block.length = size_t(n);
    }
    // If the file shrank, the block holds fewer bytes than expected and `available` can be 0,
    // which callers treat as the end.
    const size_t within = size_t(offset - start);
    *available = within < block.length ? block.length - within : 0;
    return data + within;
}

size_t CachedFileInput::readAt(qpdf_offset_t offset, char *buffer, size_t length)
{
    // Reads at or past the recorded size return 0; otherwise the length is cut to what that size
    // allows.
    if (offset >= m_size)
        return 0;
    length = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length), m_size - offset));
    size_t done = 0;
    while (done < length) {
        const qpdf_offset_t at = offset + qpdf_offset_t(done);
        const size_t wanted = length - done;
        const qpdf_offset_t index = at / qpdf_offset_t(kBlockSize);
        // Large reads landing in an uncached block go straight to the caller's buffer and leave
        // cached blocks in place; readFully reads the whole rest at once, hence the break.
        if (wanted >= kDirectReadSize && m_blocks[size_t(index % qpdf_offset_t(kBlockCount))].index != index) {
            const ssize_t n = readFully(m_fd, buffer + done, wanted, at);
            if (n < 0)
                throwSystemError("read");
            done += size_t(n);
            break;
        }
        size_t available = 0;
        const char *data = blockAt(at, &available);
        if (available == 0)
            break; // the file became shorter than it was when opened
        const size_t n = std::min(available, wanted);
        std::memcpy(buffer + done, data, n);
        done += n;
    }
    return done;
}

qpdf_offset_t CachedFileInput::findAndSkipNextEOL()
{
    // As QPDF's own file source: a search that reaches the end leaves the
    // position (and the last offset) at the end, even when it started past it.
    if (m_position >= m_size) {
        last_offset = m_size;
        m_position = m_size;
        return m_size;
    }
    qpdf_offset_t end = -1;
    // Scans cached blocks for the first CR or LF; for example, for the bytes a b c CR LF x read
    // from position 0, it returns 3.
    for (qpdf_offset_t at = m_position; at < m_size && end < 0;) {
        size_t available = 0;
        const char *data = blockAt(at, &available);
        if (available == 0)
            break;
        for (size_t i = 0; i < available; ++i) {
            if (data[i] == '\r' || data[i] == '\n') {
                end = at + qpdf_offset_t(i);
                break;
            }
        }
        at += qpdf_offset_t(available);
    }
    if (end < 0) {
        last_offset = m_size;
        m_position = m_size;
        return m_size;
    }
    // Each CR or LF that follows is skipped too, so in that example the position ends at 5, the
    // next line's first byte.
    m_position = end + 1;
    while (m_position < m_size) {
        size_t available = 0;
        const char *data = blockAt(m_position, &available);
        if (available == 0 || (data[0] != '\r' && data[0] != '\n'))
            break;
        ++m_position;
    }
    last_offset = m_position < m_size ? m_position : m_size; // the byte read last, then given back
    return end;
}

std::string const &CachedFileInput::getName() const { return m_name; }

qpdf_offset_t CachedFileInput::tell() { return m_position; }

void CachedFileInput::seek(qpdf_offset_t offset, int whence)
{
    qpdf_offset_t base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = m_position;
        break;
    case SEEK_END:
        base = m_size;
        break;
    default:
        throw std::logic_error("CachedFileInput::seek: invalid whence");
    }
    // Results below 0 and additions that would overflow are refused, while positions past the end
    // are allowed and simply read nothing; for example, SEEK_END with -10 on a 1000-byte file
    // gives 990.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset))
        throw std::runtime_error(m_name + ": seek outside the file");
    m_position = base + offset;
}

void CachedFileInput::rewind() { m_position = 0; }

size_t CachedFileInput::read(char *buffer, size_t length)
{
    // last_offset records where this read started.
    last_offset = m_position;
    const size_t n = readAt(m_position, buffer, length);
    if (n == 0 && length > 0) {
        // Nothing left: like QPDF's file source, stand at the end.
        last_offset = m_size;
        m_position = m_size;
        return 0;
    }
    m_position += qpdf_offset_t(n);
    return n;
}

// The character itself is not used: the next read takes it from the file again, and at position 0
// nothing changes.
void CachedFileInput::unreadCh(char)
{
    if (m_position > 0)
        --m_position;
}
