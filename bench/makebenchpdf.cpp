// Writes the benchmark documents:
//   makebenchpdf text  OUT.pdf PAGES   pages of compressed text (like a contract)
//   makebenchpdf image OUT.pdf PAGES   each page one distinct full-page JPEG scan
//   makebenchpdf seal  OUT.png 0       a 600 x 600 px seal image with alpha
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>
#include <string>

namespace {

// Compresses `data` with zlib deflate through a qpdf pipeline: Pl_Flate feeds Pl_Buffer, and
// finish() flushes the last block so the buffer holds the complete compressed stream.
std::string deflate(const std::string &data)
{
    Pl_Buffer buffer("buffer");
    Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char *>(data.data()), data.size());
    flate.finish();
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char *>(bytes->getBuffer()), bytes->getSize());
}

QPDFObjectHandle compressedStream(QPDF &pdf, const std::string &data)
{
    // The bytes are stored already compressed and marked /FlateDecode with null decode parameters;
    // with the preserve mode set on the writer they reach the file unchanged.
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    stream.replaceStreamData(deflate(data), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    return stream;
}

// Builds a text content stream: font /F1 at 10 pt, leading 12, origin 56,790; each of the 60 lines
// uses the ' operator, which moves down one leading before showing, so lines run from y 778 to y
// 70 on the 842-pt page.
std::string textPage(int page)
{
    std::string s = "BT /F1 10 Tf 12 TL 56 790 Td\n";
    for (int line = 0; line < 60; ++line) {
        s += "(Page " + std::to_string(page) + " clause " + std::to_string(line) +
             ": the parties agree to the terms set out in this contract and its annexes.) '\n";
    }
    s += "ET\n";
    return s;
}

QByteArray scanJpeg(int page)
{
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 245));
    QPainter painter(&image);
    // Seeded per page (page 3 gives 3 * 7919 + 1 = 23758), so pages differ from each other but a
    // document comes out identical across runs.
    QRandomGenerator rng(quint32(page) * 7919u + 1u);
    for (int i = 0; i < 400; ++i) {
        // 400 gray bars, 6 px high and 20 to 299 px wide, starting within 40..779 x 40..1039; the
        // upper limit of bounded is exclusive.
        const int gray = int(rng.bounded(0, 120));
        painter.fillRect(int(rng.bounded(40, 780)), int(rng.bounded(40, 1040)), int(rng.bounded(20, 300)), 6,
                         QColor(gray, gray, gray));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so painting text and images needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The seal kind also needs four arguments; its PAGES value is parsed but not used.
    if (argc != 4) {
        std::fprintf(stderr, "usage: makebenchpdf text|image OUT.pdf PAGES\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int pages = std::atoi(argv[3]);
    if (kind == "seal") {
        QImage seal(600, 600, QImage::Format_ARGB32);
        seal.fill(Qt::transparent);
        QPainter painter(&seal);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(210, 20, 20), 24));
        painter.drawEllipse(QRectF(20, 20, 560, 560));
        painter.setFont(QFont(QStringLiteral("Sans"), 90, QFont::Bold));
        painter.drawText(QRectF(0, 0, 600, 600), Qt::AlignCenter, QStringLiteral("SEAL"));
        painter.end();
        return seal.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper helper(pdf);
    // One Helvetica font object, made indirect so that every text page refers to the same object.
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    for (int p = 1; p <= pages; ++p) {
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 595 842]"));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        std::string content;
        if (kind == "image") {
            const QByteArray jpeg = scanJpeg(p);
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
            image.replaceStreamData(jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                                    QPDFObjectHandle::newNull());
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            // Width and Height must equal the 850 x 1100 JPEG made by scanJpeg, since PDF readers
            // take the image size from these keys.
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(850));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(1100));
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            resources.getKey("/XObject").replaceKey("/Scan", image);
            // The cm matrix scales the image's unit square to 595 x 842 points, the full MediaBox.
            content = "q 595 0 0 842 0 0 cm /Scan Do Q\n";
        } else {
            resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
            resources.getKey("/Font").replaceKey("/F1", font);
            content = textPage(p);
        }
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", compressedStream(pdf, content));
        // false appends the page after the existing ones, so pages stay in order 1..PAGES.
        helper.addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFWriter writer(pdf, argv[2]);
    // qpdf_s_preserve keeps the streams as given, so the pre-deflated contents and the JPEG data
    // are neither decompressed nor recompressed.
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    return 0;
}
