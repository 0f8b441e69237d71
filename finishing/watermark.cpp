// The watermark step of the finishing chain: a text or image watermark on
// top of every page, added in place with QPDF. Page content stays as it was
// (vector, searchable); links, annotations, outline and metadata are kept.
#include "engine/sealgenerator.h"

#include "engine/pageoverlay.h"
#include "engine/pdfimage.h"
#include "engine/pdfio.h"
#include "finishing/glyphoutlines.h"
#include "platform/settings.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace {

constexpr int kTypeText = 1;
constexpr int kTypeImage = 2;
const QString kRedrawCalled = QStringLiteral("applyWatermarkUsingCGPDFNoPassword 被调用");
constexpr double kTextSize = 48.0;     // points
// The font has no bold face: outlines are thickened by 1/24 em, as
// synthetic bold usually is.
constexpr double kTextEmbolden = kTextSize / 24.0;
constexpr double kAlpha = 0.5;
// Clockwise as the page is seen (display space has y up).
constexpr double kRotationDegrees = -45.0;
constexpr double kSqrtHalf = 0.70710678118654752;

QString printedRect(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

// The text watermark as one form XObject shared by every page: the line in
// red at half opacity, centred on the form's origin, unturned. Nothing when
// no usable CJK font is installed (logged).
std::optional<QPDFObjectHandle> makeTextForm(OverlayDocument &document, const QString &text)
{
    const std::optional<QString> fontPath = GlyphOutlines::findCjkFont();
    if (!fontPath) {
        SealGenerator::log(QStringLiteral("未找到中文字体，文字水印无法绘制（已查找: %1）")
                               .arg(GlyphOutlines::candidateFontPaths().join(QStringLiteral(", "))));
        return std::nullopt;
    }
    const std::optional<GlyphLine> line =
        GlyphOutlines::layoutLine(text, *fontPath, kTextSize, kTextEmbolden);
    if (!line) {
        SealGenerator::log(QStringLiteral("无法读取字体文件: ") + *fontPath);
        return std::nullopt;
    }
    if (line->missingGlyphs > 0)
        SealGenerator::log(QStringLiteral("字体中缺少水印文字的 %1 个字符").arg(line->missingGlyphs));

    QPDF &pdf = document.pdf();
    QPDFObjectHandle state = document.graphicsState(OverlayBlend::Normal, kAlpha);
    // The ascender-to-descender box is centred on the origin.
    const double baselineX = -line->width / 2.0;
    const double baselineY = -line->height() / 2.0 - line->descender;
    const QByteArray content = "/TsWmGs gs 1 0 0 rg 1 0 0 1 " + PageOverlay::number(baselineX) + ' ' +
                               PageOverlay::number(baselineY) + " cm\n" + line->operators;
    // Glyphs may reach past the ascender and descender; the box only clips.
    const double padding = kTextSize / 2.0;
    const double halfWidth = line->width / 2.0 + padding;
    const double halfHeight = line->height() / 2.0 + padding;

    QPDFObjectHandle form = pdf.newStream();
    form.replaceStreamData(PdfIo::flateCompress(content).toStdString(),
                           QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                 -halfWidth, -halfHeight, halfWidth, halfHeight)));
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    states.replaceKey("/TsWmGs", state);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/ExtGState", states);
    dict.replaceKey("/Resources", resources);
    return form;
}

// Draws the text watermark (`form`, nothing when the font failed) on one
// page: centred on the page as shown, turned 45° clockwise.
void addTextWatermark(PageOverlay &overlay, const std::optional<QPDFObjectHandle> &form,
                      const QString &text)
{
    const PageGeometry &geometry = overlay.geometry();
    SealGenerator::log(QStringLiteral("开始添加文字水印: '") + text + QStringLiteral("', 页面大小: ") +
                       printedRect(geometry.displayRect()));
    if (!form) {
        SealGenerator::log(QStringLiteral("无法创建字体"));
        return;
    }
    const QByteArray name = overlay.addResource("/XObject", *form, "TsWm");
    const QPointF centre = geometry.displayRect().center();
    const double c = kSqrtHalf, s = -kSqrtHalf; // cos and sin of kRotationDegrees
    const QTransform placement(c, s, -s, c, centre.x(), centre.y());
    overlay.appendOperators("q " + PageOverlay::matrix(placement) + " cm " + name + " Do Q\n");
    SealGenerator::log(QStringLiteral("文字水印添加完成"));
}

// Draws the image watermark (`image`, nothing when it could not be loaded)
// on one page: a third of the page width, aspect kept, centred on the page
// as shown, turned 45° clockwise, at half opacity.
void addImageWatermark(PageOverlay &overlay, const std::optional<PdfImage> &image,
                       const QString &imagePath)
{
    if (!image || image->pixelWidth <= 0 || image->pixelHeight <= 0) {
        SealGenerator::log(QStringLiteral("加载水印图片失败: ") + imagePath);
        return;
    }
    const QSizeF page = overlay.geometry().size();
    const double w = page.width() / 3.0;
    const double h = w * double(image->pixelHeight) / double(image->pixelWidth);
    const QRectF rect((page.width() - w) * 0.5, (page.height() - h) * 0.5, w, h);
    overlay.drawImage(*image, rect, kRotationDegrees, OverlayBlend::Normal, std::nullopt, kAlpha);
}

// Writes `pdf` to `outputURL` through a temporary sibling, so a failed write
// leaves no partial file under the output name.
bool writeOutput(QPDF &pdf, const QString &outputURL, QString *error)
{
    const QFileInfo info(outputURL);
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                              QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                              QStringLiteral(".tmp");
    if (!PdfIo::writePreserving(pdf, temporary, error)) {
        QFile::remove(temporary);
        return false;
    }
    QFile::remove(outputURL);
    if (!QFile::rename(temporary, outputURL)) {
        QFile::remove(temporary);
        if (error)
            *error = QStringLiteral("无法重命名临时文件");
        return false;
    }
    return true;
}

// Page count of a readable PDF, or nothing when QPDF cannot read it.
// Puts the watermark on every page of the opened `source` and writes it to
// `outputURL`. Logs as the re-drawing step does.
bool watermarkSource(SourcePdf &source, const QString &outputURL, int watermarkType,
                     const QString &watermarkText, const QString &watermarkImagePath)
{
    SealGenerator::log(QStringLiteral("PDF页数: %1").arg(source.pageCount));
    if (source.repaired)
        SealGenerator::log(QStringLiteral("PDF结构已修复: ") + source.warnings.join(QStringLiteral("; ")));

    const bool imageMark = watermarkType == kTypeImage && !watermarkImagePath.isEmpty();
    const bool textMark = watermarkType == kTypeText && !watermarkText.isEmpty();
    try {
        QPDF &pdf = *source.pdf;
        OverlayDocument document(pdf);
        std::optional<QPDFObjectHandle> form;
        if (textMark)
            form = makeTextForm(document, watermarkText);
        std::optional<PdfImage> image;
        if (imageMark)
            image = document.images().imageForFile(watermarkImagePath); // once per document

        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        for (size_t index = 0; index < pages.size(); ++index) {
            const int pageNumber = int(index) + 1;
            PageOverlay overlay(document, pages[index]);
            if (imageMark) {
                addImageWatermark(overlay, image, watermarkImagePath);
                SealGenerator::log(QStringLiteral("添加图片水印到第 %1 页").arg(pageNumber));
            }
            if (textMark) {
                addTextWatermark(overlay, form, watermarkText);
                SealGenerator::log(QStringLiteral("添加文字水印到第 %1 页: ").arg(pageNumber) + watermarkText);
            }
            if (!overlay.finish())
                SealGenerator::log(QStringLiteral("第 %1 页结构异常，未添加水印").arg(pageNumber));
        }

        QString error;
        if (!writeOutput(pdf, outputURL, &error)) {
            SealGenerator::log(QStringLiteral("无法创建输出PDF"));
            SealGenerator::log(QStringLiteral("原因: ") + error);
            return false;
        }
    } catch (const std::exception &e) {
        SealGenerator::log(QStringLiteral("无法创建输出PDF"));
        SealGenerator::log(QStringLiteral("原因: ") + QString::fromStdString(e.what()));
        return false;
    }
    SealGenerator::log(QStringLiteral("水印添加完成，PDF已保存到: ") + outputURL);
    return true;
}

} // namespace

bool SealGenerator::applyWatermarkOnly(const QString &inputURL, const QString &outputURL)
{
    // The settings come first: without a watermark there is no reason to
    // read the whole document, and most runs have none.
    const int type = Settings::intValue(QStringLiteral("watermarkType"), 0);
    const QString text = Settings::stringValue(QStringLiteral("watermarkText"));
    const QString imagePath = Settings::stringValue(QStringLiteral("watermarkImagePath"));
    log(QStringLiteral("水印类型: %1, 水印文字: '%2'").arg(type).arg(text));

    const bool image = type == kTypeImage && !imagePath.isEmpty();
    const bool textMark = type == kTypeText && !text.isEmpty();
    if (!image && !textMark) {
        log(QStringLiteral("不需要添加水印"));
        return false;
    }
    // Opened once: the readability check and the watermarking share it.
    SourcePdf source = PdfIo::openSource(inputURL);
    if (source.hasNoPages) {
        log(QStringLiteral("PDF页数: 0"));
        log(QStringLiteral("PDF没有页面，不添加水印"));
        return false;
    }
    if (!source.ok()) {
        log(QStringLiteral("无法读取原始PDF文件"));
        return false;
    }
    log(kRedrawCalled);
    return watermarkSource(source, outputURL, type, text, imagePath);
}

bool SealGenerator::applyWatermarkUsingCGPDFNoPassword(const QString &inputURL, const QString &outputURL,
                                                       int watermarkType, const QString &watermarkText,
                                                       const QString &watermarkImagePath)
{
    log(kRedrawCalled);
    SourcePdf source = PdfIo::openSource(inputURL);
    if (!source.ok()) {
        log(QStringLiteral("无法打开PDF文件"));
        log(QStringLiteral("原因: ") + source.error);
        return false;
    }
    return watermarkSource(source, outputURL, watermarkType, watermarkText, watermarkImagePath);
}
