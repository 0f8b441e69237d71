#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Image operations of the viewer's previews (page view, placed-seal list,
// seal picker). Pure functions of their arguments, silent, callable from any
// thread.

// The first frame of the image file at `path` with its orientation applied,
// as QImage::Format_ARGB32 when it has an alpha channel (scaled down so its
// longer side is at most 4096 pixels) and QImage::Format_RGB32 at full size
// otherwise; nothing when the file cannot be read or decoded.
std::optional<QImage> loadPreviewImage(const QString &path);

// Near-white pixels made transparent through a 64x64x64 colour cube: cube
// entries whose red, green and blue indices are all at least 60 are fully
// transparent white, all others keep their colour opaque; each pixel is
// looked up with trilinear interpolation between the 8 surrounding entries,
// so colours near the threshold come out partly transparent. The pixel's own
// alpha is kept (multiplied in). Returns QImage::Format_ARGB32; a null input
// is returned as it is.
QImage makeWhiteBackgroundTransparent(const QImage &image);
