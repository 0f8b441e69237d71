/*
 * Turns seal images into image XObjects of one QPDF document and remembers them in m_images, keyed
 * by path or key. imageForFile tries the encoded-image cache first; otherwise it decodes and
 * encodes the file and stores the encoded result back. Every route ends in makeXObject, which
 * writes the samples as a DCT or Flate stream with an optional soft mask. A failure is kept in the
 * same kind of entry as a success.
 */
#include "engine/pdfimage.h"

#include "engine/runlog.h"
#include "engine/sealimage.h"

#include <qpdf/QPDF.hh>

#include <QFile>

namespace {

// 8 bits per component, grey or RGB; it also serves the soft mask, which is always grey.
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
    // The bytes are already encoded: the filter name only tells readers how to decode them, and no
    // decode parameters are given.
    stream.replaceStreamData(encoded.toStdString(), QPDFObjectHandle::newName(filter),
                             QPDFObjectHandle::newNull());
    return stream;
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Decodes the file and encodes it: a JPEG the reader can take as it is
// stays a JPEG, anything else becomes samples and mask.
std::optional<EncodedImage> encodeFile(const QString &path, RunLog &log, QString *failure)
{
    const std::optional<QImage> decoded = SealImages::loadImageWithTransparency(path, log, failure);
    if (!decoded || decoded->isNull())
        return std::nullopt;
    // Only an image without alpha may keep its file bytes, and only when encodeJpeg accepts them
    // and its size matches the decoded image; otherwise the decoded pixels are encoded anew.
    if (!decoded->hasAlphaChannel()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            auto jpeg = ImageEncoding::encodeJpeg(file.readAll());
            if (jpeg && jpeg->width == decoded->width() && jpeg->height == decoded->height())
                return jpeg;
        }
    }
    return ImageEncoding::encode(*decoded);
}

} // namespace

PdfImageCache::PdfImageCache(QPDF &pdf, RunLog &log) : m_pdf(pdf), m_log(log) {}

std::optional<PdfImage> PdfImageCache::imageForFile(const QString &path, QString *failure)
{
    const auto found = m_images.constFind(path);
    if (found != m_images.constEnd()) {
        // A cached failure is reported again, so callers see the same reason on every lookup.
        if (failure)
            *failure = found->failure;
        return found->image;
    }
    Entry entry;
    std::optional<EncodedImage> encoded = EncodedImageCache::load(path);
    if (encoded) {
        m_log.line(QStringLiteral("加载图像: %1, 尺寸: %2x%3, 有透明度: %4（已缓存）")
                       .arg(path, QString::number(encoded->width), QString::number(encoded->height),
                            flag(encoded->hadAlpha)));
    } else {
        encoded = encodeFile(path, m_log, &entry.failure);
        // Only a successful encoding goes into the encoded-image cache.
        if (encoded)
            EncodedImageCache::store(path, *encoded);
    }
    if (encoded) {
        entry.image = makeXObject(m_pdf, *encoded);
        if (!entry.image)
            entry.failure = QStringLiteral("无法嵌入图片");
    }
    m_images.insert(path, entry);
    if (failure)
        *failure = entry.failure;
    return entry.image;
}

std::optional<PdfImage> PdfImageCache::imageForQImage(const QImage &image, const QString &key)
{
    // With an empty key nothing is cached and each call builds a new XObject; no failure text is
    // given on this path.
    if (!key.isEmpty()) {
        const auto found = m_images.constFind(key);
        if (found != m_images.constEnd())
            return found->image;
    }
    Entry entry;
    entry.image = makeImageXObject(m_pdf, image);
    if (!key.isEmpty())
        m_images.insert(key, entry);
    return entry.image;
}

std::optional<PdfImage> PdfImageCache::makeXObject(QPDF &pdf, const EncodedImage &image)
{
    if (image.width <= 0 || image.height <= 0 || image.samples.isEmpty())
        return std::nullopt;
    try {
        QPDFObjectHandle dict = imageDictionary(image.width, image.height, image.grey);
        // A DCT image is stored as it is, without /Interpolate and without any mask.
        if (image.dct)
            return PdfImage{newStream(pdf, dict, image.samples, "/DCTDecode"), image.width, image.height};
        dict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
        if (!image.mask.isEmpty()) {
            QPDFObjectHandle maskDict = imageDictionary(image.width, image.height, true);
            maskDict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
            // The mask is a separate grey stream of the same size, attached through /SMask before
            // the main stream is made.
            dict.replaceKey("/SMask", newStream(pdf, maskDict, image.mask, "/FlateDecode"));
        }
        return PdfImage{newStream(pdf, dict, image.samples, "/FlateDecode"), image.width, image.height};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<PdfImage> PdfImageCache::makeImageXObject(QPDF &pdf, const QImage &image)
{
    return makeXObject(pdf, ImageEncoding::encode(image));
}

std::optional<PdfImage> PdfImageCache::makeJpegXObject(QPDF &pdf, const QByteArray &jpegData)
{
    const auto encoded = ImageEncoding::encodeJpeg(jpegData);
    if (!encoded)
        return std::nullopt;
    return makeXObject(pdf, *encoded);
}
