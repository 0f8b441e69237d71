#pragma once

// Seal images as image XObjects of one QPDF document.
//
// One XObject per image and document: every page that draws the image
// refers to the same object, so a seal on 500 pages is stored once. See
// encodedimage.h for how samples are stored. Not thread-safe: one cache per
// document and thread.

#include "engine/encodedimage.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

class QPDF;
class RunLog;

struct PdfImage {
    QPDFObjectHandle xobject; // indirect image XObject owned by the document
    int pixelWidth = 0;
    int pixelHeight = 0;
};

class PdfImageCache {
public:
    PdfImageCache(QPDF &pdf, RunLog &log);

    // The XObject for the image file at `path`, made on first use and shared
    // afterwards. The encoded image comes from the user's cache when the
    // file is unchanged since it was last encoded; otherwise the file is
    // decoded (SealImages::loadImageWithTransparency, which logs) and the
    // result cached. Nothing when the file cannot be decoded, with the
    // reason for the user in `failure`; a failure is remembered too, so a
    // broken file is read once per document.
    std::optional<PdfImage> imageForFile(const QString &path, QString *failure = nullptr);

    // The XObject for an image already decoded, cached under `key` when it
    // is not empty. Nothing for a null image.
    std::optional<PdfImage> imageForQImage(const QImage &image, const QString &key = {});

    // Builds a new XObject in `pdf` (no caching).
    static std::optional<PdfImage> makeXObject(QPDF &pdf, const EncodedImage &image);
    static std::optional<PdfImage> makeImageXObject(QPDF &pdf, const QImage &image);
    // From JPEG bytes when they can be embedded unchanged; nothing otherwise.
    static std::optional<PdfImage> makeJpegXObject(QPDF &pdf, const QByteArray &jpegData);

private:
    struct Entry {
        std::optional<PdfImage> image;
        QString failure;
    };
    QPDF &m_pdf;
    RunLog &m_log;
    QHash<QString, Entry> m_images;
};
