// The engine's seal image loader: full resolution, because the stamped file
// must carry the full-quality image.
#include "engine/sealgenerator.h"

#include "engine/imagedecoding.h"

std::optional<QImage> SealGenerator::loadImageWithTransparency(const QString &path)
{
    const DecodedImage decoded = decodeImageFile(path);
    switch (decoded.failure) {
    case DecodedImage::Failure::Read:
        log(QStringLiteral("无法读取图像文件: ") + path);
        return std::nullopt;
    case DecodedImage::Failure::Format:
        log(QStringLiteral("无法创建图像源: ") + path);
        return std::nullopt;
    case DecodedImage::Failure::Decode:
        log(QStringLiteral("无法从图像源创建CGImage: ") + path);
        return std::nullopt;
    case DecodedImage::Failure::None:
        break;
    }
    const QImage &image = decoded.image;
    // One multi-argument arg(): a "%1" inside the path stays as it is.
    log(QStringLiteral("加载图像: %1, 尺寸: %2x%3, 有透明度: %4")
            .arg(path, QString::number(image.width()), QString::number(image.height()),
                 image.hasAlphaChannel() ? QStringLiteral("true") : QStringLiteral("false")));
    return image;
}
