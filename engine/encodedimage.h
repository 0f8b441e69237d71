#pragma once

// A seal or watermark image in the form a PDF image XObject stores it:
// 8-bit samples (DeviceRGB or DeviceGray), Flate-compressed, with an 8-bit
// Flate-compressed soft mask when the image has transparency; or a plain
// baseline/progressive RGB or grey JPEG without an orientation tag kept as
// it is (DCTDecode). Encoding is the costly part of putting an image into a
// document, so encoded images are also kept in the user's cache folder
// between runs (EncodedImageCache).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

struct EncodedImage {
    int width = 0;
    int height = 0;
    bool grey = false;
    bool dct = false;        // `samples` is a JPEG file; otherwise Flate data
    bool hadAlpha = false;   // the decoded image had an alpha channel (for the log)
    QByteArray samples;
    QByteArray mask;         // Flate data of the soft mask; empty when opaque
};

namespace ImageEncoding {

// Samples (and mask when some pixel is not opaque) of `image`. A null
// image gives an empty result (width 0).
EncodedImage encode(const QImage &image);

// The JPEG bytes as they are, when readers can decode them unchanged
// (baseline, extended sequential or progressive Huffman, 8-bit, grey or
// three components, no Exif orientation other than upright); nothing otherwise.
std::optional<EncodedImage> encodeJpeg(const QByteArray &jpegData);

} // namespace ImageEncoding

// Encoded images of image files, kept in Folders::cache() + "/seal-images"
// (a private folder) under a key made of the file's absolute path, size and
// modification time, so an edited image is never served stale. Reads and
// writes never fail their caller: a damaged or foreign cache entry is
// ignored and replaced. Any thread (entries are written to a new name and
// renamed into place).
namespace EncodedImageCache {

std::optional<EncodedImage> load(const QString &imagePath);
void store(const QString &imagePath, const EncodedImage &image);

// The folder (for tests and benchmarks).
QString folder();

} // namespace EncodedImageCache
