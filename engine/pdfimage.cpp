#include "engine/pdfimage.h"

#include "engine/pdfio.h"
#include "engine/sealgenerator.h"

#include <qpdf/QPDF.hh>

#include <QFile>

namespace {

int readBigEndian16(const QByteArray &data, qsizetype at)
{
    return (quint8(data[at]) << 8) | quint8(data[at + 1]);
}

// The orientation tag of an Exif block (APP1 payload after "Exif\0\0"),
// 1 when absent or unreadable.
int exifOrientation(const QByteArray &tiff)
{
    if (tiff.size() < 8)
        return 1;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return 1;
    auto read16 = [&](qsizetype at) -> int {
        if (at < 0 || at + 2 > tiff.size())
            return -1;
        const int a = quint8(tiff[at]), b = quint8(tiff[at + 1]);
        return little ? (a | (b << 8)) : ((a << 8) | b);
    };
    auto read32 = [&](qsizetype at) -> qint64 {
        const int lo = read16(little ? at : at + 2), hi = read16(little ? at + 2 : at);
        return (lo < 0 || hi < 0) ? -1 : (qint64(hi) << 16) | lo;
    };
    const qint64 ifd = read32(4);
    const int count = read16(ifd);
    for (int i = 0; ifd >= 0 && i < count; ++i) {
        const qint64 entry = ifd + 2 + 12 * i;
        if (read16(entry) == 0x0112)
            return read16(entry + 8);
    }
    return 1;
}

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
};

// Frame information of a JPEG that readers can decode as it is: baseline,
// extended sequential or progressive Huffman, 8-bit, grey or three colour
// components, no Exif orientation other than upright.
std::optional<JpegInfo> plainJpegInfo(const QByteArray &data)
{
    if (data.size() < 4 || quint8(data[0]) != 0xFF || quint8(data[1]) != 0xD8)
        return std::nullopt;
    std::optional<JpegInfo> info;
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (quint8(data[at]) != 0xFF)
            return std::nullopt;
        const int marker = quint8(data[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
            break;
        const int length = readBigEndian16(data, at + 2);
        if (length < 2 || at + 2 + length > data.size())
            return std::nullopt;
        const QByteArray segment = data.mid(at + 4, length - 2);
        if (marker == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6))) {
            if (exifOrientation(segment.mid(6)) > 1)
                return std::nullopt;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            if (marker > 0xC2 || segment.size() < 6 || quint8(segment[0]) != 8)
                return std::nullopt;
            JpegInfo frame;
            frame.height = readBigEndian16(segment, 1);
            frame.width = readBigEndian16(segment, 3);
            frame.components = quint8(segment[5]);
            if (frame.width <= 0 || frame.height <= 0 ||
                (frame.components != 1 && frame.components != 3))
                return std::nullopt;
            info = frame;
        }
        at += 2 + length;
    }
    return info;
}

QPDFObjectHandle imageDictionary(int width, int height, bool grey)
{
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(grey ? "/DeviceGray" : "/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return dict;
}

QPDFObjectHandle newStream(QPDF &pdf, const QPDFObjectHandle &dict, const QByteArray &encoded,
                           const char *filter)
{
    QPDFObjectHandle stream = pdf.newStream(); // streams are always indirect
    stream.replaceDict(dict);
    stream.replaceStreamData(encoded.toStdString(), QPDFObjectHandle::newName(filter),
                             QPDFObjectHandle::newNull());
    return stream;
}

} // namespace

PdfImageCache::PdfImageCache(QPDF &pdf) : m_pdf(pdf) {}

std::optional<PdfImage> PdfImageCache::imageForFile(const QString &path)
{
    const auto found = m_images.constFind(path);
    if (found != m_images.constEnd())
        return found.value();
    std::optional<PdfImage> made;
    const std::optional<QImage> decoded = SealGenerator::loadImageWithTransparency(path);
    if (decoded && !decoded->isNull()) {
        if (!decoded->hasAlphaChannel()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                made = makeJpegXObject(m_pdf, file.readAll());
                if (made && (made->pixelWidth != decoded->width() ||
                             made->pixelHeight != decoded->height()))
                    made.reset();
            }
        }
        if (!made)
            made = makeImageXObject(m_pdf, *decoded);
    }
    m_images.insert(path, made);
    return made;
}

std::optional<PdfImage> PdfImageCache::imageForQImage(const QImage &image, const QString &key)
{
    if (!key.isEmpty()) {
        const auto found = m_images.constFind(key);
        if (found != m_images.constEnd())
            return found.value();
    }
    std::optional<PdfImage> made = makeImageXObject(m_pdf, image);
    if (!key.isEmpty())
        m_images.insert(key, made);
    return made;
}

std::optional<PdfImage> PdfImageCache::makeJpegXObject(QPDF &pdf, const QByteArray &jpegData)
{
    const std::optional<JpegInfo> info = plainJpegInfo(jpegData);
    if (!info)
        return std::nullopt;
    try {
        QPDFObjectHandle dict = imageDictionary(info->width, info->height, info->components == 1);
        QPDFObjectHandle stream = newStream(pdf, dict, jpegData, "/DCTDecode");
        return PdfImage{stream, info->width, info->height};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<PdfImage> PdfImageCache::makeImageXObject(QPDF &pdf, const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    const bool grey = image.isGrayscale();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int channels = grey ? 1 : 3;
    QByteArray samples(qsizetype(width) * height * channels, Qt::Uninitialized);
    QByteArray alpha(qsizetype(width) * height, Qt::Uninitialized);
    bool translucent = false;
    char *out = samples.data();
    char *alphaOut = alpha.data();
    for (int y = 0; y < height; ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x, line += 4) {
            if (grey) {
                *out++ = char(line[0]);
            } else {
                *out++ = char(line[0]);
                *out++ = char(line[1]);
                *out++ = char(line[2]);
            }
            *alphaOut++ = char(line[3]);
            translucent = translucent || line[3] != 255;
        }
    }
    try {
        QPDFObjectHandle dict = imageDictionary(width, height, grey);
        dict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
        if (translucent) {
            QPDFObjectHandle maskDict = imageDictionary(width, height, true);
            maskDict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
            QPDFObjectHandle mask =
                newStream(pdf, maskDict, PdfIo::flateCompress(alpha), "/FlateDecode");
            dict.replaceKey("/SMask", mask);
        }
        QPDFObjectHandle stream = newStream(pdf, dict, PdfIo::flateCompress(samples), "/FlateDecode");
        return PdfImage{stream, width, height};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
