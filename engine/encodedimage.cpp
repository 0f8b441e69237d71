/*
 * Turns a decoded image into PDF image data, or accepts a JPEG unchanged when its frame header and
 * Exif orientation allow it, and keeps encoded results on disk. encode splits RGBA pixels into
 * colour or grey samples plus an alpha plane and Flate-compresses both, while encodeJpeg only
 * inspects markers. The cache names each entry by a SHA-256 of the file's path, size, modification
 * time and metadata-change time. load and store serialise the fields with QDataStream in one fixed
 * order. store writes to a temporary name, renames it into place, then trims the folder to the
 * newest 64 entries.
 */
#include "engine/encodedimage.h"

#include "engine/pdfio.h"
#include "platform/folders.h"
#include "platform/safefile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {


// Big-endian 16-bit value of the two bytes at `at`; callers check that both exist (plainJpegInfo
// keeps at + 4 within the data, and the frame check needs six segment bytes).
int readBigEndian16(const QByteArray &data, qsizetype at)
{
    return (quint8(data[at]) << 8) | quint8(data[at + 1]);
}

// The orientation tag of an Exif block (APP1 payload after "Exif\0\0"),
// 1 when absent or unreadable.
int exifOrientation(const QByteArray &tiff)
{
    // Eight bytes hold the byte-order mark, the magic number and the offset of the first
    // directory; anything shorter is treated as upright.
    if (tiff.size() < 8)
        return 1;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return 1;
    // Byte-order-aware reads that return -1 past the end instead of reading out of range; for
    // example, little-endian bytes 12 01 give 0x0112.
    auto read16 = [&](qsizetype at) -> int {
        if (at < 0 || at + 2 > tiff.size())
            return -1;
        const int a = quint8(tiff[at]), b = quint8(tiff[at + 1]);
        return little ? (a | (b << 8)) : ((a << 8) | b);
    };
    // Two 16-bit halves joined in file order; little-endian bytes 08 00 00 00 give 8, the usual
    // offset of the first directory just after the header.
    auto read32 = [&](qsizetype at) -> qint64 {
        const int lo = read16(little ? at : at + 2), hi = read16(little ? at + 2 : at);
        return (lo < 0 || hi < 0) ? -1 : (qint64(hi) << 16) | lo;
    };
    const qint64 ifd = read32(4);
    // Only the first directory is searched: a count word, then 12-byte entries whose value field
    // starts 8 bytes in; an unreadable orientation value comes back as -1, which the caller does
    // not treat as above 1.
    const int count = read16(ifd);
    for (int i = 0; ifd >= 0 && i < count; ++i) {
        const qint64 entry = ifd + 2 + 12 * i;
        if (read16(entry) == 0x0112)
            return read16(entry + 8);
    }
    return 1;
}

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
};

// Frame information of a JPEG that readers can decode as it is: baseline,
// extended sequential or progressive Huffman, 8-bit, grey or three colour
// components, no Exif orientation other than upright.
std::optional<JpegInfo> plainJpegInfo(const QByteArray &data)
{
    // The data must start with the start-of-image marker FF D8.
    if (data.size() < 4 || quint8(data[0]) != 0xFF || quint8(data[1]) != 0xD8)
        return std::nullopt;
    std::optional<JpegInfo> info;
    qsizetype at = 2;
    // Walks segments until the start of scan or the end of image; four bytes are needed for a
    // marker and its length.
    while (at + 4 <= data.size()) {
        if (quint8(data[at]) != 0xFF)
            return std::nullopt;
        const int marker = quint8(data[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // Standalone markers (start of image, TEM, restart markers) carry no length field and are
        // stepped over by their two bytes.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
            break;
        // The length counts its own two bytes but not the marker, so the payload starts at at + 4
        // and the next marker is at at + 2 + length; for example, length 17 at offset 2 puts the
        // next marker at 21.
        const int length = readBigEndian16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        const QByteArray segment = data.mid(at + 4, length - 2);
        if (marker == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6))) {
            if (exifOrientation(segment.mid(6)) > 1)
                return std::nullopt;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            // C4, C8 and CC sit in the start-of-frame range but are not frame headers. Anything
            // past C2 (lossless, hierarchical, arithmetic coding) and any precision other than 8
            // bits is refused.
            if (marker > 0xC2 || segment.size() < 6 || quint8(segment[0]) != 8)
                return std::nullopt;
            JpegInfo frame;
            // Frame header layout: precision byte, then height, width and component count.
            frame.height = readBigEndian16(segment, 1);
            frame.width = readBigEndian16(segment, 3);
            frame.components = quint8(segment[5]);
            if (frame.width <= 0 || frame.height <= 0 ||
                (frame.components != 1 && frame.components != 3))
                return std::nullopt;
            // A later frame header replaces an earlier one; a file with no frame header before the
            // scan gives nothing.
            info = frame;
        }
        at += 2 + length;
    }
    return info;
}


// Entries beyond this many are removed, oldest first.
constexpr int kMaxCacheEntries = 64;
constexpr quint32 kCacheMagic = 0x54534931; // "TSI1"
// load rejects any entry whose magic or version differs, so entries written in an older layout are
// ignored as misses.
constexpr quint32 kCacheVersion = 1;

// Empty for anything that is not a regular file, which makes load and store do nothing. The fields
// are joined with NUL separators before hashing, so the key is 64 hex digits and changes whenever
// the size, modification time or metadata-change time does.
QString cacheKey(const QString &imagePath)
{
    const QFileInfo info(imagePath);
    if (!info.isFile())
        return {};
    const QByteArray identity = QFile::encodeName(info.absoluteFilePath()) + '\0' +
                                QByteArray::number(info.size()) + '\0' +
                                QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\0' +
                                QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch());
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex());
}

// Sorted oldest modification first; with 70 entries the first 6 are removed, leaving the newest
// 64. Partial files have no .img suffix and are not counted.
void pruneCache(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.img")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i + kMaxCacheEntries < entries.size(); ++i)
        QFile::remove(entries[i].filePath());
}

} // namespace

namespace ImageEncoding {

// Converting to RGBA8888 gives four bytes per pixel in R, G, B, A order, so the loop copies
// channels by offset; for grey images only the red byte is kept.
EncodedImage encode(const QImage &image)
{
    EncodedImage encoded;
    if (image.isNull())
        return encoded;
    const int width = image.width();
    const int height = image.height();
    const bool grey = image.isGrayscale();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int channels = grey ? 1 : 3;
    // Uncompressed sizes: a 100 by 50 colour image needs 15000 sample bytes and 5000 alpha bytes.
    QByteArray samples(qsizetype(width) * height * channels, Qt::Uninitialized);
    QByteArray alpha(qsizetype(width) * height, Qt::Uninitialized);
    bool translucent = false;
    char *out = samples.data();
    char *alphaOut = alpha.data();
    for (int y = 0; y < height; ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x, line += 4) {
            if (grey) {
                *out++ = char(line[0]);
            } else {
                *out++ = char(line[0]);
                *out++ = char(line[1]);
                *out++ = char(line[2]);
            }
            *alphaOut++ = char(line[3]);
            // The mask is emitted only when some pixel is not fully opaque, so an image whose
            // alpha channel is 255 everywhere gets no mask, though hadAlpha still records the
            // channel.
            translucent = translucent || line[3] != 255;
        }
    }
    encoded.width = width;
    encoded.height = height;
    encoded.grey = grey;
    encoded.hadAlpha = image.hasAlphaChannel();
    encoded.samples = PdfIo::flateCompress(samples);
    if (translucent)
        encoded.mask = PdfIo::flateCompress(alpha);
    return encoded;
}

// Nothing is decoded: the dimensions and colour count come from the frame header, and the file
// bytes become the samples, with no mask.
std::optional<EncodedImage> encodeJpeg(const QByteArray &jpegData)
{
    const std::optional<JpegInfo> info = plainJpegInfo(jpegData);
    if (!info)
        return std::nullopt;
    EncodedImage encoded;
    encoded.width = info->width;
    encoded.height = info->height;
    encoded.grey = info->components == 1;
    encoded.dct = true;
    encoded.samples = jpegData;
    return encoded;
}

} // namespace ImageEncoding

namespace EncodedImageCache {

QString folder() { return Folders::cache() + QStringLiteral("/seal-images"); }

std::optional<EncodedImage> load(const QString &imagePath)
{
    // No key (not a regular file) and no readable entry both count as a miss.
    const QString key = cacheKey(imagePath);
    if (key.isEmpty())
        return std::nullopt;
    QFile file(folder() + QLatin1Char('/') + key + QStringLiteral(".img"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    quint32 magic = 0, version = 0;
    qint32 width = 0, height = 0;
    bool grey = false, dct = false, hadAlpha = false;
    EncodedImage image;
    in >> magic >> version >> width >> height >> grey >> dct >> hadAlpha >> image.samples >> image.mask;
    // The read order must match store's write order field for field. A short or damaged file sets
    // the stream status, and a foreign or empty entry fails the checks, so each of these counts as
    // a miss.
    if (in.status() != QDataStream::Ok || magic != kCacheMagic || version != kCacheVersion || width <= 0 ||
        height <= 0 || image.samples.isEmpty())
        return std::nullopt;
    image.width = width;
    image.height = height;
    image.grey = grey;
    image.dct = dct;
    image.hadAlpha = hadAlpha;
    return image;
}

void store(const QString &imagePath, const EncodedImage &image)
{
    const QString key = cacheKey(imagePath);
    if (key.isEmpty() || image.width <= 0)
        return;
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        return;
    // The folder is limited to its owner, and entries are written with mode 0600.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << kCacheMagic << kCacheVersion << qint32(image.width) << qint32(image.height) << image.grey
            << image.dct << image.hadAlpha << image.samples << image.mask;
    }
    // A hidden, unique name in the same folder, so rename moves an entry into place only when it
    // is complete, and concurrent writers never share a partial file.
    const QString partial = dir + QStringLiteral("/.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (SafeFile::writeNew(partial, bytes, 0600))
        return;
    if (!QFile::rename(partial, dir + QLatin1Char('/') + key + QStringLiteral(".img"))) {
        // QFile::rename does not replace: an entry of the same key came first.
        QFile::remove(partial);
        return;
    }
    // Pruning runs only after a new entry has landed.
    pruneCache(dir);
}

} // namespace EncodedImageCache
