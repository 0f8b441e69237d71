/*
 * Builds small test PDFs with QPDF, renders and checks them with external programs, and classifies
 * the colours of rendered pixels. makeFixturePdf starts from an empty document with one Helvetica
 * font object. It then adds one page dictionary per FixturePage, with its boxes, rotation,
 * resources and content stream, optionally adds a link and an outline, and writes the file.
 * renderPage and qpdfCheck both go through runTool, which starts pdftoppm or qpdf and waits with
 * no timeout.
 */
#include "support/pdftools.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {
QPDFObjectHandle rectArray(const QRectF &r)
{
    // QPDF's Rectangle takes lower-left x, lower-left y, upper-right x, upper-right y; QRectF(0,
    // 0, 595, 842) becomes [0 0 595 842].
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
}
} // namespace

QString makeFixturePdf(const QString &path, const QList<FixturePage> &pages, const FixtureOptions &options)
{
    QPDF pdf;
    pdf.emptyPDF();
    // All pages refer to this single indirect font object, whether or not they share resources.
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle sharedResources = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    sharedResources.replaceKey("/Font", QPDFObjectHandle::parse("<< >>"));
    sharedResources.getKey("/Font").replaceKey("/F1", font);
    QPDFPageDocumentHelper helper(pdf);
    QList<QPDFObjectHandle> pageObjects;
    for (const FixturePage &p : pages) {
        // Drawing is based on the crop box when there is one, else the media box, so the frame and
        // label fall inside the visible area.
        const QRectF b = p.cropBox.value_or(p.mediaBox);
        // The box is filled grey (0.85), then white inset by 4 pt, which leaves a 4 pt grey frame;
        // the label is drawn at 24 pt, 40 pt from the left at half height, e.g. (40, 421) on A4.
        const QString content = QStringLiteral(
            "q 0.85 g %1 %2 %3 %4 re f Q\n"
            "q 1 g %5 %6 %7 %8 re f Q\n"
            "BT /F1 24 Tf 0 g %9 %10 Td (%11) Tj ET\n")
            .arg(b.left()).arg(b.top()).arg(b.width()).arg(b.height())
            .arg(b.left() + 4).arg(b.top() + 4).arg(b.width() - 8).arg(b.height() - 8)
            .arg(b.left() + 40).arg(b.top() + b.height() / 2).arg(p.label);
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", rectArray(p.mediaBox));
        if (p.cropBox)
            page.replaceKey("/CropBox", rectArray(*p.cropBox));
        if (p.rotate != 0)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(p.rotate));
        if (options.shareResources) {
            page.replaceKey("/Resources", sharedResources);
        } else {
            // Each page gets its own direct resources dictionary; only the font object is shared.
            QPDFObjectHandle res = QPDFObjectHandle::parse("<< /Font << >> >>");
            res.getKey("/Font").replaceKey("/F1", font);
            page.replaceKey("/Resources", res);
        }
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                         &pdf, p.content.isEmpty() ? content.toStdString() : p.content.toStdString()));
        // false appends the page after the existing ones instead of putting it first.
        helper.addPage(QPDFPageObjectHelper(page), false);
        // The handle is read back from the document's last page, so later link and outline edits
        // go to the page as the document holds it.
        pageObjects.append(helper.getAllPages().back().getObjectHandle());
    }
    if (options.withLink && !pageObjects.isEmpty()) {
        QPDFObjectHandle link = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Link /Rect [50 50 200 80] /Border [0 0 0]"
            " /A << /S /URI /URI (https://example.invalid/) >> >>"));
        // The link goes on the first page only.
        pageObjects.first().replaceKey("/Annots", QPDFObjectHandle::newArray({link}));
    }
    if (options.withOutline && !pageObjects.isEmpty()) {
        // A single outline item: /First and /Last point to it, /Count is 1, and its destination
        // fits the first page in the window.
        QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Chapter 1"));
        item.replaceKey("/Parent", outlines);
        item.replaceKey("/Dest", QPDFObjectHandle::newArray(
                                     {pageObjects.first(), QPDFObjectHandle::newName("/Fit")}));
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        outlines.replaceKey("/First", item);
        outlines.replaceKey("/Last", item);
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
        pdf.getRoot().replaceKey("/Outlines", outlines);
    }
    // encodeName gives the local file-name encoding that QPDFWriter's char path expects.
    const QByteArray writerPath = QFile::encodeName(path);
    QPDFWriter writer(pdf, writerPath.constData());
    writer.write();
    return path;
}

QString makeA4Pdf(const QString &path, int pageCount, const FixtureOptions &options)
{
    QList<FixturePage> pages;
    // Each page keeps the default 595 by 842 point media box and gets the label "page 1", "page 2"
    // and so on; a count of 0 or less gives no pages.
    for (int i = 0; i < pageCount; ++i) {
        FixturePage p;
        p.label = QStringLiteral("page %1").arg(i + 1);
        pages.append(p);
    }
    return makeFixturePdf(path, pages, options);
}

QString makeSealPng(const QString &path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    // The disc fills the whole square; at size 248 the bar spans x 24.8 to 111.6 and y 99.2 to
    // 148.8.
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.setBrush(QColor(0, 0, 220));
    painter.drawRect(QRectF(size * 0.1, size * 0.4, size * 0.35, size * 0.2));
    painter.end();
    image.save(path, "PNG");
    return path;
}

QImage renderPage(const QString &pdfPath, int page, int dpi, const QString &password)
{
    // The folder and its PNG are removed when the function returns, after the image has been
    // loaded.
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/out");
    // Setting first and last page to the same number, together with -singlefile, makes the output
    // name prefix + ".png" with no page-number suffix.
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-cropbox"), QStringLiteral("-r"),
                          QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                          QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile")};
    if (!password.isEmpty())
        arguments << QStringLiteral("-upw") << password;
    const int code = runTool(QStringLiteral("pdftoppm"), arguments + QStringList{pdfPath, prefix});
    // Any tool failure returns a null image.
    if (code != 0)
        return {};
    // RGB32 drops alpha, so every pixel is compared the same way.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool qpdfCheck(const QString &pdfPath, QString *output)
{
    QString text;
    const int code = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdfPath}, &text);
    if (output)
        *output = text;
    // Success needs both exit code 0 and the phrase in the output.
    return code == 0 && text.contains(QStringLiteral("No syntax or stream encoding errors"));
}

int runTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    // Merged channels put stderr into the same output as stdout.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // A program that crashed reports -1, the same as one that never started.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The dominant channel must be above 150 and the other two below 110.
bool isReddish(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }
bool isBluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 110 && qGreen(c) < 110; }
bool isWhitish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 256 && qGreen(c) > 200 && qBlue(c) > 200; }
