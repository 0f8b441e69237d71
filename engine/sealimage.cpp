/*
 * Decodes a seal image file through decodeImageFile and turns each decoding failure into the
 * engine's log line and, when asked, a reason for the user. On success it logs the image's size
 * and alpha flag, plus a note when the decoder shrank the image.
 */
#include "engine/sealimage.h"

#include "engine/imagedecoding.h"
#include "engine/runlog.h"

namespace SealImages {

std::optional<QImage> loadImageWithTransparency(const QString &path, RunLog &log, QString *failure)
{
    const DecodedImage decoded = decodeImageFile(path);
    // Read, non-regular-file and too-large failures share the same "cannot read" line; format and
    // decode failures each get their own line.
    switch (decoded.failure) {
    case DecodedImage::Failure::Read:
    case DecodedImage::Failure::NotRegularFile:
    case DecodedImage::Failure::TooLarge:
        log.line(QStringLiteral("无法读取图像文件: ") + path);
        break;
    case DecodedImage::Failure::Format:
        log.line(QStringLiteral("无法创建图像源: ") + path);
        break;
    case DecodedImage::Failure::Decode:
        log.line(QStringLiteral("无法从图像源创建图像: ") + path);
        break;
    case DecodedImage::Failure::None:
        break;
    }
    // The failure is logged before this point, so a caller that passes `failure` gets both the log
    // entry and the text from decodeFailureText.
    if (decoded.failure != DecodedImage::Failure::None) {
        if (failure)
            *failure = decodeFailureText(decoded.failure);
        return std::nullopt;
    }
    const QImage &image = decoded.image;
    // One multi-argument arg(): a "%1" inside the path stays as it is.
    log.line(QStringLiteral("加载图像: %1, 尺寸: %2x%3, 有透明度: %4")
                 .arg(path, QString::number(image.width()), QString::number(image.height()),
                      image.hasAlphaChannel() ? QStringLiteral("true") : QStringLiteral("false")));
    // A valid originalSize that differs from the decoded size is logged as a reduced decode. For
    // example, 8000x6000 decoded at 4000x3000 logs "8000x6000 -> 4000x3000".
    if (decoded.originalSize.isValid() && decoded.originalSize != image.size())
        log.line(QStringLiteral("图像过大，已缩小解码: %1x%2 -> %3x%4")
                     .arg(decoded.originalSize.width())
                     .arg(decoded.originalSize.height())
                     .arg(image.width())
                     .arg(image.height()));
    return image;
}

} // namespace SealImages
