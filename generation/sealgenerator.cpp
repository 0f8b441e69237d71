/*
 * Implements SealGenerator's entry points as thin forwards to the page-range, imaging, signing,
 * command and environment modules. Stamping calls build RunOptions from settings at call time and
 * go through StampingRun with the default log. One-off steps such as watermark only, password only
 * and signing run with the context returned by RunContext::detached. The batch entry turns a plain
 * progress callback into a RunObserver.
 */
#include "generation/sealgenerator.h"

#include "engine/elapsedtime.h"
#include "engine/pdfio.h"
#include "engine/runcontext.h"
#include "engine/sealimage.h"
#include "finishing/digitalsigning.h"
#include "finishing/editpassword.h"
#include "finishing/watermark.h"
#include "generation/runoptions.h"
#include "generation/stampingrun.h"
#include "platform/settings.h"
#include "store/databasemanager.h"

namespace {

// The context given to calls made outside a stamping run.
const RunContext &detached() { return RunContext::detached(); }

// Forwards batch progress to a plain callback.
class CallbackObserver : public RunObserver {
public:
    explicit CallbackObserver(std::function<void(int, int)> callback) : m_callback(std::move(callback)) {}
    // Only document-phase reports after at least one finished document reach the callback; the
    // opening 0-of-total report and other phases are dropped, and so is everything when no
    // callback was given.
    void progress(RunPhase phase, int done, int total) override
    {
        if (phase == RunPhase::Documents && done > 0 && m_callback)
            m_callback(done, total);
    }

private:
    std::function<void(int, int)> m_callback;
};

} // namespace

// The overloads are told apart by the TotalPages and MaxPage parameter types.
QList<int> SealGenerator::parsePageRange(const QString &text, TotalPages totalPages)
{
    return PageRanges::parsePageRange(text, totalPages);
}

std::pair<QList<int>, bool> SealGenerator::parseBatchPageRange(const QString &text, int maxPage)
{
    return PageRanges::parseBatchPageRange(text, maxPage);
}

std::pair<int, int> SealGenerator::parsePageRange(const QString &text, MaxPage maxPage)
{
    return PageRanges::parsePageRange(text, maxPage);
}

void SealGenerator::log(const QString &message) { RunLog::defaultLog().line(message); }

QString SealGenerator::formatTimeInterval(double seconds) { return ElapsedTime::format(seconds); }

std::optional<QSizeF> SealGenerator::getPDFPageSize(const QString &path) { return PdfIo::firstPageSize(path); }

std::optional<QImage> SealGenerator::loadImageWithTransparency(const QString &path)
{
    return SealImages::loadImageWithTransparency(path, RunLog::defaultLog());
}

std::optional<ContinuousSlice> SealGenerator::calculateContinuousSealSlice(const Seal &seal, int startPage,
                                                                           int endPage, int pageNumber,
                                                                           const QRectF &pageBounds, double yPercentage)
{
    return ContinuousSlicing::calculateContinuousSealSlice(seal, startPage, endPage, pageNumber, pageBounds,
                                                           yPercentage, &RunLog::defaultLog());
}

GenerationResult SealGenerator::generateSealedFile(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                                   const QList<Seal> &seals, bool showUI)
{
    // Settings are read when this call is made, so a later change of settings does not affect a
    // run that has started.
    StampingRun run(RunOptions::fromSettings(RunMode::SingleDocument), nullptr, &RunLog::defaultLog());
    return run.stampDocument(pdfFile, sealedItems, seals, showUI ? ShowMessages::Yes : ShowMessages::No);
}

BatchGenerationResult SealGenerator::generateSealedFilesForBatch(const QList<PdfFile> &pdfFiles,
                                                                 const QList<Seal> &seals, bool showUI,
                                                                 std::function<void(int, int)> progressCallback)
{
    // The observer lives in this stack frame, so it outlasts the run that reports to it.
    CallbackObserver observer(std::move(progressCallback));
    StampingRun run(RunOptions::fromSettings(RunMode::Batch), &observer, &RunLog::defaultLog());
    return run.stampDocuments(pdfFiles, seals, showUI ? ShowMessages::Yes : ShowMessages::No);
}

bool SealGenerator::applyWatermarkOnly(const QString &inputPath, const QString &outputPath)
{
    const RunOptions options = RunOptions::fromSettings(RunMode::SingleDocument);
    // Returns true only when a watermark was written; a skip because nothing is configured and a
    // failure both give false.
    return Watermark::apply(inputPath, outputPath, options.watermark, detached()).isApplied();
}

bool SealGenerator::applyPasswordOnly(const QString &inputPath, const QString &outputPath,
                                      const std::optional<QString> &password)
{
    // A non-empty password argument is used as given. An absent or empty one falls back to the
    // stored password, but only while the switch is on; with the switch off, an empty password is
    // passed on.
    QString effective = password.value_or(QString());
    if (effective.isEmpty() && Settings::boolValue(QStringLiteral("enablePassword")))
        effective = Settings::stringValue(QStringLiteral("password"));
    return EditPassword::apply(inputPath, outputPath, effective, detached()).isApplied();
}

CommandOutcome SealGenerator::runCommand(const QString &commandLine)
{
    return Commands::runCommand(commandLine, {}, detached());
}

PythonLookup SealGenerator::checkPythonEnvironment()
{
    return PythonEnvironment::checkPythonEnvironment(RunLog::defaultLog());
}

bool SealGenerator::verifyPyHanko(const QString &pythonPath) { return PythonEnvironment::verifyPyHanko(pythonPath); }

bool SealGenerator::installPyHanko(const QString &pythonPath)
{
    return PythonEnvironment::installPyHanko(pythonPath, detached());
}

void SealGenerator::cleanTempFiles(const QStringList &files) { Commands::cleanTempFiles(files, RunLog::defaultLog()); }

std::optional<QString> SealGenerator::signPDF(const QString &pdfPath, const QList<Seal> &seals,
                                              const QList<SealedItem> &sealedItems, bool isBatchMode,
                                              const QString &ownerPassword)
{
    // Certificates come from the shared database at call time, not from the caller.
    const SigningOutcome outcome =
        DigitalSigning::signPdf(pdfPath, seals, sealedItems, isBatchMode ? SigningMode::Batch : SigningMode::PlacedAndBatch,
                                ownerPassword, DatabaseManager::shared().getAllCertificates(), detached());
    // Only the signed file's path is returned; the missing lines and warnings of the outcome are
    // dropped.
    return outcome.signedFile;
}
