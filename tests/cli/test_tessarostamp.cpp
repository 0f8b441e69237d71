// The tessaro-stamp command: usage, the single-document pass with the
// store's placed seals, batch mode, message lines and exit status.
#include "store/databasemanager.h"
#include "support/sourcepdfs.h"
#include "support/stampingfixtures.h"
#include "support/testcertificates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// exitCode keeps -1 when the command never starts or ends abnormally (a crash or an uncaught
// signal), so it can never match the 0, 1 or 2 the tests expect.
struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the command with the test's HOME (so the same store, settings and
// Desktop as this process), and `environment` added.
CommandRun runStamp(const QStringList &arguments, const QString &workingDirectory = {},
                    const QMap<QString, QString> &environment = {})
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    // Starts from this process's environment so HOME and the rest carry over, then lays
    // `environment` on top; a key already present is replaced by the caller's value.
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        variables.insert(it.key(), it.value());
    process.setProcessEnvironment(variables);
    process.start(QStringLiteral(TESSARO_STAMP_BINARY), arguments);
    CommandRun run;
    // A failed start returns the run untouched: exit -1 and empty output on both channels.
    if (!process.waitForStarted(-1))
        return run;
    // Waits with no time limit, and output is read only after the exit, so each channel holds
    // everything the command printed.
    process.waitForFinished(-1);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Truncate makes a second write to the same path replace the old text rather than extend it.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// Checks the three usage outcomes: --help prints to standard output and exits 0, while no
// arguments or an unknown option print to standard error and exit 2, naming the option.
TEST(TessaroStamp, usageAndHelp)
{
    const CommandRun help = runStamp({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("用法: tessaro-stamp")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status")));

    const CommandRun none = runStamp({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("用法: tessaro-stamp")));

    const CommandRun unknown = runStamp({"--frobnicate", "a.pdf"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("--frobnicate")));
}

TEST(TessaroStamp, singleDocumentUsesThePlacedSealsOfTheStore)
{
    QTemporaryDir dir;
    const QString seal = makeSealPng(dir.filePath("seal.png"));
    const QString in = makeA4Pdf(dir.filePath("cli_single.pdf"), 2);
    // The child shares this process's HOME, so the seal and placed item added here are the ones
    // the command reads.
    DatabaseManager &store = DatabaseManager::shared();
    Seal record = sealRecord(0, seal, QStringLiteral("cli seal"));
    const int64_t sealId = store.addSeal(record);
    ASSERT_GT(sealId, 0);
    // The item is tied to the document by its absolute path, yet the command receives only a
    // relative name, so the match shows the relative name was resolved against the working folder.
    SealedItem item = placedItem(0, sealId, 2, 50, 50, 90);
    item.pdfPath = in;
    ASSERT_GT(store.addSealedItem(item), 0);

    // A relative path is the document at that path from the working folder.
    const CommandRun run = runStamp({"cli_single.pdf"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // The stamped copy goes to outputFolder() under the source's file name, not beside the source.
    const QString out = outputFolder() + QStringLiteral("/cli_single.pdf");
    EXPECT_TRUE(run.out.contains(QStringLiteral("[生成成功] 生成时间：")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("盖章文件已保存到: ") + out));
    EXPECT_TRUE(qpdfCheck(out));
    const QImage page = renderPage(out, 2);
    // 297.5 and 421 are half of A4's 595 × 842 points, so the probe sits 28 points straight below
    // the page centre.
    EXPECT_TRUE(isBluish(pixelAt(page, 297.5, 421 - 28))); // turned 90°: bar below the centre
    // Page 1 has no placement, so nothing seal-coloured may appear anywhere on it.
    EXPECT_FALSE(anyReddish(renderPage(out, 1), QRectF(0, 0, 595, 842)));
}

TEST(TessaroStamp, unreadableSingleDocumentFails)
{
    QTemporaryDir dir;
    // Text with no PDF header, which the command must reject before stamping anything.
    writeText(dir.filePath("junk.pdf"), "no pdf here");
    const CommandRun run = runStamp({dir.filePath("junk.pdf")});
    EXPECT_EQ(run.exitCode, 1);
    // The failure appears twice: as a box with its reason on standard output, and as one "file
    // failed: reason" line on standard error.
    EXPECT_TRUE(run.out.contains(QStringLiteral("[生成失败] 无法读取原始PDF文件\n\n原因: 不是PDF文件")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("junk.pdf 生成失败: 不是PDF文件")));
}

TEST(TessaroStamp, batchReportsProgressAndTheSummary)
{
    QTemporaryDir dir;
    const QString a = makeA4Pdf(dir.filePath("cli_a.pdf"), 1);
    const QString b = makeA4Pdf(dir.filePath("cli_b.pdf"), 2);
    // Starts with a PDF header but holds nothing valid after it, so it fails later than the file
    // with no header at all.
    writeText(dir.filePath("cli_bad.pdf"), "%PDF-1.4\nbroken\n");

    // The broken file sits in the middle, so file 3/3 being reported and written shows that one
    // failure does not stop the batch; any failure still makes the exit status 1.
    CommandRun run = runStamp({a, dir.filePath("cli_bad.pdf"), b});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("进度: 1/3 ") + a));
    EXPECT_TRUE(run.out.contains(QStringLiteral("进度: 3/3 ") + b));
    EXPECT_TRUE(run.out.contains(QStringLiteral("[批量生成完成] 生成时间：")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("成功: 2 个，失败: 1 个，总计: 3 个")));
    EXPECT_TRUE(qpdfCheck(outputFolder() + QStringLiteral("/cli_b.pdf")));

    // With only good files the same batch exits 0 and the summary counts no failures.
    run = runStamp({a, b});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("成功: 2 个，失败: 0 个，总计: 2 个")));
}

// Runs tessaro-stamp in the background; the caller reads its output as it comes.
struct BackgroundStamp {
    QProcess process;
    // Both channels are appended to as they are drained, so each string grows over the life of the
    // run.
    QString out, err;

    void start(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        // The smallest pipe for standard error: once the test stops reading,
        // the command blocks on its next progress lines instead of racing
        // to the end of the document on a fast (or a busy) machine.
        process.setChildProcessModifier([] { ::fcntl(STDERR_FILENO, F_SETPIPE_SZ, 4096); });
        // Waiting wakes up on standard error, where the progress lines come.
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(TESSARO_STAMP_BINARY), arguments);
        // Waits with no time limit; the result is not checked here, so a failed start shows up
        // later as waitForError timing out.
        process.waitForStarted(-1);
    }
    // Waits until standard error holds `text`.
    bool waitForError(const QString &text, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls in 100 ms steps and drains standard output too, so the command cannot stall on a
        // full output pipe; gives up after timeoutMs (60 s by default) and returns false.
        while (!err.contains(text) && timer.elapsed() < timeoutMs) {
            process.waitForReadyRead(100);
            err += QString::fromUtf8(process.readAllStandardError());
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        return err.contains(text);
    }
    int finish()
    {
        // Waits up to 120 s and then drains what is left. A signal the command does not handle
        // counts as abnormal and gives -1, so 130 can only come from the command exiting by
        // itself.
        process.waitForFinished(120000);
        err += QString::fromUtf8(process.readAllStandardError());
        out += QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

// --progress prints a line per page, and Ctrl+C (SIGINT) or SIGTERM stops
// the run: exit 130, no output, nothing left in the temporary folder.
TEST(TessaroStamp, interruptStopsTheRunCleanly)
{
    QTemporaryDir dir;
    // 3000 pages keep the run going long after the first progress line, so the signal arrives
    // mid-document.
    const QString in = makeA4Pdf(dir.filePath("long.pdf"), 3000);
    // TMPDIR points the command's temporary files here, so any leftovers can be found and counted.
    const QString tmp = dir.filePath("tmp");
    QDir().mkpath(tmp);
    // Both signals share the same tmp folder, so the emptiness check on the second pass also
    // covers anything the first run left behind.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmp);
        BackgroundStamp stamp;
        stamp.start({QStringLiteral("--progress"), in}, environment);
        // Signals only after page 1 is reported, so the run is surely past start-up and writing.
        ASSERT_TRUE(stamp.waitForError(QStringLiteral("进度: 页面 1/3000\n"))) << stamp.err.toStdString();
        ::kill(pid_t(stamp.process.processId()), signal);
        // 130 is 128 + 2, the shell's code for death by SIGINT; the command is expected to use it
        // for SIGTERM as well.
        EXPECT_EQ(stamp.finish(), 130) << stamp.err.toStdString();
        EXPECT_TRUE(stamp.err.contains(QStringLiteral("tessaro-stamp: 已取消")));
        EXPECT_FALSE(QFileInfo::exists(outputFolder() + QStringLiteral("/long.pdf")));
        // Hidden is included so dot-files left in the folder count too.
        EXPECT_TRUE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

// A temporary folder that fills up while the stamped file is written fails
// the run with the system's reason; the previous output stays as it was.
TEST(TessaroStamp, fullTemporaryDiskFailsAndKeepsThePreviousOutput)
{
    // Probes whether this user may create a mount namespace; without one the small tmpfs cannot be
    // mounted, so the test is skipped.
    if (QProcess::execute(QStringLiteral("unshare"), {"-m", "true"}) != 0)
        GTEST_SKIP() << "no mount namespaces here for a small tmpfs";
    QTemporaryDir dir;
    // 400 pages make a stamped file far larger than the 64 KiB tmpfs below.
    const QString in = makeA4Pdf(dir.filePath("big.pdf"), 400);
    QDir().mkpath(outputFolder());
    const QString previous = outputFolder() + QStringLiteral("/big.pdf");
    // A known older output, which a failed run must leave byte for byte as it was.
    writeText(previous, "the previous good output");
    const QString tmp = dir.filePath("small-tmp");
    QDir().mkpath(tmp);
    // $1 is the temporary folder, $2 the command and $3 the document; the mount is private to the
    // namespace, and exec makes the command's exit code the process's own.
    const QString script = QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" && TMPDIR=\"$1\" exec \"$2\" \"$3\"");
    QProcess process;
    // The "sh" after the script becomes $0 inside sh -c, so tmp lands in $1.
    process.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                              QStringLiteral("sh"), tmp, QStringLiteral(TESSARO_STAMP_BINARY), in});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[生成失败] 无法保存临时盖章文件"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("No space left on device"))) << out.toStdString();
    QFile kept(previous);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The earlier output must be unchanged, so the failed write never replaced it.
    EXPECT_EQ(kept.readAll(), QByteArray("the previous good output"));
}

// A signature the user asked for that cannot be made (a wrong certificate
// password): the output is written without it, the box says what is
// missing, and the command exits 1 with that line. A stray "pyhanko.py"
// beside the document (the working folder) is not run.
TEST(TessaroStamp, missingSignatureExitsOneWithTheReason)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("stray-ran");
    // If either stray script were run, it would create the marker file, which the last check rules
    // out.
    writeText(dir.filePath("pyhanko.py"), "open(" + ("'" + marker + "'").toUtf8() + ", 'w').write('x')\n");
    writeText(dir.filePath("pypdf.py"), "open(" + ("'" + marker + "'").toUtf8() + ", 'w').write('x')\n");
    const QString in = makeA4Pdf(dir.filePath("cli_signed.pdf"), 1);
    // The certificate file is made with the password "right", but the store is given "wrong", so
    // loading it must fail.
    const TestCertificate made = makeTestCertificate(dir.path(), QStringLiteral("right"));
    ASSERT_FALSE(made.pfx.isEmpty());
    DatabaseManager &store = DatabaseManager::shared();
    Certificate certificate;
    certificate.name = QStringLiteral("wrong password");
    certificate.path = made.pfx;
    certificate.password = QStringLiteral("wrong");
    const int64_t certificateId = store.addCertificate(certificate);
    Seal record = sealRecord(0, makeSealPng(dir.filePath("seal.png")), QStringLiteral("签名章"));
    record.certificateId = certificateId;
    const int64_t sealId = store.addSeal(record);
    SealedItem item = placedItem(0, sealId, 1, 50, 50);
    item.pdfPath = in;
    ASSERT_GT(store.addSealedItem(item), 0);

    const CommandRun run = runStamp({"cli_signed.pdf"}, dir.path());
    // The seal leaves the shared store straight after the run, before any check, so later tests do
    // not find it; the certificate record stays.
    store.deleteSeal(sealId);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[生成完成，但有缺失]"))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("cli_signed.pdf 缺少: 印章 签名章 的数字签名（第 1 页）: 证书无法加载")))
        << run.err.toStdString();
    // Fails only if both strings appear, i.e. if the stored password was echoed in that form.
    EXPECT_FALSE(run.out.contains(QStringLiteral("wrong")) && run.out.contains(QStringLiteral("password = 'wrong'")));
    // The document is still written and valid even though its signature is missing.
    EXPECT_TRUE(qpdfCheck(outputFolder() + QStringLiteral("/cli_signed.pdf")));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// One way of supplying the open password, with the exit status and standard-error line it should
// produce.
struct PasswordCase {
    const char *name;
    const char *fileContents; // the password file's text; nullptr: no --password-file
    const char *environment;  // TESSARO_PDF_PASSWORD; nullptr: not set
    int exitCode;
    const char *printed;      // a line expected on standard error (empty: none)
};

// Makes gtest print the case's name in failure messages instead of the raw bytes of the struct.
void PrintTo(const PasswordCase &c, std::ostream *os) { *os << c.name; }

class OpenPassword : public ::testing::TestWithParam<PasswordCase> {};

// The open password comes from a file or the environment, never from an
// argument; the copy keeps the source's passwords.
TEST_P(OpenPassword, comesFromAFileOrTheEnvironment)
{
    const PasswordCase &c = GetParam();
    QTemporaryDir dir;
    // Each case writes its own output name, so one case's output cannot satisfy another case's
    // existence checks.
    const QString name = QStringLiteral("cli_locked_%1.pdf").arg(QString::fromLatin1(c.name));
    // The source opens with the user password "Sesame 4" and has the owner password "owner"; the
    // other cases are judged against these two.
    const QString in = encryptWithQpdf(makeA4Pdf(dir.filePath("plain.pdf"), 1), dir.filePath(name),
                                       QStringLiteral("Sesame 4"), QStringLiteral("owner"), false);
    QStringList arguments;
    if (c.fileContents) {
        writeText(dir.filePath("password.txt"), c.fileContents);
        arguments << "--password-file" << dir.filePath("password.txt");
    }
    QMap<QString, QString> environment;
    if (c.environment)
        environment.insert(QStringLiteral("TESSARO_PDF_PASSWORD"), QString::fromUtf8(c.environment));
    // The document comes after any --password-file option, since `arguments << in` appends it.
    const CommandRun run = runStamp(arguments << in, {}, environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    // An empty expected line is contained in any text, so cases with "" check nothing here.
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.printed))) << run.err.toStdString();
    const QString out = outputFolder() + QLatin1Char('/') + name;
    // A failed case must leave no stamped copy behind, and the password checks below do not apply.
    if (c.exitCode != 0) {
        EXPECT_FALSE(QFileInfo::exists(out));
        return;
    }
    // The copy must keep both passwords from the source, each opening it in its own role.
    EXPECT_EQ(passwordKind(out, QStringLiteral("Sesame 4")), QStringLiteral("user"));
    EXPECT_EQ(passwordKind(out, QStringLiteral("owner")), QStringLiteral("owner"));
    EXPECT_TRUE(run.err.contains(name + QStringLiteral(" 提示: 原始文件需要打开密码：盖章副本使用相同的打开密码")));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, OpenPassword,
    ::testing::Values(
        PasswordCase{"none", nullptr, nullptr, 1, "需要打开密码：请用 --password-file FILE 或环境变量 TESSARO_PDF_PASSWORD 提供"},
        PasswordCase{"file", "Sesame 4\n", nullptr, 0, ""},
        PasswordCase{"environment", nullptr, "Sesame 4", 0, ""},
        PasswordCase{"wrongFile", "Sesame 5\n", nullptr, 1, "生成失败: 打开密码不正确"},
        PasswordCase{"fileOverEnvironment", "Sesame 4", "Sesame 5", 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A password file that cannot be read is bad usage (exit 2), reported before the document is
// touched.
TEST(TessaroStamp, unreadablePasswordFileIsBadUsage)
{
    const CommandRun run = runStamp({"--password-file", "/nonexistent/password.txt", "a.pdf"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("无法读取密码文件 /nonexistent/password.txt")));
}

// A signed source is stamped after its signatures and the command says so;
// a certification forbidding changes is refused (nobody can confirm).
TEST(TessaroStamp, signedSourcesAreStampedAfterTheirSignaturesOrRefused)
{
    QTemporaryDir dir;
    const TestCertificate certificate = makeTestCertificate(dir.path(), QStringLiteral("pfx"));
    const QString plain = makeA4Pdf(dir.filePath("plain.pdf"), 1);
    const QString approved = dir.filePath("cli_approved.pdf");
    const QString certified = dir.filePath("cli_certified.pdf");
    // One copy gets an ordinary approval signature, the other a certification that allows no
    // changes at all.
    ASSERT_TRUE(signWithPyhanko(plain, approved, certificate, QStringLiteral("pfx"), ExistingSignature::Approval));
    ASSERT_TRUE(signWithPyhanko(plain, certified, certificate, QStringLiteral("pfx"),
                                ExistingSignature::CertificationNoChanges));

    const CommandRun stamped = runStamp({approved});
    EXPECT_EQ(stamped.exitCode, 0) << stamped.err.toStdString();
    EXPECT_TRUE(stamped.err.contains(QStringLiteral("cli_approved.pdf 提示: 原始文件带有数字签名：印章已以增量更新方式添加在这些签名之后")))
        << stamped.err.toStdString();
    // The source's one signature must still be intact and valid after stamping, which holds only
    // if the stamp was added after it rather than by rewriting the file.
    const ValidationReport report = validateSignatures(outputFolder() + QStringLiteral("/cli_approved.pdf"), certificate.pem);
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_TRUE(report.signatures[0].intact && report.signatures[0].valid);

    const CommandRun refused = runStamp({certified});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(
        QStringLiteral("cli_certified.pdf 生成失败: 文档带有不允许任何修改的认证签名，未确认继续盖章")))
        << refused.err.toStdString();
    // The refused document gets no output at all, not even a partial one.
    EXPECT_FALSE(QFileInfo::exists(outputFolder() + QStringLiteral("/cli_certified.pdf")));
}

} // namespace

namespace {

// Several tessaro-stamp processes at once, each signing a different
// document with the same certificate-bound seal: every output holds its own
// document (page count) with a valid signature.
TEST(TessaroStamp, concurrentProcessesKeepTheirDocumentsApart)
{
    QTemporaryDir dir;
    const TestCertificate made = makeTestCertificate(dir.path(), QStringLiteral("concurrent"));
    ASSERT_FALSE(made.pfx.isEmpty());
    DatabaseManager &store = DatabaseManager::shared();
    Certificate certificate;
    certificate.name = QStringLiteral("concurrent");
    certificate.path = made.pfx;
    certificate.password = QStringLiteral("concurrent");
    const int64_t certificateId = store.addCertificate(certificate);
    Seal record = sealRecord(0, makeSealPng(dir.filePath("seal.png")), QStringLiteral("并发章"));
    record.certificateId = certificateId;
    const int64_t sealId = store.addSeal(record);
    constexpr int kProcesses = 6;
    QList<QString> documents;
    for (int i = 0; i < kProcesses; ++i) {
        // Document i has i + 1 pages, so each output's page count shows which source it came from.
        documents.append(makeA4Pdf(dir.filePath(QStringLiteral("par%1.pdf").arg(i)), i + 1));
        SealedItem item = placedItem(0, sealId, 1, 50, 50);
        item.pdfPath = documents.last();
        ASSERT_GT(store.addSealedItem(item), 0);
    }
    // All processes are started before any is waited on, so their runs overlap.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QString &document : documents) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(TESSARO_STAMP_BINARY), {document});
    }
    for (int i = 0; i < kProcesses; ++i) {
        QProcess &process = *processes[size_t(i)];
        // 180 s per process, since six signing runs may be slowed by sharing the machine.
        ASSERT_TRUE(process.waitForFinished(180000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QString out = outputFolder() + QStringLiteral("/par%1.pdf").arg(i);
        QString pages;
        // qpdf --show-npages prints the page count, which is trimmed and parsed below.
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), out}, &pages);
        EXPECT_EQ(pages.trimmed().toInt(), i + 1) << i;
        const ValidationReport report = validateSignatures(out, made.pem);
        ASSERT_EQ(report.signatures.size(), 1) << i;
        EXPECT_TRUE(report.signatures.first().intact && report.signatures.first().valid) << i;
    }
    store.deleteSeal(sealId);
}

} // namespace
