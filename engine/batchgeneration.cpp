// Batch mode: every document of a list stamped with the library's batch
// continuous seals and batch seals only (placed seals are not used), each
// through the finishing chain in batch mode, then one summary.
#include "engine/sealgenerator.h"

#include "engine/outputfiles.h"
#include "engine/stampingsteps.h"
#include "platform/messagebox.h"
#include "platform/opener.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

namespace {

// The result of any failed document: not a success, no output path and an empty time string.
GenerationResult failure() { return {false, std::nullopt, QString()}; }

// One document of a batch run. Never shows a message box.
GenerationResult generateSealedFileForBatch(const PdfFile &pdfFile, const QList<Seal> &seals)
{
    // Times the whole pass for this document, finishing and installing included; the elapsed
    // nanoseconds become the result's time string.
    QElapsedTimer timer;
    timer.start();
    // A new log file is started before anything is logged, so each document of the batch gets its
    // own log with its name and seals at the top.
    SealGenerator::startNewLogFile();
    const QString fileName = StampingSteps::displayName(pdfFile);
    SealGenerator::log(QStringLiteral("开始批量生成盖章文件: ") + fileName);
    StampingSteps::logSeals(seals);

    QString folderError;
    // The output folder is resolved before the source is opened, so a missing folder fails the
    // document without loading the PDF.
    const std::optional<QString> folder = OutputFiles::desktopOutputFolder(&folderError);
    if (!folder) {
        SealGenerator::log(folderError);
        return failure();
    }
    // Two documents of the same name from different folders: the later one
    // replaces the earlier output.
    const QString target = *folder + QLatin1Char('/') + fileName;

    SourcePdf source = PdfIo::openSource(pdfFile.path);
    if (!source.ok()) {
        SealGenerator::log(QStringLiteral("无法加载PDF文件: %1 (%2)").arg(pdfFile.path, source.error));
        return failure();
    }
    if (source.repaired)
        StampingSteps::logRepair(pdfFile.path, source.warnings);

    QString error;
    std::optional<QString> stamped;
    {
        // The block destroys the overlay document and the drawing, which were built over the
        // source PDF, before that PDF is released below.
        OverlayDocument document(*source.pdf);
        SealDrawing drawing(document, source.pageCount, seals, true, QDateTime::currentSecsSinceEpoch());
        StampingSteps::logContinuousBatchSeals(drawing.continuousBatchSeals());
        StampingSteps::logBatchSeals(drawing.batchSeals());

        // On each page the continuous batch slices are drawn before the batch seals; no placed
        // seals are drawn here.
        stamped = StampingSteps::stampToTemporaryFile(
            source, document,
            [&](PageOverlay &page, int pageNumber) {
                drawing.drawContinuousBatchSeals(page, pageNumber);
                drawing.drawBatchSeals(page, pageNumber);
            },
            &error);
    }
    // Releases the source PDF before the finishing chain and the install work on the temporary
    // file.
    source.pdf.reset();
    if (!stamped) {
        SealGenerator::log(QStringLiteral("无法保存临时盖章文件: ") + error);
        return failure();
    }

    // The last argument selects batch mode for the finishing chain.
    const SealGenerator::FinishingOutcome outcome =
        SealGenerator::runFinishingChain(*stamped, seals, {}, true);
    const OutputFiles::Installed installed = OutputFiles::installOutput(outcome.currentFile, target, false);
    // Cleanup and removal of the temporary file run whether or not the install succeeded, so a
    // failed copy leaves no temporary files behind.
    SealGenerator::cleanUpFinishing(outcome);
    QFile::remove(*stamped);
    if (!installed.ok) {
        SealGenerator::log(QStringLiteral("复制文件失败: ") + installed.error);
        return failure();
    }
    // The time string comes from nanoseconds turned into seconds: 1500000000 ns becomes 1.5 s
    // before formatting.
    return {true, installed.path, SealGenerator::formatTimeInterval(double(timer.nsecsElapsed()) / 1e9)};
}

} // namespace

// Documents are stamped one after another, and a failed document is counted without stopping the
// loop. Only the summary may show a message box.
BatchGenerationResult SealGenerator::generateSealedFilesForBatch(
    const QList<PdfFile> &pdfFiles, const QList<Seal> &seals, bool showUI,
    std::function<void(int done, int total)> progressCallback)
{
    // An empty list returns a failure with zero counts and no time string. The prompt is shown
    // only when `showUI` is set.
    if (pdfFiles.isEmpty()) {
        if (showUI)
            MessageBoxes::show(QStringLiteral("提示"), QStringLiteral("请先选择要生成盖章文件的PDF文件"),
                               {QStringLiteral("确定")});
        return {false, 0, 0, std::nullopt};
    }
    log(QStringLiteral("生成盖章文件: %1 个文件").arg(pdfFiles.size()));
    QElapsedTimer timer;
    timer.start();

    int successCount = 0;
    int failCount = 0;
    // Kept only when the batch has exactly one document; it drives the single-file success dialog.
    std::optional<QString> singleOutput;
    const int total = int(pdfFiles.size());
    for (int i = 0; i < total; ++i) {
        const GenerationResult result = generateSealedFileForBatch(pdfFiles[i], seals);
        if (result.success) {
            ++successCount;
            if (total == 1)
                singleOutput = result.outputPath;
        } else {
            ++failCount;
        }
        // Reported after every document, whether it succeeded or not: three documents give (1,3),
        // (2,3), (3,3).
        if (progressCallback)
            progressCallback(i + 1, total);
    }

    const QString timeString = formatTimeInterval(double(timer.nsecsElapsed()) / 1e9);
    if (showUI) {
        // One document that succeeded gets the success dialog with its path. Several documents, or
        // one that failed, get the count summary.
        if (total == 1 && singleOutput) {
            OutputFiles::showSuccess(timeString, *singleOutput);
        } else {
            const QString folder = OutputFiles::desktopFolderPath();
            MessageBoxes::show(QStringLiteral("批量生成完成"),
                               QStringLiteral("生成时间：%1\n\n成功: %2 个，失败: %3 个，总计: %4 个")
                                   .arg(timeString)
                                   .arg(successCount)
                                   .arg(failCount)
                                   .arg(total),
                               {QStringLiteral("确定"), QStringLiteral("打开文件夹")}, [folder](int button) {
                                   // Button 1 is the second button, "打开文件夹".
                                   if (button == 1)
                                       Opener::openFolder(folder);
                               });
        }
    }
    // The batch succeeds only with no failures. The time string covers the whole batch, not one
    // document.
    return {failCount == 0, successCount, failCount, timeString};
}
