/*
 * Runs one document through the stamping pass and turns its outcome into a GenerationResult. It
 * logs the start, picks the output folder, hands a filled DocumentPassInput to DocumentPass::run,
 * then copies the outcome over. Success, output path and elapsed time are set only when the pass
 * neither failed nor was cancelled, and message boxes appear only when show is ShowMessages::Yes.
 */
#include "generation/singlepass.h"

#include "engine/elapsedtime.h"
#include "engine/outputfiles.h"
#include "engine/runcontext.h"
#include "engine/stamping.h"
#include "generation/documentpass.h"
#include "platform/permissionhint.h"

#include <QElapsedTimer>

namespace SinglePass {

GenerationResult run(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems, const QList<Seal> &seals,
                     const QList<Certificate> &certificates, const RunOptions &options, ShowMessages show,
                     const RunContext &context)
{
    // Started before the logging and folder choice, so timeString covers the whole pass.
    QElapsedTimer timer;
    timer.start();
    RunLog &log = context.log();
    log.startFile();
    const QString fileName = Stamping::displayName(pdfFile);
    log.line(QStringLiteral("开始生成盖章文件: ") + fileName);
    log.line(QStringLiteral("盖章项数量: %1").arg(sealedItems.size()));
    Stamping::logSeals(seals, log);

    GenerationResult result;
    QString folderError;
    // Without a folder, DocumentPass is never called; folderError carries the reason into
    // failureReason.
    const std::optional<QString> folder = OutputFiles::chooseOutputFolder(log, &folderError);
    if (!folder) {
        result.failureReason = QStringLiteral("无法创建输出文件夹: ") + folderError;
        if (show == ShowMessages::Yes)
            OutputFiles::showFailure(QStringLiteral("无法创建输出文件夹: ") + folderError + PermissionHint::hint());
        return result;
    }

    DocumentPassInput input;
    input.pdfFile = pdfFile;
    input.sealedItems = sealedItems;
    input.seals = seals;
    input.certificates = certificates;
    input.options = options;
    // Forced to SingleDocument whatever mode the caller's options held.
    input.options.mode = RunMode::SingleDocument;
    input.outputFolder = *folder;
    const DocumentPassOutcome pass = DocumentPass::run(input, context);

    result.outcome = pass.outcome;
    result.missing = pass.missing;
    result.notes = pass.notes;
    result.failureReason = pass.failureReason;
    // A cancelled pass returns quietly: no message box, and success, outputPath and timeString
    // stay unset.
    if (pass.outcome == RunOutcome::Cancelled)
        return result;
    if (pass.outcome == RunOutcome::Failed) {
        if (show == ShowMessages::Yes)
            OutputFiles::showFailure(pass.failureText);
        return result;
    }

    result.success = true;
    result.outputPath = pass.outputPath;
    result.timeString = ElapsedTime::format(double(timer.nsecsElapsed()) / 1e9);
    log.line(QStringLiteral("盖章文件生成完成: %1, 用时: %2").arg(*pass.outputPath, result.timeString));
    if (show == ShowMessages::Yes) {
        // Missing items still count as success; they only switch the success box for the
        // incomplete one.
        if (pass.missing.isEmpty())
            OutputFiles::showSuccess(result.timeString, *pass.outputPath, pass.notes);
        else
            OutputFiles::showIncomplete(result.timeString, *pass.outputPath, pass.missing, pass.notes);
    }
    return result;
}

} // namespace SinglePass
