#pragma once

// A PDF file for QPDF to read. QPDF's own file source reads through stdio,
// which drops its buffer on every seek: parsing a document jumps between
// the cross-reference table and the objects, so a 500-page file costs tens
// of thousands of lseek and small read calls. This source keeps a few
// recently read blocks of the file and reads with pread, so moving around
// costs nothing and each block is read once. Large reads (stream data being
// copied) go straight into the caller's buffer.
//
// The file is not mapped into memory: a file truncated by someone else
// while it is read would then kill the process instead of failing the read.

#include <qpdf/InputSource.hh>

#include <QString>

#include <array>
#include <memory>
#include <string>

class CachedFileInput final : public InputSource {
public:
    // Opens `path` for reading; null with `error` set when it cannot be.
    static std::shared_ptr<CachedFileInput> open(const QString &path, QString *error);
    ~CachedFileInput() override;
    CachedFileInput(const CachedFileInput &) = delete;
    CachedFileInput &operator=(const CachedFileInput &) = delete;

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const &getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char *buffer, size_t length) override;
    void unreadCh(char ch) override;

private:
    static constexpr size_t kBlockSize = 16 * 1024;
    static constexpr size_t kBlockCount = 32;
    static constexpr size_t kDirectReadSize = 4096;

    struct Block {
        qpdf_offset_t index = -1; // the block's number in the file; -1: empty
        size_t length = 0;        // bytes held (less than kBlockSize at the end)
    };

    CachedFileInput(int fd, std::string name, qpdf_offset_t size);
    // The cached block holding `offset` (which is below m_size), read first
    // when it is not there yet.
    const char *blockAt(qpdf_offset_t offset, size_t *available);
    size_t readAt(qpdf_offset_t offset, char *buffer, size_t length);
    [[noreturn]] void throwSystemError(const char *what) const;

    int m_fd;
    std::string m_name;
    qpdf_offset_t m_size;
    qpdf_offset_t m_position = 0;
    std::unique_ptr<char[]> m_data; // kBlockCount blocks of kBlockSize bytes, touched as used
    std::array<Block, kBlockCount> m_blocks;
};
