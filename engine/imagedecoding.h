#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decoding of seal and watermark image files shared by the engine's and the
// viewer's loaders: the first frame of the file with the file's orientation
// (EXIF) applied, as 8-bit QImage::Format_ARGB32 when the source has an
// alpha channel and QImage::Format_RGB32 otherwise (16-bit, palette, grey,
// grey+alpha and CMYK sources alike).
//
// Image files come from wherever the user keeps them, so the reading is
// bounded: only regular files are read (a FIFO or a device never blocks or
// floods the program), files above kMaxImageFileBytes are refused, and an
// image larger than kMaxDecodedSide on its longer side is decoded reduced to
// that size (a seal is at most a few inches on paper; 8192 pixels across is
// still far above print resolution). Any thread; no state.

inline constexpr qint64 kMaxImageFileBytes = 100ll * 1024 * 1024;
inline constexpr int kMaxDecodedSide = 8192;

struct DecodedImage {
    enum class Failure {
        None,
        Read,           // missing or unreadable
        NotRegularFile, // a folder, FIFO, device, ...
        TooLarge,       // the file is larger than kMaxImageFileBytes
        Format,         // not an image format the program reads
        Decode,         // damaged, or too large to decode
    };
    Failure failure = Failure::None;
    QImage image;
    QSize originalSize; // pixel size in the file (before any reduction)
};

DecodedImage decodeImageFile(const QString &path);

// For the user: why `failure` has no image ("文件不存在或无法读取", ...).
QString decodeFailureText(DecodedImage::Failure failure);
