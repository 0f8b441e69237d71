#pragma once

// One stamping run: the object a caller (the main window's worker, the
// viewer, tessaro-stamp) makes to stamp one document or a batch.
//
//   StampingRun run(RunOptions::fromSettings(RunMode::Batch), &observer);
//   // on a worker thread:
//   BatchGenerationResult result = run.stampDocuments(files, seals, ShowMessages::Yes);
//   // from any thread, while it works:
//   run.cancel();
//
// The run owns its log (its own files, see RunLog), reads no settings while
// it works (everything comes from RunOptions), reports progress by phase to
// its observer and checks for cancellation between pages, documents,
// finishing steps and signature positions; cancelling also ends a running
// child process. A cancelled run writes no output, leaves no temporary file
// and its log says it was cancelled. Message boxes go through MessageBoxes
// (platform/messagebox.h) when asked to show them.
//
// A run object is used for one call of stampDocument or stampDocuments, on
// one thread; cancel() and isCancelled() may be called from any thread.
// Several runs may work at the same time (each has its own private folder
// for intermediates and its own log).

#include "engine/runcontext.h"
#include "generation/runoptions.h"
#include "generation/runresults.h"
#include "store/records.h"

#include <QList>

#include <memory>
#include <optional>

class StampingRun {
public:
    // `log`, when given, is used instead of a log of the run's own (it must
    // outlive the run).
    explicit StampingRun(RunOptions options, RunObserver *observer = nullptr, RunLog *log = nullptr);
    ~StampingRun();
    StampingRun(const StampingRun &) = delete;
    StampingRun &operator=(const StampingRun &) = delete;

    const RunOptions &options() const { return m_options; }
    RunLog &log() { return *m_log; }

    // The certificates the signing step uses; by default they are read from
    // the store when some seal is bound to a certificate.
    void setCertificates(const QList<Certificate> &certificates);

    // Thread-safe.
    void cancel() { m_cancel.cancel(); }
    bool isCancelled() const { return m_cancel.isCancelled(); }

    // The single-document pass: the document's placed seals, the library's
    // batch and cross-page seals, then watermark, edit password and
    // signatures, and the copy into the output folder. Progress: Pages,
    // then Signatures (and PythonPreparation when Python must be checked).
    GenerationResult stampDocument(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                   const QList<Seal> &seals, ShowMessages show);

    // Batch mode: every document with the library's batch and cross-page
    // seals only, one after another, then the summary. Progress: Documents
    // (and Pages, Signatures within each document).
    BatchGenerationResult stampDocuments(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals,
                                         ShowMessages show);

private:
    QList<Certificate> certificatesFor(const QList<Seal> &seals) const;

    RunOptions m_options;
    RunObserver *m_observer;
    std::unique_ptr<RunLog> m_ownLog;
    RunLog *m_log;
    CancelFlag m_cancel;
    std::optional<QList<Certificate>> m_certificates;
};
