#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Decoding of seal image files shared by the engine's and the viewer's
// loaders: the first frame of the file, at full resolution, with the file's
// orientation (EXIF) applied, as 8-bit QImage::Format_ARGB32 when the source
// has an alpha channel and QImage::Format_RGB32 otherwise (16-bit, palette,
// grey, grey+alpha and CMYK sources alike).
struct DecodedImage {
    enum class Failure { None, Read, Format, Decode };
    Failure failure = Failure::None; // why `image` is empty
    QImage image;
};

DecodedImage decodeImageFile(const QString &path);
