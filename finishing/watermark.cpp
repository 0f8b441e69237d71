#include "finishing/watermark.h"

#include "engine/pageoverlay.h"
#include "engine/pdfimage.h"
#include "engine/pdfio.h"
#include "engine/runcontext.h"
#include "engine/stamping.h"
#include "finishing/glyphoutlines.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace {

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
std::optional<QPDFObjectHandle> makeTextForm(OverlayDocument &document, const QString &text, RunLog &log,
                                             QString *failure)
{
    const std::optional<QString> fontPath = GlyphOutlines::findCjkFont();
    if (!fontPath) {
        log.line(QStringLiteral("未找到中文字体，文字水印无法绘制（已查找: %1）")
                     .arg(GlyphOutlines::candidateFontPaths().join(QStringLiteral(", "))));
        *failure = QStringLiteral("未找到中文字体");
        return std::nullopt;
    }
    const std::optional<GlyphLine> line =
        GlyphOutlines::layoutLine(text, *fontPath, kTextSize, kTextEmbolden);
    if (!line) {
        log.line(QStringLiteral("无法读取字体文件: ") + *fontPath);
        *failure = QStringLiteral("无法读取字体文件: ") + *fontPath;
        return std::nullopt;
    }
    if (line->missingGlyphs > 0)
        log.line(QStringLiteral("字体中缺少水印文字的 %1 个字符").arg(line->missingGlyphs));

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
                      const QString &text, RunLog &log)
{
    const PageGeometry &geometry = overlay.geometry();
    log.line(QStringLiteral("开始添加文字水印: '") + text + QStringLiteral("', 页面大小: ") +
             printedRect(geometry.displayRect()));
    if (!form) {
        log.line(QStringLiteral("无法创建字体"));
        return;
    }
    const QByteArray name = overlay.addResource("/XObject", *form, "TsWm");
    const QPointF centre = geometry.displayRect().center();
    const double c = kSqrtHalf, s = -kSqrtHalf; // cos and sin of kRotationDegrees
    const QTransform placement(c, s, -s, c, centre.x(), centre.y());
    overlay.appendOperators("q " + PageOverlay::matrix(placement) + " cm " + name + " Do Q\n");
    log.line(QStringLiteral("文字水印添加完成"));
}

// Draws the image watermark (`image`, nothing when it could not be loaded)
// on one page: a third of the page width, aspect kept, centred on the page
// as shown, turned 45° clockwise, at half opacity.
void addImageWatermark(PageOverlay &overlay, const std::optional<PdfImage> &image,
                       const QString &imagePath, RunLog &log)
{
    if (!image || image->pixelWidth <= 0 || image->pixelHeight <= 0) {
        log.line(QStringLiteral("加载水印图片失败: ") + imagePath);
        return;
    }
    const QSizeF page = overlay.geometry().size();
    const double w = page.width() / 3.0;
    const double h = w * double(image->pixelHeight) / double(image->pixelWidth);
    const QRectF rect((page.width() - w) * 0.5, (page.height() - h) * 0.5, w, h);
    overlay.drawImage(*image, rect, kRotationDegrees, OverlayBlend::Normal, std::nullopt, kAlpha);
}

// Puts the watermark on the pages of the opened `source` that the
// frequency selects and writes it to `outputPath`.
StepResult watermarkSource(SourcePdf &source, const QString &outputPath, const WatermarkOptions &options,
                           const RunContext &context)
{
    RunLog &log = context.log();
    log.line(QStringLiteral("PDF页数: %1").arg(source.pageCount));
    if (source.repaired)
        log.line(QStringLiteral("PDF结构已修复: ") + source.warnings.join(QStringLiteral("; ")));

    const bool imageMark = options.type == WatermarkType::Image && !options.imagePath.isEmpty();
    const bool textMark = options.type == WatermarkType::Text && !options.text.isEmpty();
    QString failure;
    try {
        QPDF &pdf = *source.pdf;
        OverlayDocument document(pdf, log);
        std::optional<QPDFObjectHandle> form;
        if (textMark)
            form = makeTextForm(document, options.text, log, &failure);
        std::optional<PdfImage> image;
        if (imageMark) {
            QString imageFailure;
            image = document.images().imageForFile(options.imagePath, &imageFailure); // once per document
            if (!image)
                failure = QStringLiteral("水印图片无法使用（%1）: %2").arg(imageFailure, options.imagePath);
        }

        if (!failure.isEmpty()) {
            // Nothing to draw: the caller keeps its input and reports the step missing.
            log.line(imageMark ? QStringLiteral("加载水印图片失败: ") + options.imagePath : QStringLiteral("无法创建字体"));
            return StepResult::failed(failure);
        }

        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        Stamping::DamagedContentPages damagedPages;
        for (size_t index = 0; index < pages.size(); ++index) {
            if (context.isCancelled())
                return StepResult::cancelled();
            const int pageNumber = int(index) + 1;
            if (!options.appliesToPage(pageNumber))
                continue;
            PageOverlay overlay(document, pages[index]);
            if (imageMark) {
                addImageWatermark(overlay, image, options.imagePath, log);
                log.line(QStringLiteral("添加图片水印到第 %1 页").arg(pageNumber));
            }
            if (textMark) {
                addTextWatermark(overlay, form, options.text, log);
                log.line(QStringLiteral("添加文字水印到第 %1 页: ").arg(pageNumber) + options.text);
            }
            if (!overlay.finish())
                log.line(QStringLiteral("第 %1 页结构异常，未添加水印").arg(pageNumber));
            else if (overlay.contentProblem())
                damagedPages.add(pageNumber, *overlay.contentProblem());
        }
        damagedPages.log(log);

        QString error;
        if (!PdfIo::writeSource(source, outputPath, &error)) {
            log.line(QStringLiteral("无法创建输出PDF"));
            log.line(QStringLiteral("原因: ") + error);
            return StepResult::failed(QStringLiteral("无法写入加水印的文件: ") + error);
        }
    } catch (const std::exception &e) {
        log.line(QStringLiteral("无法创建输出PDF"));
        log.line(QStringLiteral("原因: ") + QString::fromStdString(e.what()));
        return StepResult::failed(QStringLiteral("无法加水印: ") + QString::fromStdString(e.what()));
    }
    log.line(QStringLiteral("水印添加完成，PDF已保存到: ") + outputPath);
    return StepResult::applied();
}

} // namespace

namespace Watermark {

StepResult apply(const QString &inputPath, const QString &outputPath, const WatermarkOptions &options,
                 const RunContext &context, const QString &openPassword)
{
    context.log(QStringLiteral("水印类型: %1, 水印文字: '%2', 水印频率: %3")
                    .arg(QString::number(int(options.type)), options.text, QString::number(int(options.frequency))));
    // The input is checked first: an unreadable input is a failure whatever
    // the settings. Without a watermark a quick look is enough.
    if (!options.isConfigured()) {
        if (!PdfIo::isReadable(inputPath, openPassword)) {
            context.log(QStringLiteral("无法读取原始PDF文件"));
            return StepResult::failed(QStringLiteral("无法读取文件"));
        }
        context.log(QStringLiteral("不需要添加水印"));
        return StepResult::skipped(QStringLiteral("不需要添加水印"));
    }
    SourcePdf source = PdfIo::openSource(inputPath, openPassword);
    if (source.hasNoPages) {
        context.log(QStringLiteral("PDF页数: 0"));
        context.log(QStringLiteral("PDF没有页面，不添加水印"));
        return StepResult::skipped(QStringLiteral("PDF没有页面"));
    }
    if (!source.ok()) {
        context.log(QStringLiteral("无法读取原始PDF文件"));
        return StepResult::failed(QStringLiteral("无法读取文件: ") + source.error);
    }
    context.log(QStringLiteral("开始添加水印"));
    return watermarkSource(source, outputPath, options, context);
}

} // namespace Watermark
