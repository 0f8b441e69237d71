#include "engine/imagedecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

// Seal scans can be large; the full-quality image must still decode, while a
// file claiming gigabytes of pixels is refused.
constexpr int kAllocationLimitMb = 1024;

} // namespace

DecodedImage decodeImageFile(const QString &path)
{
    DecodedImage result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = DecodedImage::Failure::Read;
        return result;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.failure = DecodedImage::Failure::Read;
        return result;
    }
    file.close();

    // The format comes from the bytes, not from the file name.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead()) {
        result.failure = DecodedImage::Failure::Format;
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.failure = DecodedImage::Failure::Decode;
        return result;
    }
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    if (image.isNull()) {
        result.failure = DecodedImage::Failure::Decode;
        return result;
    }
    result.image = image;
    return result;
}
