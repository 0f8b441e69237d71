// The cached file source answers every question exactly as QPDF's own file
// source does, whatever the order of seeks, reads and line searches.
#include "engine/fileinput.h"

#include <gtest/gtest.h>

#include <qpdf/FileInputSource.hh>

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// Bytes with lines of every ending (\n, \r, \r\n, runs of them) and long
// stretches without one, spanning many cache blocks and more than the cache.
QByteArray sampleBytes()
{
    std::mt19937 random(7);
    QByteArray bytes;
    while (bytes.size() < 900 * 1024) {
        const int line = int(random() % 3000);
        for (int i = 0; i < line; ++i)
            bytes.append(char('a' + random() % 26));
        static const char *endings[] = {"\n", "\r", "\r\n", "\n\n\r", "\r\r"};
        bytes.append(endings[random() % 5]);
    }
    return bytes;
}

TEST(CachedFileInput, behavesLikeQpdfsFileSource)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.bin");
    const QByteArray bytes = sampleBytes();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QString error;
    const std::shared_ptr<CachedFileInput> cached = CachedFileInput::open(path, &error);
    ASSERT_TRUE(cached) << error.toStdString();
    FileInputSource reference(QFile::encodeName(path).constData());
    EXPECT_EQ(cached->getName(), reference.getName());

    std::mt19937 random(11);
    const qpdf_offset_t size = bytes.size();
    const size_t lengths[] = {1, 7, 128, 4095, 4096, 16384, 20000, 70000};
    std::vector<char> a(70000), b(70000);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 6) {
        case 0: {
            // Up to the end itself: past it, even QPDF's own source answers
            // differently depending on how much is asked for.
            const qpdf_offset_t offset = qpdf_offset_t(random() % uint64_t(size + 1));
            cached->seek(offset, SEEK_SET);
            reference.seek(offset, SEEK_SET);
            break;
        }
        case 1: {
            const qpdf_offset_t back = qpdf_offset_t(random() % 5000);
            if (back <= reference.tell()) {
                cached->seek(-back, SEEK_CUR);
                reference.seek(-back, SEEK_CUR);
            }
            break;
        }
        case 2: {
            const qpdf_offset_t fromEnd = qpdf_offset_t(random() % 3000);
            cached->seek(-fromEnd, SEEK_END);
            reference.seek(-fromEnd, SEEK_END);
            break;
        }
        case 3: {
            const size_t length = lengths[random() % std::size(lengths)];
            const size_t got = cached->read(a.data(), length);
            ASSERT_EQ(got, reference.read(b.data(), length));
            ASSERT_EQ(0, std::memcmp(a.data(), b.data(), got));
            ASSERT_EQ(cached->getLastOffset(), reference.getLastOffset());
            break;
        }
        case 4:
            ASSERT_EQ(cached->findAndSkipNextEOL(), reference.findAndSkipNextEOL());
            ASSERT_EQ(cached->getLastOffset(), reference.getLastOffset());
            break;
        case 5: {
            // Only the character just read may be given back.
            char c = 0, d = 0;
            if (cached->read(&c, 1) == 1 && reference.read(&d, 1) == 1) {
                ASSERT_EQ(c, d);
                cached->unreadCh(c);
                reference.unreadCh(d);
            }
            break;
        }
        }
        ASSERT_EQ(cached->tell(), reference.tell());
    }
    // At the end of the file.
    cached->seek(size, SEEK_SET);
    reference.seek(size, SEEK_SET);
    EXPECT_EQ(cached->findAndSkipNextEOL(), reference.findAndSkipNextEOL());
    EXPECT_EQ(cached->tell(), reference.tell());
    EXPECT_EQ(cached->read(a.data(), 10), reference.read(b.data(), 10));
    EXPECT_EQ(cached->getLastOffset(), reference.getLastOffset());
    EXPECT_EQ(cached->tell(), reference.tell());
    cached->rewind();
    EXPECT_EQ(cached->tell(), 0);
    EXPECT_THROW(cached->seek(-1, SEEK_SET), std::exception);
}

TEST(CachedFileInput, aMissingFileSaysWhy)
{
    QString error;
    EXPECT_FALSE(CachedFileInput::open(QStringLiteral("/nonexistent/tessaro.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
