/*
 * Exercises certificate generation end to end with the real openssl. A scripted runner records
 * each process request and either runs it or returns a scripted failure, and a recording presenter
 * captures message boxes. The main test makes PKCS#12 files for awkward names and passwords, then
 * checks the log, the success box, the database record, the subject shown by openssl, and a
 * signature made and validated by pyHanko. Other tests cover empty input, failing steps, an
 * unmakeable folder, the permission hint, two quick certificates and subject escaping.
 */
#include "certificates/certificategenerator.h"
#include "platform/permissionhint.h"
#include "platform/folders.h"
#include "store/databasemanager.h"
#include "support/pdftools.h"
#include "support/recordingpresenter.h"
#include "support/scriptedprocessrunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The folder where the generator is expected to put PFX files. SetUp empties it, and several tests
// look inside it.
QString certificateFolder() { return Folders::documents() + QStringLiteral("/Tessaro数字证书"); }

// Loads the PKCS#12 file in pyHanko with the password, signs a small PDF
// with it and validates the signature. Prints the signer's common name and
// whether the signature is intact. Paths and password go through the
// environment.
QString signWithPyHanko(const QString &pfxPath, const QString &password, const QString &pdfPath,
                        const QString &signedPath)
{
    // Paths and password reach the script only through environment variables, so quotes, spaces
    // and $ need no escaping. Output is merged with stderr, so a Python traceback also lands in
    // the returned text.
    static const char *script = R"PY(
import os, sys
from pyhanko.sign import signers
from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign.validation import validate_pdf_signature
signer = signers.SimpleSigner.load_pkcs12(os.environ["PFX"], passphrase=os.environ["PW"].encode("utf-8"))
if signer is None:
    print("LOAD FAILED"); sys.exit(1)
print("CN=" + signer.signing_cert.subject.native["common_name"])
with open(os.environ["IN"], "rb") as inf:
    w = IncrementalPdfFileWriter(inf)
    meta = signers.PdfSignatureMetadata(field_name="Signature1")
    with open(os.environ["OUT"], "wb") as outf:
        signers.sign_pdf(w, meta, signer=signer, output=outf)
with open(os.environ["OUT"], "rb") as f:
    sig = PdfFileReader(f).embedded_signatures[0]
    status = validate_pdf_signature(sig)
    print("INTACT=%s" % status.intact)
)PY";
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PFX"), pfxPath);
    environment.insert(QStringLiteral("PW"), password);
    environment.insert(QStringLiteral("IN"), pdfPath);
    environment.insert(QStringLiteral("OUT"), signedPath);
    python.setProcessEnvironment(environment);
    python.setProcessChannelMode(QProcess::MergedChannels);
    // waitForFinished(-1) blocks with no timeout until python3 exits.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
    python.waitForFinished(-1);
    return QString::fromUtf8(python.readAll());
}

// Shows the certificate's subject through openssl. The path arrives as $1, after the zeroth
// argument 'sh', and the password through env:PW, so the shell parses neither.
QString subjectOf(const QString &pfxPath, const QString &password)
{
    QProcess openssl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PW"), password);
    openssl.setProcessEnvironment(environment);
    openssl.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("openssl pkcs12 -in \"$1\" -passin env:PW -nokeys -clcerts | "
                                  "openssl x509 -noout -subject -nameopt utf8,sep_comma_plus"),
                   QStringLiteral("sh"), pfxPath});
    openssl.waitForFinished(-1);
    // Only stdout is read and trimmed, so the result compares as the single subject= line.
    return QString::fromUtf8(openssl.readAllStandardOutput()).trimmed();
}

class CertificateGeneratorTest : public ::testing::Test {
protected:
    // Each test starts without the certificate folder, so file checks see only what that test
    // made.
    void SetUp() override { QDir(certificateFolder()).removeRecursively(); }
    // Working files go in a fresh temporary folder under home, removed with the fixture.
    QTemporaryDir m_work{QDir::homePath() + QStringLiteral("/certificates-XXXXXX")};
};

} // namespace

struct CertificateCase {
    QString commonName;
    QString password;
};

TEST_F(CertificateGeneratorTest, madeCertificateLoadsInPyHankoSignsAndIsStored)
{
    // The first password has spaces, both quote kinds and $HOME, which a shell would expand. The
    // second name has /, + and \, which are special in an openssl subject.
    const QList<CertificateCase> cases = {
        {QStringLiteral("张三 Test Co 公司"), QStringLiteral("pass word \"q\" 'x' $HOME")},
        {QStringLiteral("A/B+C\\D"), QStringLiteral("中文密码")},
    };
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("in.pdf")), 1);
    for (const CertificateCase &c : cases) {
        // Presenter and runner are installed anew for each case, so each case's boxes and requests
        // count from zero.
        auto presenter = installRecordingPresenter();
        auto runner = installScriptedRunner([](const ProcessRequest &request) { // records, runs the real openssl
            return ScriptedProcessRunner::runReal(request);
        });
        // Counted first, so the test holds even with certificates left in the database by earlier
        // tests.
        const qsizetype before = DatabaseManager::shared().getAllCertificates().size();
        int completions = 0;
        testing::internal::CaptureStdout();
        const bool made = CertificateGenerator::createCertificate(c.commonName, c.password, [&] { ++completions; });
        const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());
        ASSERT_TRUE(made) << console.toStdString();
        // The password must never appear in the captured log.
        EXPECT_FALSE(console.contains(c.password));
        for (const char *line : {"生成私钥错误输出: ", "生成私钥结果: 0", "私钥生成成功", "生成证书结果: 0",
                                 "自签名证书生成成功", "导出PFX结果: 0", "PFX文件导出成功", "证书文件大小: ",
                                 "PFX文件生成成功: "})
            EXPECT_TRUE(console.contains(QString::fromUtf8(line))) << line;
        EXPECT_EQ(completions, 1);
        ASSERT_EQ(presenter->boxes().size(), 1);
        EXPECT_EQ(presenter->boxes().first().title, QStringLiteral("提示"));
        EXPECT_EQ(presenter->boxes().first().text, QStringLiteral("证书生成成功"));

        // The record.
        const QList<Certificate> stored = DatabaseManager::shared().getAllCertificates();
        ASSERT_EQ(stored.size(), before + 1);
        // Relies on getAllCertificates listing the newest record first.
        const Certificate certificate = stored.first(); // newest first
        EXPECT_EQ(certificate.name, c.commonName);
        EXPECT_EQ(certificate.password, c.password);
        EXPECT_FALSE(certificate.isDefault);
        EXPECT_GT(certificate.id, 0);
        EXPECT_EQ(QFileInfo(certificate.path).absolutePath(), certificateFolder());
        // The file name must start with cert_ followed by the record's addedTime.
        EXPECT_TRUE(QFileInfo(certificate.path).fileName().startsWith(
            QStringLiteral("cert_%1").arg(certificate.addedTime)));
        EXPECT_TRUE(certificate.path.endsWith(QStringLiteral(".pfx")));

        // The file: the subject is the whole name; pyHanko loads it and signs.
        EXPECT_EQ(subjectOf(certificate.path, c.password), QStringLiteral("subject=CN=") + c.commonName);
        const QString signedPdf = m_work.filePath(QStringLiteral("signed.pdf"));
        const QString pyHanko = signWithPyHanko(certificate.path, c.password, pdf, signedPdf);
        // The trailing newline makes the match cover the whole common name, not just a prefix of
        // it.
        EXPECT_TRUE(pyHanko.contains(QStringLiteral("CN=") + c.commonName + QLatin1Char('\n'))) << pyHanko.toStdString();
        EXPECT_TRUE(pyHanko.contains(QStringLiteral("INTACT=True"))) << pyHanko.toStdString();

        // Three openssl runs, the password only in their environment.
        const QList<ProcessRequest> requests = runner->requests();
        // One request each for key, certificate and PFX export. The checks below show the password
        // never appears on a command line, either plainly or as pass:.
        ASSERT_EQ(requests.size(), 3);
        QStringList verbs;
        for (const ProcessRequest &request : requests) {
            verbs << request.arguments.first();
            EXPECT_EQ(request.program, QStringLiteral("/usr/bin/openssl"));
            const QString line = request.arguments.join(QLatin1Char(' '));
            EXPECT_FALSE(line.contains(QStringLiteral("pass:")));
            EXPECT_FALSE(line.contains(c.password));
        }
        EXPECT_EQ(verbs, (QStringList{QStringLiteral("genrsa"), QStringLiteral("req"), QStringLiteral("pkcs12")}));
        EXPECT_TRUE(requests.at(2).arguments.contains(QStringLiteral("-passout")));
        // The key and the certificate were made in a private folder that is gone now.
        const QString keyPath = requests.at(0).arguments.at(2);
        EXPECT_TRUE(keyPath.endsWith(QStringLiteral(".key")));
        EXPECT_FALSE(QFileInfo::exists(keyPath));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(keyPath).absolutePath()));
    }
}

TEST_F(CertificateGeneratorTest, missingNameOrPasswordOnlyAlerts)
{
    // Each tuple holds name, password and the expected box text. With both empty, the name message
    // is shown, so the name is checked first.
    const QList<std::tuple<QString, QString, QString>> cases = {
        {QString(), QStringLiteral("pw"), QStringLiteral("请输入通用名称")},
        {QString(), QString(), QStringLiteral("请输入通用名称")},
        {QStringLiteral("name"), QString(), QStringLiteral("请输入证书密码")},
    };
    for (const auto &[name, password, text] : cases) {
        auto presenter = installRecordingPresenter();
        auto runner = installScriptedRunner(
            [](const ProcessRequest &request) { return ScriptedProcessRunner::runReal(request); });
        bool completed = false;
        EXPECT_FALSE(CertificateGenerator::createCertificate(name, password, [&] { completed = true; }));
        EXPECT_FALSE(completed);
        // There is no openssl request at all, so validation happens before any process runs.
        EXPECT_TRUE(runner->requests().isEmpty());
        ASSERT_EQ(presenter->boxes().size(), 1);
        EXPECT_EQ(presenter->boxes().first().title, QStringLiteral("提示"));
        EXPECT_EQ(presenter->boxes().first().text, text);
        EXPECT_EQ(presenter->boxes().first().buttons, QStringList{QStringLiteral("确定")});
    }
}

TEST_F(CertificateGeneratorTest, failingStepReportsItsErrorAndStoresNothing)
{
    auto presenter = installRecordingPresenter();
    // Only the req step fails, with exit code 1 and one stderr line. Key generation still runs for
    // real.
    auto runner = installScriptedRunner([](const ProcessRequest &request) -> std::optional<ProcessResult> {
        if (request.arguments.value(0) == QStringLiteral("req"))
            return ScriptedProcessRunner::answer(1, {}, "req: bad subject\n");
        return ScriptedProcessRunner::runReal(request);
    });
    const qsizetype before = DatabaseManager::shared().getAllCertificates().size();
    bool completed = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CertificateGenerator::generatePfxCertificate(QStringLiteral("n"), QStringLiteral("pw"),
                                                              [&] { completed = true; }));
    const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_FALSE(completed);
    EXPECT_EQ(DatabaseManager::shared().getAllCertificates().size(), before);
    ASSERT_EQ(presenter->boxes().size(), 1);
    // The expected text carries the failure prefix twice, followed by openssl's stderr verbatim,
    // newline included.
    EXPECT_EQ(presenter->boxes().first().text, QStringLiteral("生成证书失败: 生成证书失败: req: bad subject\n"));
    EXPECT_TRUE(console.contains(QStringLiteral("私钥生成成功")));
    EXPECT_TRUE(console.contains(QStringLiteral("生成证书错误输出: req: bad subject")));
    EXPECT_TRUE(console.contains(QStringLiteral("生成证书结果: 1")));
    // No export log line appears, so the run stopped after the failed step.
    EXPECT_FALSE(console.contains(QStringLiteral("导出PFX")));
    // The failure leaves no file in the certificate folder.
    EXPECT_TRUE(QDir(certificateFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(CertificateGeneratorTest, folderThatCannotBeMadeIsReported)
{
    // A file where the Documents folder should be makes the folder impossible.
    auto presenter = installRecordingPresenter();
    const QString documents = Folders::documents();
    // The Documents folder is replaced by an empty regular file, so making the certificate folder
    // under it must fail. The file is removed right after the call.
    QDir(documents).removeRecursively();
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(CertificateGenerator::generatePfxCertificate(QStringLiteral("n"), QStringLiteral("pw")));
    QFile::remove(documents);
    ASSERT_EQ(presenter->boxes().size(), 1);
    EXPECT_TRUE(presenter->boxes().first().text.startsWith(QStringLiteral("生成证书失败: 无法创建证书文件夹")));
    // This failure must not carry the permission hint.
    EXPECT_FALSE(presenter->boxes().first().text.contains(QStringLiteral("请检查文件夹权限")));
}

TEST_F(CertificateGeneratorTest, permissionLikeFailuresGetTheHint)
{
    // The hint names the folders this user may write to; no settings of
    // another system.
    const QString hint = PermissionHint::hint();
    // The expected prefix is a literal with one word swapped by replace(), so the hint must begin
    // with the swapped folder entry.
    EXPECT_TRUE(hint.startsWith(QStringLiteral("\n\n请检查文件夹权限：\n文档文件夹 ").replace(
                    QStringLiteral("文档"), QStringLiteral("桌面"))));
    EXPECT_FALSE(hint.contains(QStringLiteral("系统设置")));
    // Four wordings of a permission problem, in English and Chinese, must get the hint appended;
    // an unrelated openssl error must not.
    const QList<std::pair<QByteArray, bool>> cases = {
        {"pkcs12: Operation not permitted\n", true},
        {"you don't have permission here\n", true},
        {"写入失败：没有权限\n", true},
        {"pkcs12: Permission denied\n", true},
        {"unable to load certificates\n", false},
    };
    for (const auto &[standardError, withHint] : cases) {
        auto presenter = installRecordingPresenter();
        // Captures standardError by reference, so each pass's runner answers the pkcs12 step with
        // that pass's text.
        auto runner = installScriptedRunner([&](const ProcessRequest &request) -> std::optional<ProcessResult> {
            if (request.arguments.value(0) == QStringLiteral("pkcs12"))
                return ScriptedProcessRunner::answer(1, {}, standardError);
            return ScriptedProcessRunner::runReal(request);
        });
        EXPECT_FALSE(CertificateGenerator::generatePfxCertificate(QStringLiteral("n"), QStringLiteral("pw")));
        ASSERT_EQ(presenter->boxes().size(), 1);
        const QString expected = QStringLiteral("生成证书失败: 导出PFX文件失败: ") + QString::fromUtf8(standardError) +
                                 (withHint ? PermissionHint::hint() : QString());
        EXPECT_EQ(presenter->boxes().first().text, expected);
    }
}

// Both certificates are made back to back and can fall in the same second. File names start with
// addedTime, yet the paths must still differ and each file must carry its own subject.
TEST_F(CertificateGeneratorTest, twoCertificatesInOneSecondKeepTheirOwnFiles)
{
    auto presenter = installRecordingPresenter();
    ASSERT_TRUE(CertificateGenerator::generatePfxCertificate(QStringLiteral("first"), QStringLiteral("one")));
    ASSERT_TRUE(CertificateGenerator::generatePfxCertificate(QStringLiteral("second"), QStringLiteral("two")));
    std::optional<Certificate> first;
    std::optional<Certificate> second;
    for (const Certificate &certificate : DatabaseManager::shared().getAllCertificates()) {
        if (certificate.name == QStringLiteral("first"))
            first = certificate;
        if (certificate.name == QStringLiteral("second"))
            second = certificate;
    }
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path, second->path);
    EXPECT_EQ(subjectOf(first->path, QStringLiteral("one")), QStringLiteral("subject=CN=first"));
    EXPECT_EQ(subjectOf(second->path, QStringLiteral("two")), QStringLiteral("subject=CN=second"));
}

TEST(CertificateSubject, specialCharactersAreEscaped)
{
    // Slash, plus and backslash get a backslash in front in the /CN= argument; spaces, = and
    // Chinese pass unchanged. For the name A\B the result is /CN=A\\B.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("张三"), QStringLiteral("/CN=张三")},
        {QStringLiteral("a b"), QStringLiteral("/CN=a b")},
        {QStringLiteral("A/B"), QStringLiteral("/CN=A\\/B")},
        {QStringLiteral("A+B"), QStringLiteral("/CN=A\\+B")},
        {QStringLiteral("A\\B"), QStringLiteral("/CN=A\\\\B")},
        {QStringLiteral("x=y"), QStringLiteral("/CN=x=y")},
    };
    for (const auto &[name, subject] : cases)
        EXPECT_EQ(CertificateGenerator::subjectArgument(name), subject);
}
