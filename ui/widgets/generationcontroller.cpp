/*
 * Runs one stamping job at a time on a QThread and relays it to the GUI thread. start() builds the
 * Observer and the StampingRun, then launches a thread that calls the job lambda. The lambda posts
 * its result back with a queued call. The thread's finished signal, also queued, reaches
 * onWorkerDone after that result; onWorkerDone frees the thread, run and observer and emits
 * finished(). The Observer forwards progress as queued signals and has passwords and confirmations
 * answered on the GUI thread while the worker blocks. A non-null m_thread marks a running job and
 * makes a second start fail.
 */
#include "ui/widgets/generationcontroller.h"

#include "generation/sourceopening.h"
#include "generation/stampingrun.h"
#include "platform/messagebox.h"
#include "ui/widgets/busyoverlay.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QThread>

#include <mutex>

// Lives as long as the run; its calls come on the worker thread.
class GenerationController::Observer : public RunObserver {
public:
    explicit Observer(GenerationController *controller) : m_controller(controller) {}

    void progress(RunPhase phase, int done, int total) override
    {
        // Queued, so progressChanged is emitted on the controller's thread and the worker does not
        // wait for it; the three values are captured by copy.
        QMetaObject::invokeMethod(
            m_controller, [c = m_controller, phase, done, total] { emit c->progressChanged(phase, done, total); },
            Qt::QueuedConnection);
    }

    std::optional<QString> openPassword(const QString &fileName, int attempt) override
    {
        std::optional<QString> answer;
        // Must run off qApp's thread: a blocking queued call to its own thread would wait forever.
        // Capturing `answer` by reference works because the call returns only after the lambda has
        // run on the GUI thread.
        QMetaObject::invokeMethod(
            qApp, [&] { answer = GenerationController::askOpenPassword(fileName, attempt); },
            Qt::BlockingQueuedConnection);
        return answer;
    }

    bool confirm(const QString &title, const QString &text) override
    {
        // The presenter makes this thread wait for the answer. The safe
        // choice comes first: it is what Enter and Esc give.
        int answer = 0;
        // If the callback is never called, answer stays 0, the same as the first button, so the
        // run does not continue.
        MessageBoxes::show(title, text, {QStringLiteral("取消"), QStringLiteral("继续")},
                           [&answer](int button) { answer = button; });
        return answer == 1;
    }

private:
    GenerationController *m_controller;
};

GenerationController::GenerationController(QObject *parent) : QObject(parent) {}

GenerationController::~GenerationController()
{
    if (!m_thread)
        return;
    // Cancelling first lets the run return soon instead of finishing its work before the wait
    // below ends.
    cancel();
    // The worker may be waiting for a box on this thread: keep serving events.
    while (!m_thread->wait(20))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Deleted only after wait() returned true. m_run and m_observer are released by their members
    // after this body, when the thread no longer uses them.
    delete m_thread;
}

bool GenerationController::startDocument(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                         const QList<Seal> &seals)
{
    // The inputs are captured by value so they outlive this call on the worker thread.
    return start(1, [=, this](StampingRun &run) {
        GenerationResult result = run.stampDocument(pdfFile, sealedItems, seals, ShowMessages::Yes);
        // The result is handed to this object's thread instead of being written from the worker;
        // the queued thread-finished signal comes after it.
        QMetaObject::invokeMethod(this, [this, result] { m_documentResult = result; }, Qt::QueuedConnection);
    });
}

bool GenerationController::startDocuments(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals)
{
    // The count decides the run mode in start(): a list with one file gets SingleDocument options
    // and the single-document overlay text, and 3 files get Batch.
    return start(int(pdfFiles.size()), [=, this](StampingRun &run) {
        BatchGenerationResult result = run.stampDocuments(pdfFiles, seals, ShowMessages::Yes);
        QMetaObject::invokeMethod(this, [this, result] { m_batchResult = result; }, Qt::QueuedConnection);
    });
}

bool GenerationController::start(int documentCount, std::function<void(StampingRun &)> work)
{
    if (m_thread)
        return false;
    // Both old results are cleared, so the getters and lastRunCancelled describe only the new run
    // once it finishes.
    m_documentResult.reset();
    m_batchResult.reset();
    m_documentCount = documentCount;
    m_observer = std::make_unique<Observer>(this);
    // documentCount 1 picks RunMode::SingleDocument, any other count picks Batch. The options are
    // read here, on the GUI thread.
    m_run = std::make_unique<StampingRun>(
        RunOptions::fromSettings(documentCount == 1 ? RunMode::SingleDocument : RunMode::Batch), m_observer.get());
    // The thread lambda holds a raw pointer; m_run keeps ownership and is reset only after the
    // thread has ended.
    StampingRun *run = m_run.get();
    m_thread = QThread::create([run, work = std::move(work)] { work(*run); });
    m_thread->setObjectName(QStringLiteral("stampingRun"));
    // Queued after the result posted by the worker, so results are in place.
    connect(m_thread, &QThread::finished, this, &GenerationController::onWorkerDone, Qt::QueuedConnection);
    // Emitted before the thread starts, so the overlay is set up before any queued progress
    // arrives.
    emit started(documentCount);
    m_thread->start();
    return true;
}

void GenerationController::onWorkerDone()
{
    if (!m_thread)
        return;
    // QThread emits finished just before the thread really ends, so wait() makes sure it has
    // returned before the delete.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_run.reset();
    m_observer.reset();
    // Emitted after m_thread is cleared, so isRunning() is false and a handler may start the next
    // run.
    emit finished();
}

void GenerationController::cancel()
{
    // Only asks the run to stop. The thread keeps going until the run returns, and finished()
    // still follows.
    if (m_run)
        m_run->cancel();
}

bool GenerationController::lastRunCancelled() const
{
    // With no finished run both optionals are empty and the result is false.
    return (m_documentResult && m_documentResult->outcome == RunOutcome::Cancelled) ||
           (m_batchResult && m_batchResult->cancelled);
}

std::optional<QString> GenerationController::askOpenPassword(const QString &fileName, int attempt)
{
    // An open modal dialog is preferred as parent, then the active window; with neither the dialog
    // becomes application-modal.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("openPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("输入打开密码 - %1").arg(fileName));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    // Attempt 2 shows the retry text with 2 and SourceOpening::kPasswordAttempts; attempt 1 or
    // less shows the first request.
    dialog.setLabelText(attempt > 1 ? QStringLiteral("密码不正确，请重新输入“%1”的打开密码（第 %2 次，共 %3 次）：")
                                          .arg(fileName)
                                          .arg(attempt)
                                          .arg(SourceOpening::kPasswordAttempts)
                                    : QStringLiteral("“%1”需要打开密码才能盖章，请输入：").arg(fileName));
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Cancel or closing gives nullopt. An accepted empty field gives an empty string, not nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString GenerationController::messageFor(int documentCount, int done)
{
    // Counts of 0 or 1 give the single-document text; messageFor(3, 1) gives "正在生成 1/3 个盖章文件...".
    if (documentCount <= 1)
        return QStringLiteral("正在生成盖章文件...");
    return QStringLiteral("正在生成 %1/%2 个盖章文件...").arg(done).arg(documentCount);
}

void GenerationController::bindOverlay(BusyOverlay *overlay)
{
    connect(this, &GenerationController::started, overlay, [overlay](int documentCount) {
        overlay->setMessage(messageFor(documentCount, 0));
        // A range of 0..0 makes the bar show activity only; a batch of 4 starts at 0 of 4.
        overlay->setProgress(0, documentCount > 1 ? documentCount : 0);
        overlay->setBusy(true);
    });
    connect(this, &GenerationController::progressChanged, overlay, [this, overlay](RunPhase phase, int done, int total) {
        // m_documentCount is read when the signal arrives; start() set it before the thread began.
        const bool batch = m_documentCount > 1;
        // Phases not matched below, such as Documents for one document or Pages in a batch, leave
        // the overlay unchanged.
        if (phase == RunPhase::PythonPreparation) {
            // Checking (or installing) the signing packages can take long
            // the first time: say so, the bar cannot count it.
            overlay->setMessage(QStringLiteral("正在准备数字签名环境..."));
            overlay->setProgress(0, 0);
        } else if (batch && phase == RunPhase::Documents) {
            // Uses the run's own total rather than m_documentCount for both the text and the bar.
            overlay->setMessage(messageFor(total, done));
            overlay->setProgress(done, total);
        } else if (!batch && (phase == RunPhase::Pages || phase == RunPhase::Signatures)) {
            overlay->setMessage(messageFor(1, 0));
            overlay->setProgress(done, total);
        }
    });
    connect(this, &GenerationController::finished, overlay, [overlay] { overlay->setBusy(false); });
    connect(overlay, &BusyOverlay::cancelRequested, this, [this, overlay] {
        // The overlay stays shown in its cancelling state until finished() hides it.
        cancel();
        overlay->setCancelling();
    });
}
