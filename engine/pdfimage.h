#pragma once

// Seal images as image XObjects of one QPDF document.
//
// One XObject per image and document: every page that draws the image
// refers to the same object, so a seal on 500 pages is stored once.
// Samples are 8 bits per component (DeviceRGB or DeviceGray) with an
// 8-bit /SMask when the image has transparency, Flate-compressed; a plain
// baseline or progressive RGB or grey JPEG without an orientation tag is
// embedded as it is (DCTDecode). Not thread-safe: one cache per document
// and thread.

#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

class QPDF;

struct PdfImage {
    QPDFObjectHandle xobject; // indirect image XObject owned by the document
    int pixelWidth = 0;
    int pixelHeight = 0;
};

class PdfImageCache {
public:
    explicit PdfImageCache(QPDF &pdf);

    // The XObject for the image file at `path`, made on first use (decoded
    // with SealGenerator::loadImageWithTransparency, which logs) and shared
    // afterwards. Nothing when the file cannot be decoded; a failure is
    // remembered too, so a broken file is read once per document.
    std::optional<PdfImage> imageForFile(const QString &path);

    // The XObject for an image already decoded, cached under `key` when it
    // is not empty. Nothing for a null image.
    std::optional<PdfImage> imageForQImage(const QImage &image, const QString &key = {});

    // Builds a new XObject for `image` in `pdf` (no caching).
    static std::optional<PdfImage> makeImageXObject(QPDF &pdf, const QImage &image);
    // Builds a DCTDecode XObject from JPEG bytes when they can be embedded
    // unchanged (see above); nothing otherwise.
    static std::optional<PdfImage> makeJpegXObject(QPDF &pdf, const QByteArray &jpegData);

private:
    QPDF &m_pdf;
    QHash<QString, std::optional<PdfImage>> m_images;
};
