// The single-document stamping pass: every page of the source keeps its own
// content and gets its placed seals, the batch continuous slices and the
// batch seals drawn on top; the result goes through the finishing chain and
// replaces the output file.
#include "engine/sealgenerator.h"

#include "engine/outputfiles.h"
#include "engine/stampingsteps.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

namespace {

// The failure result has no output path and an empty time string; every early return of the pass
// below uses it.
GenerationResult failure() { return {false, std::nullopt, QString()}; }

} // namespace

// Order matters: the output folder and target are chosen before the source is opened, every page
// is stamped into a temporary file, the finishing chain runs on that file, and only then is the
// result installed at the target. The timer starts first, so the logged time covers the whole
// pass.
GenerationResult SealGenerator::generateSealedFile(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                                   const QList<Seal> &seals, bool showUI)
{
    QElapsedTimer timer;
    timer.start();
    startNewLogFile();
    const QString fileName = StampingSteps::displayName(pdfFile);
    log(QStringLiteral("开始生成盖章文件: ") + fileName);
    log(QStringLiteral("盖章项数量: %1").arg(sealedItems.size()));
    StampingSteps::logSeals(seals);

    const std::optional<QString> folder = OutputFiles::chooseOutputFolder(showUI);
    if (!folder)
        return failure();
    const QString target = OutputFiles::chooseTargetPath(*folder, fileName);

    SourcePdf source = PdfIo::openSource(pdfFile.path);
    if (!source.ok()) {
        log(QStringLiteral("无法读取原始PDF文件: %1 (%2)").arg(pdfFile.path, source.error));
        if (showUI)
            OutputFiles::showFailure(QStringLiteral("无法读取原始PDF文件"));
        return failure();
    }
    if (source.repaired)
        StampingSteps::logRepair(pdfFile.path, source.warnings);

    QString error;
    std::optional<QString> stamped;
    {
        OverlayDocument document(*source.pdf);
        // One timestamp is taken here for the whole document, so every page of this pass draws
        // with the same time.
        SealDrawing drawing(document, source.pageCount, seals, false, QDateTime::currentSecsSinceEpoch());
        StampingSteps::logContinuousBatchSeals(drawing.continuousBatchSeals());

        // Items are grouped by page once, so each page callback is one hash lookup; a page without
        // items still gets the continuous slices and batch seals.
        const QHash<int, QList<SealedItem>> itemsByPage = SealDrawing::itemsByPage(sealedItems);
        stamped = StampingSteps::stampToTemporaryFile(
            source, document,
            [&](PageOverlay &page, int pageNumber) {
                const auto items = itemsByPage.constFind(pageNumber);
                if (items != itemsByPage.constEnd())
                    drawing.drawPlacedItems(page, pageNumber, items.value());
                drawing.drawContinuousBatchSeals(page, pageNumber);
                drawing.drawBatchSeals(page, pageNumber);
            },
            &error);
    }
    source.pdf.reset(); // the source file is closed before the finishing steps read the result
    if (!stamped) {
        log(QStringLiteral("无法保存临时盖章文件: ") + error);
        if (showUI)
            OutputFiles::showFailure(QStringLiteral("无法保存临时盖章文件"));
        return failure();
    }

    // The installed file is the chain's current file; the chain's leftovers and the temporary file
    // are removed whether installing succeeded or not.
    const FinishingOutcome outcome = runFinishingChain(*stamped, seals, sealedItems, false);
    const OutputFiles::Installed installed = OutputFiles::installOutput(outcome.currentFile, target, true);
    cleanUpFinishing(outcome);
    QFile::remove(*stamped);
    if (!installed.ok) {
        if (showUI)
            OutputFiles::showFailure(OutputFiles::copyFailureText(installed.error));
        return failure();
    }

    // Nanoseconds to seconds, e.g. 2,500,000,000 ns gives 2.5.
    const QString timeString = formatTimeInterval(double(timer.nsecsElapsed()) / 1e9);
    log(QStringLiteral("盖章文件生成完成: %1, 用时: %2").arg(installed.path, timeString));
    if (showUI)
        OutputFiles::showSuccess(timeString, installed.path);
    return {true, installed.path, timeString};
}
