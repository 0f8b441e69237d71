// The run object: progress by phase, cancellation that leaves nothing
// behind, a private folder of its own that other users cannot enter,
// several runs at once, and folders of dead runs cleared at the next start.
#include "generation/stampingrun.h"
#include "platform/folders.h"
#include "support/privatetemporaryfolder.h"
#include "support/recordingpresenter.h"
#include "support/stampingfixtures.h"
#include "support/testcertificates.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Password for the pfx that boundSeal generates.
const QString kPfxPassword = QStringLiteral("run pfx");

class StampingRunTest : public ::testing::Test {
protected:
    // Mode 01777 makes the folder world-writable with the sticky bit set, so the intermediates
    // test can plant entries there as another user.
    void SetUp() override
    {
        m_sealPath = makeSealPng(m_dir.filePath(QStringLiteral("seal.png")));
        // The temporary folder is shared ground, as /tmp is.
        ::chmod(QFile::encodeName(m_tmp.path()).constData(), 01777);
    }

    // batchSeal with 50-point margins gives a seal that batch runs and item-less runs apply.
    Seal plainSeal() const
    {
        Seal seal = sealRecord(7, m_sealPath, QStringLiteral("公章"));
        seal.batchSeal = true;
        seal.leftMargin = 50;
        seal.topMargin = 50;
        return seal;
    }

    // A seal bound to a fresh certificate (in m_certificates).
    Seal boundSeal()
    {
        // The certificate is generated only on the first call. Later calls reuse m_certificates
        // and m_pem.
        if (m_certificates.isEmpty()) {
            const TestCertificate made = makeTestCertificate(m_dir.path(), kPfxPassword);
            // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that
            // returns void.
            EXPECT_FALSE(made.pfx.isEmpty());
            m_pem = made.pem;
            Certificate certificate;
            certificate.id = 3;
            certificate.path = made.pfx;
            certificate.password = kPfxPassword;
            m_certificates.append(certificate);
        }
        // Seal id 9 is the one that placedItem calls refer to; certificateId 3 matches the
        // certificate built above.
        Seal seal = sealRecord(9, m_sealPath, QStringLiteral("签名章"));
        seal.certificateId = 3;
        return seal;
    }

    // Includes hidden entries. Used to see the run's folder while the run works and to check that
    // it is gone afterwards.
    QStringList runFolders() const
    {
        return QDir(m_tmp.path()).entryList({QStringLiteral("tessaro-run-*")}, QDir::Dirs | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    PrivateTemporaryFolder m_tmp;
    QString m_sealPath;
    QString m_pem;
    QList<Certificate> m_certificates;
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

TEST_F(StampingRunTest, reportsPagesAndSignaturesAsItGoes)
{
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("progress.pdf")), 3);
    const Seal signer = boundSeal();
    RecordingObserver observer;
    StampingRun run(RunOptions{}, &observer);
    run.setCertificates(m_certificates);
    // One item on page 2 of the three pages.
    const GenerationResult result = run.stampDocument(pdfRecord(in), {placedItem(1, 9, 2, 50, 50)},
                                                      {plainSeal(), signer}, ShowMessages::No);
    ASSERT_EQ(result.outcome, RunOutcome::Succeeded) << result.missing.join('\n').toStdString();
    // Python preparation reports are filtered out, leaving only the page and signature phases to
    // compare.
    QList<std::tuple<RunPhase, int, int>> reports;
    for (const auto &r : observer.reports()) {
        if (r.phase != RunPhase::PythonPreparation)
            reports.append({r.phase, r.done, r.total});
    }
    // All three pages are reported, 0 through 3 of 3, although only page 2 is sealed. These are
    // followed by 0 and 1 of the single signature.
    const QList<std::tuple<RunPhase, int, int>> expected = {
        {RunPhase::Pages, 0, 3},      {RunPhase::Pages, 1, 3},      {RunPhase::Pages, 2, 3},
        {RunPhase::Pages, 3, 3},      {RunPhase::Signatures, 0, 1}, {RunPhase::Signatures, 1, 1}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(validateSignatures(*result.outputPath, m_pem).signatures.size(), 1);
}

// The run is cancelled from within its own progress callback when phase and done match.
struct CancelCase {
    const char *name;
    RunPhase phase; // cancelled when this phase reports `at`
    int at;
    bool signing;
};

void PrintTo(const CancelCase &c, std::ostream *os) { *os << c.name; }

class CancelledRun : public StampingRunTest, public ::testing::WithParamInterface<CancelCase> {};

// Cancelled between pages or while the signing interpreter runs: no output
// (a previous output stays as it was), no temporary file, no box, and the
// run's log says so.
TEST_P(CancelledRun, writesNothingAndLeavesNothingBehind)
{
    const CancelCase &c = GetParam();
    // Six pages, so cancelling at page 2 falls in the middle of the document.
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("cancel.pdf")), 6);
    // A previous output is written first, so the test can show that a cancel neither replaces nor
    // deletes it.
    QDir().mkpath(outputFolder());
    const QString previous = outputFolder() + QStringLiteral("/cancel.pdf");
    QFile old(previous);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the previous output");
    old.close();

    RunLog log(m_dir.filePath(QStringLiteral("logs")));
    log.setEchoToStandardOutput(false);
    RecordingObserver observer;
    StampingRun run(RunOptions{}, &observer, &log);
    // Set after the run is built, because the callback captures the run by reference to cancel it.
    observer.m_onProgress = [&](RunPhase phase, int done, int) {
        if (phase == c.phase && done == c.at)
            run.cancel();
    };
    QList<Seal> seals{plainSeal()};
    QList<SealedItem> items;
    // Only the signing case adds a bound seal and an item, so only it reaches the Signatures phase
    // and its report of 0.
    if (c.signing) {
        seals.append(boundSeal());
        items.append(placedItem(1, 9, 1, 40, 40));
    }
    run.setCertificates(m_certificates);
    const GenerationResult result = run.stampDocument(pdfRecord(in), items, seals, ShowMessages::Yes);
    EXPECT_EQ(result.outcome, RunOutcome::Cancelled);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.outputPath);
    QFile kept(previous);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the previous output"));
    // No hidden partial file named after the source is left in the output folder.
    EXPECT_TRUE(filesStartingWith(outputFolder(), QStringLiteral(".cancel")).isEmpty());
    EXPECT_TRUE(m_tmp.entries().isEmpty()) << m_tmp.entries().join(' ').toStdString();
    // No box appears even though messages are enabled.
    EXPECT_TRUE(m_boxes->boxes().isEmpty());
    EXPECT_TRUE(loggedText(log).contains(QStringLiteral("生成已取消")));
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelledRun,
                         ::testing::Values(CancelCase{"betweenPages", RunPhase::Pages, 2, false},
                                           CancelCase{"whileSigning", RunPhase::Signatures, 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StampingRunTest, cancelledBatchStopsBeforeTheNextDocument)
{
    QList<PdfFile> files;
    // Three two-page documents.
    for (int i = 0; i < 3; ++i)
        files.append(pdfRecord(makeA4Pdf(m_dir.filePath(QStringLiteral("batch%1.pdf").arg(i)), 2)));
    RecordingObserver observer;
    StampingRun run(RunOptions{}, &observer);
    // Cancels once the first document is reported done, so only batch0 is written.
    observer.m_onProgress = [&](RunPhase phase, int done, int) {
        if (phase == RunPhase::Documents && done == 1)
            run.cancel();
    };
    const BatchGenerationResult result = run.stampDocuments(files, {plainSeal()}, ShowMessages::Yes);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.successCount, 1);
    EXPECT_TRUE(QFileInfo::exists(outputFolder() + QStringLiteral("/batch0.pdf")));
    EXPECT_FALSE(QFileInfo::exists(outputFolder() + QStringLiteral("/batch1.pdf")));
    EXPECT_FALSE(QFileInfo::exists(outputFolder() + QStringLiteral("/batch2.pdf")));
    // A single box, with the batch-cancelled title.
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes().first().title, QStringLiteral("批量生成已取消"));
    EXPECT_TRUE(m_tmp.entries().isEmpty()) << m_tmp.entries().join(' ').toStdString();
}

// Every intermediate lives in the run's own folder: mode 0700, files 0600,
// out of reach of another user of the machine, whose planted links at the
// names intermediates used to have change nothing.
TEST_F(StampingRunTest, intermediatesAreOutOfOtherUsersReach)
{
    // Root is needed to switch to the other user with setpriv.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const QString victim = m_dir.filePath(QStringLiteral("victim.txt"));
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("precious");
    victimFile.close();
    // Another user plants links and a folder at the old, guessable names.
    const QString plant = QStringLiteral("cd %1 && ln -s %2 temp_sealed.pdf && ln -s %2 signed_9_pos0.pdf && "
                                         "mkdir signed_9_pos0_1.0.pdf && ln -s %2 temp_watermark_x.pdf")
                              .arg(m_tmp.path(), victim);
    // Runs the planting as uid and gid 65534 with no groups; the sticky, world-writable folder
    // lets that user create entries there.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                            "sh", "-c", plant}),
              0);

    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("private.pdf")), 2);
    RecordingObserver observer;
    StampingRun run(RunOptions{}, &observer);
    QString folderMode, fileModes;
    // Replaced inside the callback by ls's exit status; the check below needs it to be nonzero.
    int otherUserListing = -2;
    // Inspects the run's folder when signing begins, while the intermediates still exist.
    observer.m_onProgress = [&](RunPhase phase, int done, int) {
        if (phase != RunPhase::Signatures || done != 0)
            return;
        const QStringList folders = runFolders();
        // Inside the void lambda, a failed ASSERT leaves the callback only, not the test.
        ASSERT_EQ(folders.size(), 1);
        const QString folder = m_tmp.filePath(folders.first());
        struct stat info {};
        ::stat(QFile::encodeName(folder).constData(), &info);
        // The mode masked to its permission bits and printed in octal: 0700 becomes "700".
        folderMode = QString::number(info.st_mode & 0777, 8);
        // Regular files in the run folder and all its subfolders.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            ::stat(QFile::encodeName(it.next()).constData(), &info);
            fileModes += QString::number(info.st_mode & 0777, 8) + QLatin1Char(' ');
        }
        // ls as the other user; a nonzero exit means it could not list the folder.
        otherUserListing = QProcess::execute(
            QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", "ls", folder});
    };
    const Seal signer = boundSeal();
    run.setCertificates(m_certificates);
    const GenerationResult result =
        run.stampDocument(pdfRecord(in), {placedItem(1, 9, 1, 50, 50)}, {plainSeal(), signer}, ShowMessages::No);
    ASSERT_EQ(result.outcome, RunOutcome::Succeeded) << result.missing.join('\n').toStdString();
    EXPECT_EQ(folderMode, QStringLiteral("700"));
    EXPECT_FALSE(fileModes.isEmpty());
    for (const QString &mode : fileModes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_EQ(mode, QStringLiteral("600"));
    EXPECT_NE(otherUserListing, 0);
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("precious"));
    const ValidationReport report = validateSignatures(*result.outputPath, m_pem);
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_TRUE(report.signatures.first().valid && report.signatures.first().intact);
    // The run's folder is removed once the run finishes.
    EXPECT_TRUE(runFolders().isEmpty());
}

// Runs side by side (the application's pass while a batch runs, or several
// processes) each stamp and sign their own document.
TEST_F(StampingRunTest, concurrentRunsKeepTheirDocumentsApart)
{
    // Made before the threads start, so the certificate is generated once and the threads only
    // read m_certificates.
    const Seal signer = boundSeal();
    constexpr int kRuns = 4;
    QList<PdfFile> files;
    for (int i = 0; i < kRuns; ++i) // the page count tells the documents apart
        files.append(pdfRecord(makeA4Pdf(m_dir.filePath(QStringLiteral("doc%1.pdf").arg(i)), i + 1)));
    // Preallocated, so each thread writes only its own slot.
    QList<GenerationResult> results(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i) {
        // i is captured by value; everything else is by reference.
        threads.emplace_back([&, i] {
            StampingRun run(RunOptions{});
            run.setCertificates(m_certificates);
            // Each run gets its own item id, i + 1.
            results[i] = run.stampDocument(files[i], {placedItem(i + 1, 9, 1, 50, 50)}, {plainSeal(), signer},
                                           ShowMessages::No);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(results[i].outcome, RunOutcome::Succeeded) << results[i].missing.join('\n').toStdString();
        // Each output is named after its own source, doc0 to doc3.
        EXPECT_EQ(*results[i].outputPath, outputFolder() + QStringLiteral("/doc%1.pdf").arg(i));
        QString pages;
        // qpdf prints the page count, which must be i + 1 for the document to be this run's own.
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), *results[i].outputPath}, &pages);
        EXPECT_EQ(pages.trimmed().toInt(), i + 1);
        const ValidationReport report = validateSignatures(*results[i].outputPath, m_pem);
        ASSERT_EQ(report.signatures.size(), 1);
        EXPECT_TRUE(report.signatures.first().valid && report.signatures.first().intact);
    }
    EXPECT_TRUE(runFolders().isEmpty());
}

TEST_F(StampingRunTest, foldersOfDeadRunsAreRemovedAtTheNextStart)
{
    // Name pattern: pid, a dash, six letters. The test takes pid 999999 to be a process that is
    // not running.
    const QString dead = m_tmp.filePath(QStringLiteral("tessaro-run-999999-abcDEF"));
    const QString alive = m_tmp.filePath(QStringLiteral("tessaro-run-1-ghiJKL")); // pid 1 runs
    // Not names this program makes: left alone.
    const QStringList others = {m_tmp.filePath(QStringLiteral("tessaro-run-999999-abcDEFG")),
                                m_tmp.filePath(QStringLiteral("tessaro-run-99x9-abcDEF")),
                                m_tmp.filePath(QStringLiteral("tessaro-run--abcDEF"))};
    // Each folder holds a file, so removing it takes recursive deletion.
    for (const QString &folder : QStringList{dead, alive} + others) {
        QDir().mkpath(folder);
        QFile leftover(folder + QStringLiteral("/temp_sealed.pdf"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    const QString in = makeA4Pdf(m_dir.filePath(QStringLiteral("stale.pdf")), 1);
    StampingRun run(RunOptions{});
    // The start of a plain run with no items is enough to trigger the cleanup.
    EXPECT_EQ(run.stampDocument(pdfRecord(in), {}, {plainSeal()}, ShowMessages::No).outcome, RunOutcome::Succeeded);
    EXPECT_FALSE(QFileInfo::exists(dead));
    for (const QString &folder : QStringList{alive} + others) {
        EXPECT_TRUE(QFileInfo::exists(folder)) << folder.toStdString();
        // The test removes the folders the run had to leave alone.
        QDir(folder).removeRecursively();
    }
}

} // namespace
