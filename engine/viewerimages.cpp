/*
 * Loads images for the viewer's previews and turns near-white pixels transparent. The transparency
 * step uses a 64x64x64 colour cube and a 256-entry table that places each 8-bit channel value
 * between two neighbouring cube indices; every pixel is then blended from the 8 cube entries
 * around it. Both tables are function-local statics, built on first use and reused by every later
 * call.
 */
#include "engine/viewerimages.h"

#include "engine/imagedecoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxPreviewSide = 4096;
// Entries per channel; cube index i stands for the channel value i / 63.
constexpr int kCubeSize = 64;

// Entry (r, g, b) at index (b * 64 * 64 + g * 64 + r) * 4: red, green, blue, alpha.
const std::vector<float> &whiteToTransparentCube()
{
    // Entries with all three channels above 0.95, that is index 60 and up (60/63 ≈ 0.952, 59/63 ≈
    // 0.937), become transparent white; the rest keep their colour, opaque. The loop order b, g, r
    // writes entries in the index layout described above.
    static const std::vector<float> cube = [] {
        std::vector<float> data(size_t(kCubeSize) * kCubeSize * kCubeSize * 4);
        size_t i = 0;
        for (int b = 0; b < kCubeSize; ++b) {
            for (int g = 0; g < kCubeSize; ++g) {
                for (int r = 0; r < kCubeSize; ++r) {
                    const float red = float(r) / (kCubeSize - 1);
                    const float green = float(g) / (kCubeSize - 1);
                    const float blue = float(b) / (kCubeSize - 1);
                    const bool nearWhite = red > 0.95f && green > 0.95f && blue > 0.95f;
                    data[i++] = nearWhite ? 1.0f : red;
                    data[i++] = nearWhite ? 1.0f : green;
                    data[i++] = nearWhite ? 1.0f : blue;
                    data[i++] = nearWhite ? 0.0f : 1.0f;
                }
            }
        }
        return data;
    }();
    return cube;
}

// Where an 8-bit channel value falls in the cube: lower entry and weight of the upper one.
struct CubeCoordinate {
    int lower;
    int upper;
    float weight;
};

const std::array<CubeCoordinate, 256> &cubeCoordinates()
{
    static const std::array<CubeCoordinate, 256> table = [] {
        std::array<CubeCoordinate, 256> t{};
        for (int v = 0; v < 256; ++v) {
            // The channel value is scaled onto 0..63; e.g. v = 128 gives 31.62, so lower 31, upper
            // 32, weight 0.62. v = 255 gives exactly 63: lower and upper are both 63 with weight
            // 0.
            const float position = float(v) / 255.0f * (kCubeSize - 1);
            const int lower = std::min(int(std::floor(position)), kCubeSize - 1);
            t[size_t(v)] = {lower, std::min(lower + 1, kCubeSize - 1), position - float(lower)};
        }
        return t;
    }();
    return table;
}

int toByte(float value)
{
    // Rounds to the nearest byte and clamps, so an interpolated value slightly below 0 or above 1
    // stays in 0..255.
    return std::clamp(int(std::lround(value * 255.0f)), 0, 255);
}

} // namespace

std::optional<QImage> loadPreviewImage(const QString &path)
{
    DecodedImage decoded = decodeImageFile(path);
    if (decoded.failure != DecodedImage::Failure::None)
        return std::nullopt;
    QImage image = decoded.image;
    // Only images with an alpha channel and a side over 4096 are scaled; e.g. 8000x3000 gets
    // factor 0.512 and becomes 4096x1536.
    if (image.hasAlphaChannel() && std::max(image.width(), image.height()) > kMaxPreviewSide) {
        // The longer side becomes 4096; the shorter one is rounded, not cut.
        const double factor = double(kMaxPreviewSide) / std::max(image.width(), image.height());
        const QSize size(std::max(1, int(std::lround(image.width() * factor))),
                         std::max(1, int(std::lround(image.height() * factor))));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.format() != QImage::Format_ARGB32)
            image.convertTo(QImage::Format_ARGB32);
    }
    return image;
}

QImage makeWhiteBackgroundTransparent(const QImage &image)
{
    if (image.isNull())
        return image;
    // ARGB32 lets each scanline be read as QRgb values; a failed conversion or allocation returns
    // the input unchanged.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull())
        return image;
    QImage result(source.size(), QImage::Format_ARGB32);
    if (result.isNull())
        return image;
    result.setDevicePixelRatio(image.devicePixelRatio());

    const float *cube = whiteToTransparentCube().data();
    const auto &coords = cubeCoordinates();
    const auto entry = [cube](int r, int g, int b) {
        return cube + (size_t(b) * kCubeSize * kCubeSize + size_t(g) * kCubeSize + size_t(r)) * 4;
    };

    for (int y = 0; y < source.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = in[x];
            const CubeCoordinate &cr = coords[size_t(qRed(pixel))];
            const CubeCoordinate &cg = coords[size_t(qGreen(pixel))];
            const CubeCoordinate &cb = coords[size_t(qBlue(pixel))];
            float value[4] = {0, 0, 0, 0};
            for (int corner = 0; corner < 8; ++corner) {
                const bool upperR = corner & 1;
                const bool upperG = corner & 2;
                const bool upperB = corner & 4;
                const float weight = (upperR ? cr.weight : 1.0f - cr.weight) *
                                     (upperG ? cg.weight : 1.0f - cg.weight) *
                                     (upperB ? cb.weight : 1.0f - cb.weight);
                // Corners with zero weight add nothing; for channel values on the grid, such as 0
                // or 255 in all three channels, 7 of the 8 corners are skipped.
                if (weight == 0.0f)
                    continue;
                const float *e = entry(upperR ? cr.upper : cr.lower, upperG ? cg.upper : cg.lower,
                                       upperB ? cb.upper : cb.lower);
                for (int k = 0; k < 4; ++k)
                    value[k] += weight * e[k];
            }
            // The cube alpha is multiplied by the pixel's own alpha: pure white maps to entry (63,
            // 63, 63) with alpha 0 and comes out fully transparent, while a dark colour keeps its
            // alpha.
            const float alpha = value[3] * float(qAlpha(pixel)) / 255.0f;
            out[x] = qRgba(toByte(value[0]), toByte(value[1]), toByte(value[2]), toByte(alpha));
        }
    }
    return result;
}
