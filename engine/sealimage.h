#pragma once

// The engine's seal image loader: the stamped file carries the image at
// full quality (reduced only beyond the decoding limits of imagedecoding.h).

#include <QImage>
#include <QString>

#include <optional>

class RunLog;

namespace SealImages {

// The decoded image with its alpha channel, or nothing. Logs "加载图像: …"
// with size and transparency, or the failure ("无法读取图像文件: ",
// "无法创建图像源: ", "无法从图像源创建图像: " + path). `failure`, when
// given, receives the reason for the user on failure.
std::optional<QImage> loadImageWithTransparency(const QString &path, RunLog &log, QString *failure = nullptr);

} // namespace SealImages
