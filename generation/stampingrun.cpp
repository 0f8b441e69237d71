/*
 * Carries out a StampingRun. Each stamp call sets the run mode in the options, creates a fresh
 * private folder for intermediates after removing stale ones from earlier runs, and builds a
 * RunContext from the log, cancel flag, observer and that folder. It then hands over to SinglePass
 * or BatchPass, and the log is flushed at the end of every call, whatever its outcome.
 */
#include "generation/stampingrun.h"

#include "generation/batchpass.h"
#include "generation/singlepass.h"
#include "platform/privatefolder.h"
#include "store/databasemanager.h"

#include <algorithm>

namespace {

constexpr auto kRunFolderPrefix = "tessaro-run";

// The run's private folder for intermediates; folders of earlier runs that
// died (kill -9, power cut) are removed first.
std::unique_ptr<PrivateFolder> makeRunFolder(RunLog &log)
{
    // Returns how many leftover folders with this prefix were removed; the log line appears only
    // when there were some.
    const int stale = PrivateFolder::removeStaleFolders(QLatin1String(kRunFolderPrefix));
    if (stale > 0)
        log.line(QStringLiteral("已清理以前运行遗留的临时文件夹: %1 个").arg(stale));
    return std::make_unique<PrivateFolder>(QLatin1String(kRunFolderPrefix));
}

} // namespace

StampingRun::StampingRun(RunOptions options, RunObserver *observer, RunLog *log)
    : m_options(std::move(options)), m_observer(observer)
{
    // Without a caller's log the run makes its own, kept in m_ownLog; m_log points at whichever is
    // used, so the rest of the class need not care.
    if (!log) {
        m_ownLog = std::make_unique<RunLog>();
        log = m_ownLog.get();
    }
    m_log = log;
}

StampingRun::~StampingRun() = default;

void StampingRun::setCertificates(const QList<Certificate> &certificates) { m_certificates = certificates; }

QList<Certificate> StampingRun::certificatesFor(const QList<Seal> &seals) const
{
    // A list given through setCertificates takes precedence, even an empty one.
    if (m_certificates)
        return *m_certificates;
    // Only seals that are not deleted and have a positive certificateId count as bound. With none,
    // the store is not read and the list is empty.
    const bool anyBound = std::any_of(seals.cbegin(), seals.cend(),
                                      [](const Seal &seal) { return seal.certificateId > 0 && !seal.isDeleted; });
    return anyBound ? DatabaseManager::shared().getAllCertificates() : QList<Certificate>{};
}

GenerationResult StampingRun::stampDocument(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                            const QList<Seal> &seals, ShowMessages show)
{
    m_options.mode = RunMode::SingleDocument;
    // Held until the function returns, so the private folder exists for the whole pass.
    const auto folder = makeRunFolder(*m_log);
    GenerationResult result;
    if (!folder->isValid()) {
        m_log->line(QStringLiteral("无法创建临时文件夹: ") + folder->errorText());
        result.failureReason = QStringLiteral("无法创建临时文件夹: ") + folder->errorText();
    } else {
        const RunContext context(*m_log, m_cancel, m_observer, folder->path());
        result = SinglePass::run(pdfFile, sealedItems, seals, certificatesFor(seals), m_options,
                                 show, context);
    }
    // Only a cancelled outcome gets this log line.
    if (result.outcome == RunOutcome::Cancelled)
        m_log->line(QStringLiteral("生成已取消"));
    m_log->flush();
    return result;
}

BatchGenerationResult StampingRun::stampDocuments(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals,
                                                  ShowMessages show)
{
    m_options.mode = RunMode::Batch;
    const auto folder = makeRunFolder(*m_log);
    BatchGenerationResult result;
    if (!folder->isValid()) {
        m_log->line(QStringLiteral("无法创建临时文件夹: ") + folder->errorText());
        // Without a folder no pass runs and every document counts as failed.
        result.failCount = int(pdfFiles.size());
    } else {
        const RunContext context(*m_log, m_cancel, m_observer, folder->path());
        result = BatchPass::run(pdfFiles, seals, certificatesFor(seals), m_options, show, context);
    }
    m_log->flush();
    return result;
}
