/*
 * Logs a run's seal lists in the engine's words and stamps a source PDF page by page. stampToFile
 * gives each page a PageOverlay, lets the caller's drawPage draw on it and finishes it, then
 * writes the whole document to outputPath. A page whose overlay cannot finish keeps its original
 * content. Pages whose old content needed separate handling are collected and logged in one line.
 * Cancellation is checked before each page and again before writing.
 */
#include "engine/stamping.h"

#include "engine/logformat.h"
#include "engine/pageoverlay.h"
#include "engine/runcontext.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>
#include <QFileInfo>

namespace {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Only the first five repair warnings reach the log; the rest are dropped.
constexpr int kLoggedWarnings = 5;

QString sealLine(const Seal &seal)
{
    // One multi-argument arg(): a "%2" in a seal's name stays as it is.
    return QStringLiteral("印章: %1, ID: %2, 证书ID: %3, 批量章: %4, 骑缝章: %5")
        .arg(seal.name, QString::number(seal.id), QString::number(seal.certificateId), flag(seal.batchSeal),
             flag(seal.continuousBatchSeal));
}

QString continuousBatchSealLine(const Seal &seal)
{
    // Nine values fill %1 to %9 in one arg() call, so a "%" sequence inside a name or range is
    // never taken as a later placeholder.
    return QStringLiteral("批量骑缝章: %1, 页面范围: %2, 顶边距: %3, 每章页数: %4, 打印模式: %5, "
                          "首页加宽: '%6', 最少页数: %7, 尺寸: %8x%9")
        .arg(seal.name, seal.continuousPageRange, seal.continuousTopMargin,
             QString::number(seal.continuousPagesPerSeal), seal.continuousPrintMode,
             seal.continuousFirstPageExtraWidth, QString::number(seal.continuousMinPages),
             logNumber(seal.width), logNumber(seal.height));
}

QString batchSealLine(const Seal &seal)
{
    return QStringLiteral("批量普通章: %1, 页面范围: %2, 打印模式: %3, 左边距: %4, 上边距: %5, "
                          "随机旋转: %6, 随机位置: %7, 尺寸: %8x%9")
        .arg(seal.name, seal.pageRange, seal.printMode, logNumber(seal.leftMargin), logNumber(seal.topMargin),
             flag(seal.randomRotation), flag(seal.randomPosition), logNumber(seal.width),
             logNumber(seal.height));
}

} // namespace

namespace Stamping {

QString displayName(const PdfFile &pdfFile)
{
    // An empty fileName falls back to the last component of the path; for example, "/tmp/a.pdf"
    // gives "a.pdf".
    return pdfFile.fileName.isEmpty() ? QFileInfo(pdfFile.path).fileName() : pdfFile.fileName;
}

void logSeals(const QList<Seal> &seals, RunLog &log)
{
    log.line(QStringLiteral("印章数量: %1").arg(seals.size()));
    for (const Seal &seal : seals)
        log.line(sealLine(seal));
}

void logContinuousBatchSeals(const QList<Seal> &seals, RunLog &log)
{
    log.line(QStringLiteral("批量骑缝章数量: %1").arg(seals.size()));
    for (const Seal &seal : seals)
        log.line(continuousBatchSealLine(seal));
}

void logBatchSeals(const QList<Seal> &seals, RunLog &log)
{
    log.line(QStringLiteral("批量普通章数量: %1").arg(seals.size()));
    for (const Seal &seal : seals)
        log.line(batchSealLine(seal));
}

void DamagedContentPages::add(int pageNumber, const QString &reason)
{
    m_pages.append({pageNumber, reason});
}

void DamagedContentPages::log(RunLog &log) const
{
    if (m_pages.isEmpty())
        return;
    QStringList parts;
    // Pages appear in the order they were added, which in stampToFile is ascending page order.
    for (const auto &[page, reason] : m_pages)
        parts.append(QStringLiteral("第 %1 页（%2）").arg(page).arg(reason));
    log.line(QStringLiteral("页面原有内容未正常结束，已单独处理后再加盖（印章按原位置显示）: ") +
             parts.join(QStringLiteral("，")));
}

void logRepair(const QString &path, const QStringList &warnings, RunLog &log)
{
    log.line(QStringLiteral("原始PDF文件已损坏，已自动修复: ") + path);
    for (qsizetype i = 0; i < warnings.size() && i < kLoggedWarnings; ++i)
        log.line(QStringLiteral("修复信息: ") + warnings[i]);
}

StepResult stampToFile(SourcePdf &source, OverlayDocument &document, const PageDrawer &drawPage,
                       const QString &outputPath, const RunContext &context)
{
    QPDF &pdf = *source.pdf;
    std::vector<QPDFPageObjectHelper> pages;
    try {
        // getAllPages can throw on a damaged page tree; its message becomes the step's failure
        // text, and nothing is drawn.
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception &e) {
        return StepResult::failed(QString::fromStdString(e.what()));
    }
    const int total = int(pages.size());
    context.progress(RunPhase::Pages, 0, total);
    DamagedContentPages damagedPages;
    for (int i = 0; i < total; ++i) {
        if (context.isCancelled())
            return StepResult::cancelled();
        const int pageNumber = i + 1;
        PageOverlay overlay(document, pages[size_t(i)]);
        drawPage(overlay, pageNumber);
        // A page that cannot finish is logged and left as it was, and the run goes on.
        // contentProblem is consulted only for finished pages.
        if (!overlay.finish())
            context.log(QStringLiteral("页面 %1 无法添加印章，保留原页面").arg(pageNumber));
        else if (overlay.contentProblem())
            damagedPages.add(pageNumber, *overlay.contentProblem());
        context.progress(RunPhase::Pages, pageNumber, total);
    }
    // A cancel that arrives during the last page still stops the run before any file is written.
    if (context.isCancelled())
        return StepResult::cancelled();
    damagedPages.log(context.log());

    QString error;
    if (!PdfIo::writeSource(source, outputPath, &error))
        return StepResult::failed(error);
    // Damage QPDF met only while copying the source (objects it had not read
    // before) was repaired on the way; say so.
    QStringList late;
    for (const QPDFExc &warning : pdf.getWarnings())
        late.append(QString::fromStdString(warning.what()));
    // logRepair names the file QPDF opened, not outputPath.
    if (!late.isEmpty())
        logRepair(QString::fromStdString(pdf.getFilename()), late, context.log());
    context.log(QStringLiteral("临时文件已保存: ") + outputPath);
    return StepResult::applied();
}

} // namespace Stamping
