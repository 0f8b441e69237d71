#include "engine/imagedecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt refuses to allocate more than this for one decoded image (the reduced
// size is what counts when an image is decoded reduced).
constexpr int kAllocationLimitMb = 512;

// Reads a regular file completely, refusing anything else. O_NONBLOCK keeps a
// FIFO from blocking the open; the type is checked on the opened descriptor,
// so the file cannot be swapped between the check and the read.
DecodedImage::Failure readRegularFile(const QString &path, QByteArray *bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DecodedImage::Failure::Read;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return DecodedImage::Failure::Read;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return DecodedImage::Failure::NotRegularFile;
    }
    if (info.st_size > kMaxImageFileBytes) {
        ::close(fd);
        return DecodedImage::Failure::TooLarge;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return DecodedImage::Failure::Read;
    *bytes = file.read(kMaxImageFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return DecodedImage::Failure::Read;
    if (bytes->size() > kMaxImageFileBytes)
        return DecodedImage::Failure::TooLarge;
    return DecodedImage::Failure::None;
}

} // namespace

DecodedImage decodeImageFile(const QString &path)
{
    DecodedImage result;
    QByteArray bytes;
    result.failure = readRegularFile(path, &bytes);
    if (result.failure != DecodedImage::Failure::None)
        return result;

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
    const QSize size = reader.size();
    // As shown: the file's orientation may turn it a quarter.
    result.originalSize = reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    const int longer = std::max(size.width(), size.height());
    if (longer > kMaxDecodedSide) {
        // The reader scales before it applies the orientation: the size is the file's own.
        const double factor = double(kMaxDecodedSide) / double(longer);
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * factor))),
                                   std::max(1, int(std::lround(size.height() * factor)))));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.failure = DecodedImage::Failure::Decode;
        return result;
    }
    if (!result.originalSize.isValid())
        result.originalSize = image.size();
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.format() != format)
        image.convertTo(format);
    if (image.isNull()) {
        result.failure = DecodedImage::Failure::Decode;
        return result;
    }
    result.image = image;
    return result;
}

QString decodeFailureText(DecodedImage::Failure failure)
{
    switch (failure) {
    case DecodedImage::Failure::None:
        return {};
    case DecodedImage::Failure::Read:
        return QStringLiteral("文件不存在或无法读取");
    case DecodedImage::Failure::NotRegularFile:
        return QStringLiteral("不是普通文件");
    case DecodedImage::Failure::TooLarge:
        return QStringLiteral("文件过大（超过 %1 MB）").arg(kMaxImageFileBytes / (1024 * 1024));
    case DecodedImage::Failure::Format:
        return QStringLiteral("不是可识别的图片格式");
    case DecodedImage::Failure::Decode:
        return QStringLiteral("图片已损坏或尺寸过大，无法解码");
    }
    return {};
}
