#pragma once

#include "engine/runcontext.h"
#include "generation/runresults.h"
#include "store/records.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class BusyOverlay;
class QThread;
class StampingRun;

// Runs one StampingRun at a time on a worker thread and reports it on the
// GUI thread: started(), progressChanged() for every progress call of the
// run, finished() when the run has returned (its boxes answered). Message
// boxes of the run go through MessageBoxes with ShowMessages::Yes; the
// run's questions are asked on the GUI thread while the worker waits: the
// open password in a password box (askOpenPassword), a yes/no question as
// a message box with "取消" (first, the default) and "继续".
//
// Run options are read from the settings on the GUI thread when a run
// starts. Use from the GUI thread only; destroying the controller cancels a
// running run and waits for it.
class GenerationController : public QObject {
    Q_OBJECT
public:
    explicit GenerationController(QObject *parent = nullptr);
    ~GenerationController() override;

    bool isRunning() const { return m_thread != nullptr; }

    // One document with its placed seals. False (nothing started) while a run works.
    bool startDocument(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems, const QList<Seal> &seals);
    // Batch mode over `pdfFiles` in the given order.
    bool startDocuments(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals);
    // Asks the running run to stop (no output, temporary files removed).
    void cancel();

    // Results of the last finished run (one of them, by its kind).
    const std::optional<GenerationResult> &documentResult() const { return m_documentResult; }
    const std::optional<BatchGenerationResult> &batchResult() const { return m_batchResult; }
    // True when the last finished run was cancelled.
    bool lastRunCancelled() const;

    // Drives `overlay` from this controller: shown with `firstMessage` when a
    // run starts, message and bar follow the progress, hidden when it ends;
    // its "取消" button cancels. For one document the bar counts pages (then
    // signatures); for a batch it counts documents. While the signing
    // packages are checked the text says so and the bar only shows activity.
    void bindOverlay(BusyOverlay *overlay);

    // The overlay text: "正在生成盖章文件..." for one document and
    // "正在生成 done/total 个盖章文件..." for several (before the first
    // progress, done is 0).
    static QString messageFor(int documentCount, int done);

    // The password box of a run that needs a document's open password: a
    // modal dialog ("openPasswordDialog") titled with `fileName`, masked
    // input; `attempt` > 1 says the previous one was wrong. Nothing when
    // the user cancels. GUI thread only.
    static std::optional<QString> askOpenPassword(const QString &fileName, int attempt);

signals:
    void started(int documentCount);
    void progressChanged(RunPhase phase, int done, int total);
    void finished();

private:
    class Observer;
    bool start(int documentCount, std::function<void(StampingRun &)> work);
    void onWorkerDone();

    QThread *m_thread = nullptr;
    std::unique_ptr<Observer> m_observer;
    std::unique_ptr<StampingRun> m_run;
    int m_documentCount = 0;
    std::optional<GenerationResult> m_documentResult;
    std::optional<BatchGenerationResult> m_batchResult;
};
