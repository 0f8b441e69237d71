#include "engine/pdfio.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <cmath>
#include <QFileInfo>

namespace {

// Readers look for the header in the first and the end-of-file marker in the
// last kilobyte; a file without the marker there has been cut short.
constexpr qint64 kMarkerWindow = 1024;

QString checkFileFrame(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("文件不存在或无法打开");
    const qint64 size = file.size();
    if (size == 0)
        return QStringLiteral("文件为空");
    if (!file.read(std::min(size, kMarkerWindow)).contains("%PDF-"))
        return QStringLiteral("不是PDF文件");
    file.seek(std::max<qint64>(0, size - kMarkerWindow));
    if (!file.read(kMarkerWindow).contains("%%EOF"))
        return QStringLiteral("文件不完整（缺少文件结束标记）");
    return {};
}

QStringList takeWarnings(QPDF &pdf)
{
    QStringList list;
    for (const QPDFExc &warning : pdf.getWarnings())
        list.append(QString::fromStdString(warning.what()));
    return list;
}

// Reads every page's content streams through their filters: a reconstructed
// file is only used when its pages are whole.
bool pageContentsReadable(const std::vector<QPDFPageObjectHelper> &pages)
{
    for (QPDFPageObjectHelper page : pages) {
        for (QPDFObjectHandle stream : page.getPageContents()) {
            Pl_Discard discard;
            if (!stream.pipeStreamData(&discard, 0, qpdf_dl_generalized, true))
                return false;
        }
    }
    return true;
}

} // namespace

namespace PdfIo {

SourcePdf openSource(const QString &path)
{
    SourcePdf result;
    result.error = checkFileFrame(path);
    if (!result.error.isEmpty())
        return result;
    auto pdf = std::make_shared<QPDF>();
    try {
        pdf->setSuppressWarnings(true);
        pdf->processFile(QFile::encodeName(path).constData());
        QPDFPageDocumentHelper helper(*pdf);
        helper.pushInheritedAttributesToPage();
        const std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
        // Touch every page's content stream objects so that misplaced
        // objects are found (and the xref reconstructed) now, not while writing.
        for (QPDFPageObjectHelper page : pages) {
            for (QPDFObjectHandle stream : page.getPageContents())
                (void)stream.getDict();
        }
        result.warnings = takeWarnings(*pdf);
        result.repaired = !result.warnings.isEmpty();
        if (pages.empty()) {
            result.hasNoPages = true;
            result.error = QStringLiteral("文档没有页面");
            return result;
        }
        if (result.repaired && !pageContentsReadable(pages)) {
            result.error = QStringLiteral("文件已损坏，页面内容无法读取");
            return result;
        }
        result.warnings += takeWarnings(*pdf);
        result.pageCount = int(pages.size());
        result.pdf = std::move(pdf);
    } catch (const QPDFExc &e) {
        result.error = e.getErrorCode() == qpdf_e_password
                           ? QStringLiteral("文档需要打开密码")
                           : QString::fromStdString(e.what());
    } catch (const std::exception &e) {
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

bool writePreserving(QPDF &pdf, const QString &path, QString *error)
{
    try {
        // QPDFWriter keeps the file name pointer until it has written.
        const QByteArray writerPath = QFile::encodeName(path);
        QPDFWriter writer(pdf, writerPath.constData());
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.setMinimumPDFVersion("1.4");
        writer.write();
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
}

QByteArray flateCompress(const QByteArray &data)
{
    Pl_Buffer buffer("tessaro flate out");
    Pl_Flate flate("tessaro flate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    flate.finish();
    const std::shared_ptr<Buffer> out = buffer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), qsizetype(out->getSize()));
}

PageGeometry pageGeometry(QPDFPageObjectHelper page)
{
    const QRectF letter(0, 0, 612, 792);
    const auto rectOf = [](QPDFObjectHandle box) -> std::optional<QRectF> {
        if (!box.isRectangle())
            return std::nullopt;
        const auto r = box.getArrayAsRectangle();
        return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
    };
    try {
        const QRectF media = rectOf(page.getAttribute("/MediaBox", false)).value_or(letter);
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        const int rotation = rotate.isNumber() ? int(std::lround(rotate.getNumericValue())) : 0;
        return PageGeometry::fromBoxes(media, rectOf(page.getAttribute("/CropBox", false)), rotation);
    } catch (const std::exception &) {
        return PageGeometry::fromBoxes(letter, std::nullopt, 0);
    }
}

} // namespace PdfIo
