#include "generation/stampingrun.h"

#include "engine/sealgenerator.h"

// Interim: the passes still run through the engine's static operations;
// cancellation is checked between documents only.
StampingRun::StampingRun(RunOptions options, RunObserver *observer)
    : m_options(std::move(options)), m_observer(observer)
{
}

StampingRun::~StampingRun() = default;

GenerationResult StampingRun::stampDocument(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                            const QList<Seal> &seals, ShowMessages show)
{
    m_options.mode = RunMode::SingleDocument;
    GenerationResult result =
        SealGenerator::generateSealedFile(pdfFile, sealedItems, seals, show == ShowMessages::Yes);
    result.outcome = result.success ? RunOutcome::Succeeded : RunOutcome::Failed;
    return result;
}

BatchGenerationResult StampingRun::stampDocuments(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals,
                                                  ShowMessages show)
{
    m_options.mode = RunMode::Batch;
    return SealGenerator::generateSealedFilesForBatch(
        pdfFiles, seals, show == ShowMessages::Yes, [this](int done, int total) {
            if (m_observer)
                m_observer->progress(RunPhase::Documents, done, total);
        });
}
