/*
 * Stamps a list of documents one after another and reports them together. run handles an empty
 * list, opens one log file per document and hands each document to stampOne. stampOne finds the
 * desktop output folder and sends the document through DocumentPass in batch mode. The set of
 * output paths already written is shared across documents through a pointer, so a later document
 * is steered away from names taken earlier. Counts and per-document reports gather in a
 * BatchGenerationResult, which summaryText turns into the text of one closing message box.
 */
#include "generation/batchpass.h"

#include "engine/elapsedtime.h"
#include "engine/outputfiles.h"
#include "engine/runcontext.h"
#include "engine/stamping.h"
#include "generation/documentpass.h"
#include "platform/messagebox.h"
#include "platform/opener.h"

#include <QElapsedTimer>

namespace {

// Builds one document's report. If the output folder cannot be found, the report ends before the
// document is opened: its message becomes both the log line and the reason, and outcome keeps its
// Failed default.
DocumentReport stampOne(const PdfFile &pdfFile, const QList<Seal> &seals, const QList<Certificate> &certificates,
                        const RunOptions &options, QSet<QString> *taken, const RunContext &context)
{
    RunLog &log = context.log();
    DocumentReport report;
    report.path = pdfFile.path;
    report.fileName = Stamping::displayName(pdfFile);
    log.line(QStringLiteral("开始批量生成盖章文件: ") + report.fileName);
    Stamping::logSeals(seals, log);

    QString folderError;
    const std::optional<QString> folder = OutputFiles::desktopOutputFolder(&folderError);
    if (!folder) {
        log.line(folderError);
        report.failureReason = folderError;
        return report;
    }
    DocumentPassInput input;
    input.pdfFile = pdfFile;
    input.seals = seals;
    input.certificates = certificates;
    input.options = options;
    // Forced to Batch whatever mode the caller's options carry, so DocumentPass uses batch drawing
    // rules and fails on a blocked target instead of choosing a collision name.
    input.options.mode = RunMode::Batch;
    input.outputFolder = *folder;
    // The pass sees the outputs of the documents before this one; the insert below records this
    // document's output so the next document avoids it.
    input.takenTargets = *taken;
    const DocumentPassOutcome pass = DocumentPass::run(input, context);
    report.outcome = pass.outcome;
    report.outputPath = pass.outputPath;
    report.missing = pass.missing;
    report.notes = pass.notes;
    report.failureReason = pass.failureReason;
    // Only a written output is recorded; a failed or cancelled document takes no name.
    if (pass.outputPath)
        taken->insert(*pass.outputPath);
    return report;
}

// Sections appear only when they have content, in this order: counts, incomplete documents with
// their missing lines, notes of written documents, failures with reasons, then a cancel line.
// Example: five documents, cancelled before the fifth, with three written (one incomplete) and one
// failed, give the counts 3, 1 and 5, followed by all four later sections.
QString summaryText(const BatchGenerationResult &result, int total)
{
    QString text = QStringLiteral("生成时间：%1\n\n成功: %2 个，失败: %3 个，总计: %4 个")
                       .arg(result.timeString.value_or(QString()), QString::number(result.successCount),
                            QString::number(result.failCount), QString::number(total));
    if (result.incompleteCount > 0) {
        text += QStringLiteral("\n\n其中 %1 个文件有缺失：").arg(result.incompleteCount);
        for (const DocumentReport &document : result.documents) {
            if (document.outcome != RunOutcome::Incomplete)
                continue;
            text += QStringLiteral("\n%1:").arg(document.fileName);
            for (const QString &line : document.missing)
                text += QStringLiteral("\n  ") + line;
        }
    }
    bool notesHeading = false;
    for (const DocumentReport &document : result.documents) {
        // Notes of failed documents are left out; those documents appear only with their failure
        // reason further down.
        if (document.notes.isEmpty() || document.outcome == RunOutcome::Failed)
            continue;
        // The heading is written once, before the first document that has notes.
        if (!notesHeading)
            text += QStringLiteral("\n\n提示：");
        notesHeading = true;
        for (const QString &line : document.notes)
            text += QStringLiteral("\n%1: %2").arg(document.fileName, line);
    }
    if (result.failCount > 0) {
        text += QStringLiteral("\n\n失败的文件：");
        for (const DocumentReport &document : result.documents) {
            if (document.outcome == RunOutcome::Failed)
                text += QStringLiteral("\n%1: %2").arg(document.fileName, document.failureReason);
        }
    }
    if (result.cancelled)
        text += QStringLiteral("\n\n生成已取消，其余文件未处理。");
    return text;
}

} // namespace

namespace BatchPass {

// An empty list returns a default result (success false, all counts zero) after an optional hint
// box, and writes nothing to the log.
BatchGenerationResult run(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals,
                          const QList<Certificate> &certificates, const RunOptions &options, ShowMessages show,
                          const RunContext &context)
{
    BatchGenerationResult result;
    if (pdfFiles.isEmpty()) {
        if (show == ShowMessages::Yes)
            MessageBoxes::show(QStringLiteral("提示"), QStringLiteral("请先选择要生成盖章文件的PDF文件"),
                               {QStringLiteral("确定")});
        return result;
    }
    RunLog &log = context.log();
    // The first document's log file opens before the count line, so that line lands in it; each
    // later document opens its own file at the top of the loop.
    log.startFile();
    log.line(QStringLiteral("生成盖章文件: %1 个文件").arg(pdfFiles.size()));
    QElapsedTimer timer;
    timer.start();

    const int total = int(pdfFiles.size());
    QSet<QString> taken;
    // Progress starts at 0 of total, so an observer sees the phase begin before the first
    // document.
    context.progress(RunPhase::Documents, 0, total);
    for (int i = 0; i < total; ++i) {
        // Cancel is checked between documents; a document that is already running reports
        // Cancelled itself and is neither counted nor listed.
        if (context.isCancelled()) {
            result.cancelled = true;
            break;
        }
        if (i > 0)
            log.startFile();
        const DocumentReport report = stampOne(pdfFiles[i], seals, certificates, options, &taken, context);
        if (report.outcome == RunOutcome::Cancelled) {
            result.cancelled = true;
            break;
        }
        if (report.outcome == RunOutcome::Failed) {
            ++result.failCount;
        } else {
            ++result.successCount;
            if (report.outcome == RunOutcome::Incomplete)
                ++result.incompleteCount;
        }
        result.documents.append(report);
        context.progress(RunPhase::Documents, i + 1, total);
    }

    // Nanoseconds turned into seconds; the time is set even for a cancelled run.
    result.timeString = ElapsedTime::format(double(timer.nsecsElapsed()) / 1e9);
    // A cancelled run is not a success, even when no document failed.
    result.success = result.failCount == 0 && !result.cancelled;
    if (result.cancelled)
        log.line(QStringLiteral("生成已取消: 已完成 %1 个，共 %2 个").arg(result.documents.size()).arg(total));
    if (show == ShowMessages::No)
        return result;
    // A list of one with an output gets the single-document result boxes instead of the summary;
    // any missing line selects the incomplete box.
    if (total == 1 && !result.documents.isEmpty() && result.documents.first().outputPath) {
        const DocumentReport &only = result.documents.first();
        if (only.missing.isEmpty())
            OutputFiles::showSuccess(*result.timeString, *only.outputPath, only.notes);
        else
            OutputFiles::showIncomplete(*result.timeString, *only.outputPath, only.missing, only.notes);
        return result;
    }
    // A single cancelled document shows nothing, while a single failure falls through to the
    // summary box.
    if (total == 1 && result.cancelled)
        return result;
    const QString folder = OutputFiles::desktopFolderPath();
    MessageBoxes::show(result.cancelled ? QStringLiteral("批量生成已取消") : QStringLiteral("批量生成完成"),
                       summaryText(result, total), {QStringLiteral("确定"), QStringLiteral("打开文件夹")},
                       [folder](int button) {
                           // Button index 1 is the second button, the one that opens the output
                           // folder.
                           if (button == 1)
                               Opener::openFolder(folder);
                       });
    return result;
}

} // namespace BatchPass
