/*
 * Runs one document from its source file to its installed output. run creates a folder for the
 * document inside the run's work folder and gives runInFolder a context rooted there, so
 * intermediates land in that folder and are removed with it when run returns. runInFolder opens
 * the source, draws the seals on each page into a temporary stamped file, closes the source, runs
 * the finishing chain and installs the chain's final file at the chosen target. Cancel is checked
 * after each stage and ends the pass with nothing written; failures return an outcome built by
 * failed.
 */
#include "generation/documentpass.h"

#include "engine/outputfiles.h"
#include "engine/pageoverlay.h"
#include "engine/pdfio.h"
#include "engine/runcontext.h"
#include "engine/sealdrawing.h"
#include "engine/stamping.h"
#include "generation/finishingchain.h"
#include "generation/sourceopening.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

// failureText is the box text alone when the reason is empty; otherwise it is the box text, a
// blank line and the labelled reason.
DocumentPassOutcome failed(const QString &boxText, const QString &reason)
{
    DocumentPassOutcome outcome;
    outcome.outcome = RunOutcome::Failed;
    outcome.failureReason = reason;
    outcome.failureText = reason.isEmpty() ? boxText : boxText + QStringLiteral("\n\n原因: ") + reason;
    return outcome;
}

// Logs the cancel and returns a Cancelled outcome with no path, missing lines or notes.
DocumentPassOutcome cancelled(const RunContext &context)
{
    context.log(QStringLiteral("生成已取消，未写入盖章文件"));
    DocumentPassOutcome outcome;
    outcome.outcome = RunOutcome::Cancelled;
    return outcome;
}

// A folder of the document's own inside the run's private folder, removed
// with everything in it when the document is done.
class DocumentFolder {
public:
    // mkdtemp replaces the trailing XXXXXX with a unique suffix inside the buffer and creates the
    // directory; if that fails, m_path stays empty and run treats the empty path as failure.
    explicit DocumentFolder(const QString &runFolder)
    {
        QByteArray pattern = QFile::encodeName(runFolder + QStringLiteral("/document-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            m_path = QFile::decodeName(pattern);
    }
    // Only a folder that was actually created is removed, together with everything written into
    // it.
    ~DocumentFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    QString path() const { return m_path; }

private:
    QString m_path;
};

// Declared ahead so DocumentPass::run can call it before its definition.
DocumentPassOutcome runInFolder(const DocumentPassInput &input, const RunContext &context);

} // namespace

namespace DocumentPass {

DocumentPassOutcome run(const DocumentPassInput &input, const RunContext &runContext)
{
    // The folder lives until run returns, which is after the finished file has been installed at
    // the target.
    const DocumentFolder folder(runContext.workFolder());
    if (folder.path().isEmpty())
        return failed(QStringLiteral("无法保存临时盖章文件"), QStringLiteral("无法创建临时文件夹"));
    // The pass runs with a context whose work folder is the document's own folder.
    return runInFolder(input, runContext.withWorkFolder(folder.path()));
}

} // namespace DocumentPass

namespace {

DocumentPassOutcome runInFolder(const DocumentPassInput &input, const RunContext &context)
{
    const bool batch = input.options.mode == RunMode::Batch;
    RunLog &log = context.log();
    const QString fileName = Stamping::displayName(input.pdfFile);
    // The target is chosen before the source is opened, from the display name, the source path and
    // the names this run already took.
    const QString target =
        OutputFiles::chooseTargetPath(input.outputFolder, fileName, input.pdfFile.path, input.takenTargets, log);

    OpenedSource opened = SourceOpening::open(input.pdfFile.path, fileName, batch, context);
    if (opened.cancelled)
        return cancelled(context);
    SourcePdf &source = opened.source;
    // A refused source and an unreadable one get different box texts; both carry the opener's
    // reason.
    if (!source.ok()) {
        return failed(opened.refused ? QStringLiteral("未在该文件上盖章") : QStringLiteral("无法读取原始PDF文件"),
                      opened.failureReason);
    }
    if (source.repaired)
        Stamping::logRepair(input.pdfFile.path, source.warnings, log);
    if (context.isCancelled())
        return cancelled(context);

    // A fixed name is enough because each document has its own folder.
    const QString stampedPath = context.workFile(QStringLiteral("temp_sealed.pdf"));
    StepResult stamped;
    QStringList missing;
    {
        // The overlay document and the drawing live only in this scope, so they are gone before
        // the source is closed below.
        OverlayDocument document(*source.pdf, log);
        SealDrawing drawing(document, source.pageCount, input.seals,
                            batch ? DrawingRules::Batch : DrawingRules::SingleDocument,
                            QDateTime::currentSecsSinceEpoch(), log);
        Stamping::logContinuousBatchSeals(drawing.continuousBatchSeals(), log);
        if (batch)
            Stamping::logBatchSeals(drawing.batchSeals(), log);

        // Batch mode draws no placed items, so the lookup stays empty and only the batch seals are
        // drawn.
        const QHash<int, QList<SealedItem>> itemsByPage =
            batch ? QHash<int, QList<SealedItem>>{} : SealDrawing::itemsByPage(input.sealedItems);
        stamped = Stamping::stampToFile(
            source, document,
            [&](PageOverlay &page, int pageNumber) {
                const auto items = itemsByPage.constFind(pageNumber);
                if (items != itemsByPage.constEnd())
                    drawing.drawPlacedItems(page, pageNumber, items.value());
                drawing.drawContinuousBatchSeals(page, pageNumber);
                drawing.drawBatchSeals(page, pageNumber);
            },
            stampedPath, context);
        missing = drawing.missing();
    }
    source.pdf.reset(); // the source file is closed before the finishing steps read the result
    // The pass ends if the stamping step itself reports a cancel or if a cancel was raised
    // meanwhile.
    if (stamped.isCancelled() || context.isCancelled())
        return cancelled(context);
    if (stamped.isFailed()) {
        log.line(QStringLiteral("无法保存临时盖章文件: ") + stamped.reason);
        return failed(QStringLiteral("无法保存临时盖章文件"), stamped.reason);
    }

    // The chain receives the source's open password, because the stamped file keeps the source's
    // encryption, and whether the source is signed.
    const FinishingOutcome finished =
        FinishingChain::run(stampedPath, input.seals, input.sealedItems, input.options, input.certificates, context,
                            FinishingSource{source.openPassword, source.signatures.isSigned()});
    if (finished.cancelled || context.isCancelled())
        return cancelled(context);
    // Missing lines from drawing come first, followed by those of the finishing steps.
    missing += finished.missing;

    // In batch mode a blocked target fails; a single document falls back to a collision name. The
    // chain's file is moved rather than copied.
    const OutputFiles::Installed installed =
        OutputFiles::installOutput(finished.currentFile, target,
                                   batch ? OutputFiles::WhenBlocked::Fail : OutputFiles::WhenBlocked::UseCollisionName,
                                   log, OutputFiles::SourceFile::Move);
    if (!installed.ok) {
        if (batch)
            log.line(QStringLiteral("复制文件失败: ") + installed.error);
        // The reason is kept for the report, while the box text is replaced by the copy-failure
        // text built from the same error.
        DocumentPassOutcome outcome = failed(QString(), installed.error);
        outcome.failureText = OutputFiles::copyFailureText(installed.error);
        return outcome;
    }

    DocumentPassOutcome outcome;
    // Any missing line makes the outcome Incomplete, even though the file was written.
    outcome.outcome = missing.isEmpty() ? RunOutcome::Succeeded : RunOutcome::Incomplete;
    outcome.outputPath = installed.path;
    outcome.missing = missing;
    // Notes come in this order: opening notes, finishing warnings, then protection notes built
    // from the source and from whether the edit password was set.
    outcome.notes = opened.notes + finished.warnings;
    const QStringList protection = SourceOpening::protectionNotes(source, finished.editPasswordApplied);
    for (const QString &line : protection)
        log.line(line);
    outcome.notes += protection;
    for (const QString &line : std::as_const(missing))
        log.line(QStringLiteral("未能加入盖章文件: ") + line);
    return outcome;
}

} // namespace
