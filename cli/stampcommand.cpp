/*
 * Implements the tessaro-stamp command: arguments are parsed into absolute file paths plus
 * options, the open password comes from the environment or a password file, and each path is
 * matched with its stored PdfFile record. One StampingRun then stamps a single document with its
 * placed seals or several documents in batch mode, with ProgressPrinter as observer for both
 * progress output and password requests. SIGINT and SIGTERM reach the run through the atomic
 * currentRun pointer, which is set before the handlers are installed and cleared before the run is
 * destroyed. Outcomes map to exit status 0, 1, 2 or kExitCancelled.
 */
#include "cli/stampcommand.h"

#include "engine/runcontext.h"
#include "generation/stampingrun.h"
#include "store/databasemanager.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <optional>
#include <cstdio>

namespace {

const char kUsage[] =
    "用法: tessaro-stamp [--help] [--progress] [--password-file FILE] FILE.pdf [FILE.pdf ...]\n"
    "\n"
    "Stamps PDF documents with the seals of the Tessaro library and writes the\n"
    "stamped copies into the output folder (Desktop/Tessaro盖章文件).\n"
    "\n"
    "  One file:    the single-document pass: the seals placed on that document\n"
    "               in the application, the batch seals and the cross-page seals.\n"
    "  Several:     batch mode: batch seals and cross-page seals only, with one\n"
    "               progress line per document and a summary.\n"
    "\n"
    "  --progress   print a progress line per page, document and signature to\n"
    "               standard error.\n"
    "  --password-file FILE\n"
    "               the open password of documents that need one: the first line\n"
    "               of FILE. The environment variable TESSARO_PDF_PASSWORD may\n"
    "               hold it instead. (A password is never taken from the command\n"
    "               line, where every user of the machine could read it.)\n"
    "\n"
    "Uses the application's database, settings (watermark, edit password) and\n"
    "certificates. Messages are printed as \"[title] text\". Ctrl+C stops the run:\n"
    "nothing is written for the document in progress.\n"
    "\n"
    "Exit status: 0 every document stamped with everything asked for, 1 a document\n"
    "failed or lacks a seal, signature, watermark or password (printed), 2 bad\n"
    "usage, 130 cancelled.\n";

// Writes UTF-8 and flushes at once, so messages on stdout and stderr keep their order even when
// stdout is fully buffered.
void print(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// The run being cancelled by SIGINT/SIGTERM: the handler only stores into
// a lock-free atomic, which is safe in a signal handler.
std::atomic<StampingRun *> currentRun{nullptr};
// Set by any caught signal, also while no run is registered.
std::atomic<bool> interrupted{false};

// Called for SIGINT and SIGTERM; with no run registered it only sets the flag.
void onSignal(int)
{
    interrupted.store(true);
    if (StampingRun *run = currentRun.load())
        run->cancel();
}

void installSignalHandlers()
{
    // sa_flags stay zero and the mask empty, so both signals go to onSignal with no other signals
    // blocked while it runs.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The run's observer: supplies the one known open password and prints progress, document lines to
// stdout and, with --progress, every phase to stderr.
class ProgressPrinter : public RunObserver {
public:
    ProgressPrinter(bool detailed, QList<PdfFile> documents, std::optional<QString> password)
        : m_detailed(detailed), m_documents(std::move(documents)), m_password(std::move(password))
    {
    }

    // Nobody can be asked again: the given password is tried once.
    std::optional<QString> openPassword(const QString &fileName, int attempt) override
    {
        // Only the first attempt gets the password; any later attempt receives nullopt, so a
        // rejected password is not retried.
        if (attempt == 1 && m_password)
            return m_password;
        // Without any password the hint is printed on each request, naming the file.
        if (!m_password) {
            print(stderr, QStringLiteral("tessaro-stamp: %1 需要打开密码：请用 --password-file FILE 或环境变量 "
                                         "TESSARO_PDF_PASSWORD 提供\n")
                              .arg(fileName));
        }
        return std::nullopt;
    }

    void progress(RunPhase phase, int done, int total) override
    {
        // Batch only: `done` indexes the finished document, e.g. done 2 of 5 prints the path of
        // the second entry of m_documents, which relies on the run reporting documents in the
        // order given.
        if (phase == RunPhase::Documents && done > 0 && m_documents.size() > 1)
            print(stdout, QStringLiteral("进度: %1/%2 %3\n").arg(done).arg(total).arg(m_documents[done - 1].path));
        if (!m_detailed)
            return;
        QString what;
        switch (phase) {
        case RunPhase::Pages:
            what = QStringLiteral("页面");
            break;
        case RunPhase::Documents:
            what = QStringLiteral("文档");
            break;
        case RunPhase::Signatures:
            what = QStringLiteral("签名");
            break;
        case RunPhase::PythonPreparation:
            what = QStringLiteral("准备Python环境");
            break;
        }
        // Example: Pages phase, 3 of 10 prints "进度: 页面 3/10" to stderr.
        print(stderr, QStringLiteral("进度: %1 %2/%3\n").arg(what).arg(done).arg(total));
    }

private:
    bool m_detailed;
    QList<PdfFile> m_documents;
    std::optional<QString> m_password;
};

constexpr char kPasswordVariable[] = "TESSARO_PDF_PASSWORD";

// The first line of `path`, without its line break.
std::optional<QString> readPasswordFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    // Only the first line is read; trailing CR and LF are stripped, so "secret\r\n" gives
    // "secret", and an empty file gives an empty password rather than an error.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The open password from the environment, which is then cleared so that no
// child process inherits it.
std::optional<QString> takePasswordFromEnvironment()
{
    // A variable that is set but empty still yields a password, the empty string.
    if (!qEnvironmentVariableIsSet(kPasswordVariable))
        return std::nullopt;
    const QString password = qEnvironmentVariable(kPasswordVariable);
    qunsetenv(kPasswordVariable);
    return password;
}

// Matches the absolute path exactly against the stored records; an unknown file gets a fresh
// record holding only path and file name.
PdfFile documentRecord(const QString &path, const QList<PdfFile> &known)
{
    for (const PdfFile &file : known) {
        if (file.path == path)
            return file;
    }
    PdfFile file;
    file.path = path;
    file.fileName = QFileInfo(path).fileName();
    return file;
}

void printMissing(const QString &document, const QStringList &missing)
{
    for (const QString &line : missing)
        print(stderr, QStringLiteral("tessaro-stamp: %1 缺少: %2\n").arg(document, line));
}

void printNotes(const QString &document, const QStringList &notes)
{
    for (const QString &line : notes)
        print(stderr, QStringLiteral("tessaro-stamp: %1 提示: %2\n").arg(document, line));
}

} // namespace

namespace StampCommand {

int run(const QStringList &arguments)
{
    QStringList files;
    bool progress = false;
    bool optionsEnded = false;
    // Taken first, so a --password-file given later replaces it; with several --password-file
    // options the last one wins.
    std::optional<QString> password = takePasswordFromEnvironment();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (!optionsEnded && (argument == QLatin1String("--password-file") ||
                              argument.startsWith(QLatin1String("--password-file=")))) {
            // section with start 1 keeps everything after the first "=", so "--password-file=a=b"
            // reads the file "a=b".
            QString path = argument.section(QLatin1Char('='), 1);
            if (!argument.contains(QLatin1Char('='))) {
                if (i + 1 >= arguments.size()) {
                    print(stderr, QStringLiteral("tessaro-stamp: --password-file 需要一个文件\n\n") +
                                      QString::fromUtf8(kUsage));
                    return 2;
                }
                path = arguments[++i];
            }
            QString error;
            password = readPasswordFile(path, &error);
            if (!password) {
                print(stderr, QStringLiteral("tessaro-stamp: 无法读取密码文件 %1: %2\n").arg(path, error));
                return 2;
            }
            continue;
        }
        // --help only wins if it is reached before an argument that ends the parse with status 2.
        if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            print(stdout, QString::fromUtf8(kUsage));
            return 0;
        }
        if (!optionsEnded && argument == QLatin1String("--progress")) {
            progress = true;
            continue;
        }
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and everything after "--" are taken as file names.
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            print(stderr, QStringLiteral("tessaro-stamp: 未知选项: %1\n\n").arg(argument) + QString::fromUtf8(kUsage));
            return 2;
        }
        // Paths are made absolute so they compare equal to the stored records in documentRecord.
        files.append(QFileInfo(argument).absoluteFilePath());
    }
    if (files.isEmpty()) {
        print(stderr, QString::fromUtf8(kUsage));
        return 2;
    }

    DatabaseManager &store = DatabaseManager::shared();
    const QList<Seal> seals = store.getAllSeals();
    const QList<PdfFile> known = store.getAllPdfFiles();
    QList<PdfFile> documents;
    for (const QString &path : std::as_const(files))
        documents.append(documentRecord(path, known));

    ProgressPrinter observer(progress, documents, password);
    // The mode follows the number of paths, not of distinct files: the same file given twice runs
    // in batch mode.
    StampingRun stampingRun(RunOptions::fromSettings(files.size() == 1 ? RunMode::SingleDocument : RunMode::Batch),
                            &observer);
    currentRun.store(&stampingRun);
    installSignalHandlers();
    if (interrupted.load())
        stampingRun.cancel();

    int status = 0;
    if (documents.size() == 1) {
        const PdfFile &file = documents.first();
        // Only the single-document pass gets the placed seals stored for that path.
        const GenerationResult result =
            stampingRun.stampDocument(file, store.getSealedItems(file.path), seals, ShowMessages::Yes);
        printNotes(file.fileName, result.notes);
        switch (result.outcome) {
        case RunOutcome::Succeeded:
            status = 0;
            break;
        case RunOutcome::Incomplete:
            printMissing(file.fileName, result.missing);
            status = 1;
            break;
        case RunOutcome::Failed:
            print(stderr, QStringLiteral("tessaro-stamp: %1 生成失败: %2\n").arg(file.fileName, result.failureReason));
            status = 1;
            break;
        case RunOutcome::Cancelled:
            status = kExitCancelled;
            break;
        }
    } else {
        const BatchGenerationResult result = stampingRun.stampDocuments(documents, seals, ShowMessages::Yes);
        for (const DocumentReport &report : result.documents) {
            printNotes(report.fileName, report.notes);
            if (report.outcome == RunOutcome::Incomplete)
                printMissing(report.fileName, report.missing);
            else if (report.outcome == RunOutcome::Failed)
                print(stderr, QStringLiteral("tessaro-stamp: %1 生成失败: %2\n").arg(report.fileName, report.failureReason));
        }
        // Cancellation overrides everything; otherwise 0 needs overall success and no incomplete
        // document, so one missing seal in five documents gives 1.
        status = result.cancelled ? kExitCancelled : (result.success && result.incompleteCount == 0 ? 0 : 1);
    }
    // Cleared before stampingRun is destroyed at the end of this function, so a late signal finds
    // no pointer to a dead object.
    currentRun.store(nullptr);
    if (status == kExitCancelled)
        print(stderr, QStringLiteral("tessaro-stamp: 已取消\n"));
    return status;
}

} // namespace StampCommand
