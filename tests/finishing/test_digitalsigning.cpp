// Digital signing with real runs of python3 + pyHanko: certificates made with
// openssl, signatures validated by pyHanko itself, appearances rendered with
// pdftoppm.
#include "finishing/digitalsigning.h"
#include "finishing/pythonenvironment.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "support/pdftools.h"
#include "support/privatetemporaryfolder.h"
#include "support/recordbuilders.h"
#include "support/recordingpresenter.h"
#include "support/testcertificates.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

namespace {

// The certificate password holds a double quote, a backslash, a dollar-prefixed word and single
// quotes. A shell or script quoting step that altered it would break loading the certificate, and
// the tests can search every text for it verbatim.
const QString kCertificatePassword = QStringLiteral("Cert\"Pass\\word $HOME 'q'");
// The owner password that qpdf encrypts inputs with and that is handed to signPdf. The password
// test searches command lines, scripts and logs for it.
const QString kOwnerPassword = QStringLiteral("Owner-Secret-4412");

// Wraps the real runner and remembers every command line and every script
// present in the temporary folder while a command ran.
class RecordingRunner : public ProcessRunner {
public:
    // Under the mutex, records the joined command line and reads every .py file found recursively
    // under Folders::temporary() at that moment. This catches scripts written just before their
    // interpreter starts. The lock scope closes before the real run, so one long command does not
    // block recording of another.
    ProcessResult run(const ProcessRequest &request) override
    {
        {
            QMutexLocker lock(&m_mutex);
            // Program and arguments are joined with single spaces, so arguments containing spaces
            // cannot be told apart. Tests only use substring checks such as "sign_" or " -I ".
            m_commandLines.append((QStringList{request.program} + request.arguments).join(QLatin1Char(' ')));
            // The folder is rescanned on every call, so a script that is present during several
            // commands is appended once per command.
            QDirIterator it(Folders::temporary(), {QStringLiteral("*.py")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                // Files that cannot be opened are skipped without a note.
                if (file.open(QIODevice::ReadOnly))
                    m_scripts.append(QString::fromUtf8(file.readAll()));
            }
        }
        return m_real.run(request);
    }
    // Both accessors return copies taken under the lock.
    QStringList commandLines() const { QMutexLocker lock(&m_mutex); return m_commandLines; }
    QStringList scripts() const { QMutexLocker lock(&m_mutex); return m_scripts; }

private:
    SystemProcessRunner m_real;
    // Mutable so that the const accessors can lock it.
    mutable QMutex m_mutex;
    QStringList m_commandLines;
    QStringList m_scripts;
};

// Each test gets a fresh work folder and a private temporary folder. It also gets a recording
// runner installed as the process runner and one certificate with id m_certificateId.
class DigitalSigningTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp ends the test before any signing.
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_temp.isValid());
        m_runner = std::make_shared<RecordingRunner>();
        // Process calls made by the code under test go through this runner. TearDown installs
        // nullptr again, so no later test reaches this instance.
        setProcessRunner(m_runner);
        makeCertificate();
    }

    void TearDown() override
    {
        setProcessRunner(nullptr);
    }

    void makeCertificate()
    {
        // Writes a PEM and a password-protected PFX into the work folder. An empty pfx path means
        // creation failed.
        const TestCertificate made = makeTestCertificate(m_work.path(), kCertificatePassword);
        ASSERT_FALSE(made.pfx.isEmpty());
        m_certificatePem = made.pem;
        m_certificatePfx = made.pfx;
        Certificate certificate;
        certificate.name = QStringLiteral("test");
        certificate.path = m_certificatePfx;
        certificate.password = kCertificatePassword;
        // Seals made by boundSeal without an explicit id bind to this certificate.
        certificate.id = m_certificateId;
        m_certificates.append(certificate);
    }

    struct Signed {
        // Copied because the run's private folder is removed when the TestRun inside sign goes out
        // of scope.
        std::optional<QString> file; // a copy of the signed file, outside the run's folder
        QString originalName;        // its name in the run's folder
        // Lines describing requested signatures that could not be made. These are outcome.missing
        // as returned.
        QStringList missing;
        QStringList warnings;
        QString log;
    };

    // Signs in a run of its own; the run's private folder is gone afterwards.
    Signed sign(const QString &pdf, const QList<Seal> &seals, const QList<SealedItem> &items, bool batch = false,
                const QString &ownerPassword = {})
    {
        // Both file and originalName stay empty when signPdf returns no signed file.
        Signed result;
        TestRun run;
        // With batch false the mode is PlacedAndBatch, which signs the placed items.
        const SigningOutcome outcome =
            DigitalSigning::signPdf(pdf, seals, items, batch ? SigningMode::Batch : SigningMode::PlacedAndBatch,
                                    ownerPassword, m_certificates, run.context());
        if (outcome.signedFile) {
            result.originalName = QFileInfo(*outcome.signedFile).fileName();
            // The pre-increment numbers copies from signed-1.pdf upwards. QFile::copy refuses an
            // existing target, and unique names avoid that across calls in one test.
            result.file = m_work.filePath(QStringLiteral("signed-%1.pdf").arg(++m_signedCount));
            EXPECT_TRUE(QFile::copy(*outcome.signedFile, *result.file));
        }
        result.missing = outcome.missing;
        result.warnings = outcome.warnings;
        // The log text is taken before the TestRun is destroyed at return.
        result.log = run.text();
        return result;
    }

    // A certificateId of 0 means the fixture's certificate. The seal is named "seal N", which is
    // how it appears in missing lines. Each call writes seal<N>.png, so reusing an id rewrites the
    // same image.
    Seal boundSeal(int64_t id, int64_t certificateId = 0)
    {
        Seal seal;
        seal.id = id;
        seal.name = QStringLiteral("seal %1").arg(id);
        seal.path = makeSealPng(m_work.filePath(QStringLiteral("seal%1.png").arg(id)));
        seal.certificateId = certificateId ? certificateId : m_certificateId;
        return seal;
    }

    // Validation uses the PEM of the fixture certificate, so signatures made with it can report
    // valid.
    ValidationReport validate(const QString &pdf) { return validateSignatures(pdf, m_certificatePem); }


    // Files left in the temporary folder (recursively).
    QStringList leftoverFiles() const
    {
        // Both files and folders are listed, so an empty subfolder left behind also makes the list
        // non-empty.
        QStringList files;
        QDirIterator it(m_temp.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    QTemporaryDir m_work;
    PrivateTemporaryFolder m_temp;
    std::shared_ptr<RecordingRunner> m_runner;
    QString m_certificatePem;
    QString m_certificatePfx;
    // Default id 5. Tests add certificates with other ids (6, 7, 8, 40 and up, 77) so lookups by
    // id stay unambiguous.
    int64_t m_certificateId = 5;
    QList<Certificate> m_certificates;
    // Only used to give each copied signed file a distinct name.
    int m_signedCount = 0;
};

// Bounding box of the reddish pixels of an image.
QRect redBounds(const QImage &image)
{
    // Starts as a null QRect. Uniting a null rect with a pixel rect yields that pixel rect, so
    // bounds grow from the first reddish pixel. With none found the result stays null and
    // isEmpty() is true, which is how tests assert that a page has no appearance.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isReddish(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The mean position of all bluish pixels, used to tell which way the seal image is turned.
QPointF blueCentre(const QImage &image)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isBluish(image.pixel(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // Without bluish pixels this returns (-1, -1) rather than dividing by zero. That point fails
    // the tests' position checks.
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

TEST_F(DigitalSigningTest, twoPlacedItemsGiveOneFileWithTwoValidSignatures)
{
    // A three-page A4 document, 595 x 842 points.
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("doc.pdf")), 3);
    const Seal seal = boundSeal(11);
    // Two positions of one seal, on page 1 at 50%/50% and page 3 at 30%/20%. Both end up in the
    // same output file.
    const Signed signedDoc = sign(pdf, {seal}, {placed(11, 1, 50, 50), placed(11, 3, 30, 20)});
    const auto &result = signedDoc.file;
    ASSERT_TRUE(result);
    EXPECT_EQ(signedDoc.originalName, QStringLiteral("signed_11_pos1.pdf"));
    EXPECT_TRUE(signedDoc.missing.isEmpty());

    const ValidationReport report = validate(*result);
    ASSERT_EQ(report.signatures.size(), 2);
    // A field name carries the zero-based page index and the percentages: page 1 at 50/50 gives
    // Signature_0_50_50, and page 3 at 30/20 gives Signature_2_30_20.
    EXPECT_EQ(report.signatures[0].name, QStringLiteral("Signature_0_50_50"));
    EXPECT_EQ(report.signatures[1].name, QStringLiteral("Signature_2_30_20"));
    for (const SignatureReport &s : report.signatures)
        EXPECT_TRUE(s.intact && s.valid) << s.name.toStdString();
    // Only the last signature is expected to cover the entire file, since the first one is
    // followed by a later incremental update.
    EXPECT_EQ(report.signatures[1].coverage, QStringLiteral("ENTIRE_FILE"));
    EXPECT_FALSE(report.encrypted);
    EXPECT_TRUE(qpdfCheck(*result));

    // The appearances sit where the seals are placed (pixels = points at 72 dpi).
    const QRect first = redBounds(renderPage(*result, 1));
    // At 72 dpi one pixel is one point, so 50% of 595 is 297.5 and 50% of 842 is 421. The
    // appearance is about 124 pixels wide.
    EXPECT_NEAR(first.center().x(), 297.5, 3);
    EXPECT_NEAR(first.center().y(), 421, 3);
    EXPECT_NEAR(first.width(), 124, 4);
    const QRect third = redBounds(renderPage(*result, 3));
    // 30% of 595 is 178.5 and 20% of 842 is 168.4. Percentages are measured from the top-left,
    // matching image coordinates.
    EXPECT_NEAR(third.center().x(), 595 * 0.3, 3);
    EXPECT_NEAR(third.center().y(), 842 * 0.2, 3);
    // Page 2 had no position, so it shows no reddish pixels.
    EXPECT_TRUE(redBounds(renderPage(*result, 2)).isEmpty());

    // Nothing is left in the temporary folder; both positions were signed by
    // one interpreter run.
    EXPECT_EQ(leftoverFiles(), QStringList());
    const QString log = signedDoc.log;
    // The log line for position 2 comes from the same run that signed position 1.
    EXPECT_TRUE(log.contains(QStringLiteral("位置 2 签名成功")));
    EXPECT_TRUE(log.contains(QStringLiteral("总共成功处理 1 个印章的数字签名")));
    EXPECT_TRUE(log.contains(QStringLiteral("=== 签名日志内容 ===")));
    // Exactly one recorded command mentions "sign_", so one interpreter run signed both positions.
    EXPECT_EQ(m_runner->commandLines().filter(QStringLiteral("sign_")).size(), 1);
    // Each position's script log has a name of this run's own, owner-only.
    const QStringList logs = QDir(Folders::home() + QStringLiteral("/Logs"))
                                 .entryList({QStringLiteral("sign_11_1_*.log")}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    // The mask 0x0077 selects the group and other read, write and execute bits of
    // QFile::Permissions. Zero means owner-only.
    EXPECT_EQ(QFile::permissions(Folders::home() + QStringLiteral("/Logs/") + logs.first()) & 0x0077, 0);
}

struct EncryptionCase {
    const char *name;
    // For example --allow-weak-crypto, which qpdf requires before it writes RC4 encryption.
    QStringList beforeEncrypt; // qpdf options before --encrypt
    QString keyLength;
    QStringList afterKeyLength;
    QString revision;          // "R = n" of qpdf --show-encryption
};

// Runs the same encrypted-input test for each EncryptionCase.
class EncryptedSigning : public DigitalSigningTest,
                         public testing::WithParamInterface<EncryptionCase> {};

TEST_P(EncryptedSigning, signsAnOwnerPasswordInputAndKeepsItEncrypted)
{
    const EncryptionCase &c = GetParam();
    const QString plain = makeA4Pdf(m_work.filePath(QStringLiteral("plain.pdf")), 3);
    const QString encrypted = m_work.filePath(QStringLiteral("encrypted.pdf"));
    QString output;
    // qpdf --encrypt takes an empty user password, then the owner password, then the key length.
    // The "--" ends the encryption options before the input and output names. Output is captured
    // to explain a failure.
    ASSERT_EQ(runTool(QStringLiteral("qpdf"),
                      c.beforeEncrypt + QStringList{QStringLiteral("--encrypt"), QString(), kOwnerPassword,
                                                    c.keyLength} +
                          c.afterKeyLength + QStringList{QStringLiteral("--"), plain, encrypted},
                      &output),
              0)
        << output.toStdString();

    const Seal seal = boundSeal(21);
    // The owner password is passed so the encrypted input can be opened and rewritten.
    const auto result = sign(encrypted, {seal}, {placed(21, 1, 50, 50), placed(21, 3, 60, 70)}, false, kOwnerPassword).file;
    ASSERT_TRUE(result);
    const ValidationReport report = validate(*result);
    // The signed output is expected to stay encrypted.
    EXPECT_TRUE(report.encrypted);
    ASSERT_EQ(report.signatures.size(), 2);
    EXPECT_EQ(report.signatures[0].name, QStringLiteral("Signature_0_50_50"));
    EXPECT_EQ(report.signatures[1].name, QStringLiteral("Signature_2_60_70"));
    for (const SignatureReport &s : report.signatures)
        EXPECT_TRUE(s.intact && s.valid) << s.name.toStdString();
    // As in the plain case, only the later signature is checked for whole-file coverage.
    EXPECT_EQ(report.signatures[1].coverage, QStringLiteral("ENTIRE_FILE"));

    ASSERT_EQ(runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), *result}, &output), 0);
    // The revision must survive signing: the RC4 128-bit case keeps R = 3, and AES-256 keeps R =
    // 6.
    EXPECT_TRUE(output.contains(QStringLiteral("R = ") + c.revision)) << output.toStdString();
    // The user password stays empty, accepting either line ending in qpdf's output.
    EXPECT_TRUE(output.contains(QStringLiteral("User password = \n")) ||
                output.contains(QStringLiteral("User password = \r\n")))
        << output.toStdString();
    // Page 3 renders without any password and shows the appearance.
    EXPECT_FALSE(redBounds(renderPage(*result, 3)).isEmpty());
}

// The case name becomes the test name suffix, for example EncryptedSigning/rc4_128.
INSTANTIATE_TEST_SUITE_P(
    Table, EncryptedSigning,
    testing::Values(
        EncryptionCase{"rc4_128", {QStringLiteral("--allow-weak-crypto")}, QStringLiteral("128"),
                       {QStringLiteral("--use-aes=n")}, QStringLiteral("3")},
        EncryptionCase{"aes256", {}, QStringLiteral("256"), {}, QStringLiteral("6")}),
    [](const auto &info) { return std::string(info.param.name); });

// Signatures the user asked for that cannot be made are reported missing
// with their reason; the others are signed.
TEST_F(DigitalSigningTest, unusableCertificatesAreReportedMissing)
{
    // Two pages. The certificates below fail in three different ways.
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("doc.pdf")), 2);
    Certificate missing;
    missing.id = 6;
    missing.name = QStringLiteral("gone");
    missing.path = m_work.filePath(QStringLiteral("gone.pfx"));
    missing.password = QStringLiteral("x");
    // A copy of the working certificate: same PFX file, but a wrong password under a new id.
    Certificate wrongPassword = m_certificates.first();
    wrongPassword.id = 7;
    wrongPassword.password = QStringLiteral("not the password");
    Certificate damaged;
    damaged.id = 8;
    damaged.path = m_work.filePath(QStringLiteral("damaged.pfx"));
    damaged.password = QStringLiteral("x");
    QFile damagedFile(damaged.path);
    ASSERT_TRUE(damagedFile.open(QIODevice::WriteOnly));
    // Content that cannot parse as PKCS#12.
    damagedFile.write("not a PKCS#12 file");
    damagedFile.close();
    m_certificates << missing << wrongPassword << damaged;

    const Seal lost = boundSeal(31, missing.id);
    // Seal 32 points at id 999999, which no certificate has.
    const Seal unknown = boundSeal(32, 999999);
    const Seal good = boundSeal(33);
    const Seal locked = boundSeal(34, wrongPassword.id);
    const Seal broken = boundSeal(35, damaged.id);
    // Only seal 33's position on page 2 can be signed. The rest must be reported, not abort the
    // run.
    const Signed result = sign(pdf, {lost, unknown, good, locked, broken},
                               {placed(31, 1, 50, 50), placed(32, 1, 20, 20), placed(33, 2, 40, 40),
                                placed(34, 1, 60, 60), placed(35, 2, 70, 70)});
    // A single usable seal is enough to produce a signed file.
    ASSERT_TRUE(result.file);
    EXPECT_TRUE(result.log.contains(QStringLiteral("证书文件不存在: ") + missing.path));
    EXPECT_TRUE(result.log.contains(QStringLiteral("未找到证书，印章: seal 32")));
    const ValidationReport report = validate(*result.file);
    ASSERT_EQ(report.signatures.size(), 1);
    // The single signature is seal 33 on page 2 at 40/40, so the field is Signature_1_40_40.
    EXPECT_EQ(report.signatures[0].name, QStringLiteral("Signature_1_40_40"));
    // Four lines in the order the seals were given. Seals 31 and 32 are reported with a count of
    // positions, and seals 34 and 35 with their page number.
    ASSERT_EQ(result.missing.size(), 4) << result.missing.join('\n').toStdString();
    EXPECT_TRUE(result.missing[0].startsWith(QStringLiteral("印章 seal 31 的数字签名（1 处）: 证书文件不存在")));
    EXPECT_TRUE(result.missing[1].startsWith(QStringLiteral("印章 seal 32 的数字签名（1 处）: 未找到绑定的证书")));
    EXPECT_TRUE(result.missing[2].startsWith(QStringLiteral("印章 seal 34 的数字签名（第 1 页）: 证书无法加载")));
    EXPECT_TRUE(result.missing[3].startsWith(QStringLiteral("印章 seal 35 的数字签名（第 2 页）: 证书无法加载")));
    // The wrong password must not be echoed in any reason.
    for (const QString &line : result.missing)
        EXPECT_FALSE(line.contains(QStringLiteral("not the password")));

    // With only the unusable seals nothing is signed.
    const Signed none = sign(pdf, {lost, unknown}, {placed(31, 1, 50, 50)});
    EXPECT_FALSE(none.file);
    EXPECT_TRUE(none.log.contains(QStringLiteral("所有印章签名失败")));
}

// Certificates that are expired, not yet valid or have a short RSA key sign
// all the same, with a warning for the user.
TEST_F(DigitalSigningTest, questionableCertificatesSignWithAWarning)
{
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("doc.pdf")), 3);
    struct Case {
        QString name;
        // The key size and the two validity values passed to makeTestCertificateWith. The expired
        // case passes -30 and -1, and the future case passes 5 and 30.
        int bits, from, until;
        QString warning;
    };
    const QList<Case> cases = {{QStringLiteral("expired"), 2048, -30, -1, QStringLiteral("证书已过期")},
                               {QStringLiteral("future"), 2048, 5, 30, QStringLiteral("证书尚未生效")},
                               {QStringLiteral("short"), 1024, -1, 30, QStringLiteral("1024 位 RSA 密钥")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const TestCertificate made =
            makeTestCertificateWith(m_work.path(), c.name, kCertificatePassword, c.bits, c.from, c.until);
        ASSERT_FALSE(made.pfx.isEmpty());
        Certificate certificate;
        // With the fixture certificate already in the list, the loop assigns ids 41, 42 and 43.
        certificate.id = 40 + int(m_certificates.size());
        certificate.path = made.pfx;
        certificate.password = kCertificatePassword;
        m_certificates.append(certificate);
        // Seal 60 is rebuilt on each pass and its image rewritten.
        const Signed result = sign(pdf, {boundSeal(60, certificate.id)}, {placed(60, 1, 50, 50)});
        ASSERT_TRUE(result.file);
        EXPECT_TRUE(result.missing.isEmpty());
        // Exactly one warning, and it must contain the text expected for that case.
        ASSERT_EQ(result.warnings.size(), 1) << result.warnings.join('\n').toStdString();
        EXPECT_TRUE(result.warnings.first().contains(c.warning)) << result.warnings.first().toStdString();
    }
}

TEST_F(DigitalSigningTest, zeroCoordinatesAndContinuousSlicesGetNoSignature)
{
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("doc.pdf")), 2);
    const Seal seal = boundSeal(41);
    // Zero x, zero y, and two positions with the final flag set are all skipped. Only page 2 at
    // 40/40 is signed.
    const Signed signedDoc = sign(pdf, {seal},
                                  {placed(41, 1, 0, 50), placed(41, 1, 50, 0), placed(41, 1, 100, 50, 0, true),
                                   placed(41, 2, 100, 50, 0, true), placed(41, 2, 40, 40)});
    const auto &result = signedDoc.file;
    ASSERT_TRUE(result);
    const ValidationReport report = validate(*result);
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_EQ(report.signatures[0].name, QStringLiteral("Signature_1_40_40"));
    // The log names the page of a skipped zero-coordinate position.
    EXPECT_TRUE(signedDoc.log.contains(QStringLiteral("跳过坐标为0的盖章位置: page=1")));
    // Page 1 gets no appearance, so its slice position was not signed either.
    EXPECT_TRUE(redBounds(renderPage(*result, 1)).isEmpty());

    // Only slices and zero coordinates: no signature at all, the caller keeps
    // its file, and no interpreter was started for nothing.
    const qsizetype commandsBefore = m_runner->commandLines().size();
    const Signed none = sign(pdf, {seal}, {placed(41, 1, 0, 50), placed(41, 2, 100, 50, 0, true)});
    EXPECT_FALSE(none.file);
    // Skipped positions are not reported missing.
    EXPECT_TRUE(none.missing.isEmpty());
    EXPECT_EQ(m_runner->commandLines().size(), commandsBefore);
}

TEST_F(DigitalSigningTest, appearanceOnARotatedOffsetPageLandsWhereTheSealShowsAndStandsUpright)
{
    FixturePage turned;
    // The media box origin is offset to (100, 50) and is 400 x 600 points. Rotate 90 makes the
    // page display as 600 x 400.
    turned.mediaBox = QRectF(100, 50, 400, 600);
    turned.rotate = 90;
    FixturePage plain;
    const QString pdf = makeFixturePdf(m_work.filePath(QStringLiteral("turned.pdf")), {turned, plain});
    const Seal seal = boundSeal(51);
    // Page 2 carries a seal turned 90 degrees counter-clockwise.
    const auto result = sign(pdf, {seal}, {placed(51, 1, 25, 30), placed(51, 2, 50, 50, 90)}).file;
    ASSERT_TRUE(result);
    EXPECT_EQ(validate(*result).signatures.size(), 2);

    // Shown 600 x 400: the seal's centre is at (150, 120) from the top-left.
    const QImage shown = renderPage(*result, 1);
    // The renderer applies the page rotation, so the image is 600 wide and 400 high.
    ASSERT_EQ(shown.size(), QSize(600, 400));
    const QRect red = redBounds(shown);
    // 25% of 600 is 150 and 30% of 400 is 120, so the percentages refer to the page as shown.
    EXPECT_NEAR(red.center().x(), 150, 3);
    EXPECT_NEAR(red.center().y(), 120, 3);
    EXPECT_NEAR(red.width(), 124, 4);
    EXPECT_NEAR(red.height(), 124, 4);
    // Upright: the blue bar of the seal image is left of its centre, at its height.
    const QPointF blue = blueCentre(shown);
    // The blue bar lying more than 20 pixels left of the centre at the same height means the seal
    // image is upright, not turned with the page.
    EXPECT_LT(blue.x(), 150 - 20);
    EXPECT_NEAR(blue.y(), 120, 6);

    // A positive rotation turns the seal counter-clockwise: the bar goes down.
    const QImage second = renderPage(*result, 2);
    const QPointF bar = blueCentre(second);
    EXPECT_NEAR(bar.x(), 297.5, 6);
    // The bar below the centre at 297.5 shows the counter-clockwise turn.
    EXPECT_GT(bar.y(), 421 + 20);
}

TEST_F(DigitalSigningTest, batchSealSignsItsSelectedPages)
{
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("doc.pdf")), 4);
    Seal seal = boundSeal(61);
    seal.batchSeal = true;
    // Double-sided mode on four pages signs pages 1 and 3 only.
    seal.printMode = kDoubleSided;
    // The margins of 100 points plus half the roughly 124-point appearance put the centre at 162.
    // That is 162/595 ≈ 27% across and 162/842 ≈ 19% down, which gives the names _27_19.
    seal.leftMargin = 100;
    seal.topMargin = 100;
    // batch true selects SigningMode::Batch, and no placed items are given.
    const auto result = sign(pdf, {seal}, {}, true).file;
    ASSERT_TRUE(result);
    const ValidationReport report = validate(*result);
    ASSERT_EQ(report.signatures.size(), 2);
    // Centre (162, 162) points from the top-left of an A4 page.
    EXPECT_EQ(report.signatures[0].name, QStringLiteral("Signature_0_27_19"));
    EXPECT_EQ(report.signatures[1].name, QStringLiteral("Signature_2_27_19"));
    const QRect red = redBounds(renderPage(*result, 3));
    EXPECT_NEAR(red.center().x(), 162, 3);
    EXPECT_NEAR(red.center().y(), 162, 3);
    // Page 2 is skipped in double-sided mode.
    EXPECT_TRUE(redBounds(renderPage(*result, 2)).isEmpty());
}

TEST_F(DigitalSigningTest, passwordsStayOutOfCommandLinesLogsAndScriptsAndNothingIsLeftBehind)
{
    const QString plain = makeA4Pdf(m_work.filePath(QStringLiteral("plain.pdf")), 1);
    const QString encrypted = m_work.filePath(QStringLiteral("encrypted.pdf"));
    // AES-256 with an empty user password and the fixture owner password.
    ASSERT_EQ(runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), kOwnerPassword,
                                               QStringLiteral("256"), QStringLiteral("--"), plain, encrypted}),
              0);
    const Signed signedDoc = sign(encrypted, {boundSeal(71)}, {placed(71, 1, 50, 50)}, false, kOwnerPassword);
    ASSERT_TRUE(signedDoc.file);

    const QStringList commandLines = m_runner->commandLines();
    ASSERT_FALSE(commandLines.isEmpty());
    const QStringList scripts = m_runner->scripts();
    ASSERT_FALSE(scripts.isEmpty());
    // Searches command lines, every script captured while a command ran, the run's log, and all
    // script logs under home/Logs.
    QStringList texts = commandLines + scripts;
    texts.append(signedDoc.log);
    QDirIterator logs(Folders::home() + QStringLiteral("/Logs"), QDir::Files);
    while (logs.hasNext()) {
        QFile file(logs.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        texts.append(QString::fromUtf8(file.readAll()));
    }
    for (const QString &text : texts) {
        EXPECT_FALSE(text.contains(kCertificatePassword)) << text.toStdString();
        EXPECT_FALSE(text.contains(kOwnerPassword)) << text.toStdString();
    }
    // Not even the password's length.
    EXPECT_FALSE(signedDoc.log.contains(QStringLiteral("PFX密码长度")));
    // The script runs isolated with the interpreter the environment check found.
    const QString python = PythonEnvironment::cachedPythonPath().value_or(QString());
    ASSERT_FALSE(python.isEmpty());
    EXPECT_TRUE(std::any_of(commandLines.cbegin(), commandLines.cend(), [&](const QString &line) {
        return line.startsWith(python + QStringLiteral(" -I ")) && line.contains(QStringLiteral("/sign_"));
    }));
    // No script, job, processed image or intermediate is left in the temporary folder.
    EXPECT_EQ(leftoverFiles(), QStringList());
}

TEST_F(DigitalSigningTest, aScriptThatCannotImportPyHankoFailsWithoutInstallingAnything)
{
    {
        // A run of its own, so that prepare fills the interpreter and pip cache before any
        // signing.
        TestRun run;
        ASSERT_TRUE(PythonEnvironment::prepare(run.context()));
    }
    // Saved so the cache can be restored after the wrapper is used.
    const std::optional<QString> realPython = PythonEnvironment::cachedPythonPath();
    const std::optional<QString> realPip = PythonEnvironment::cachedPipPath();
    // An interpreter without site packages cannot import pyHanko.
    const QString bare = m_work.filePath(QStringLiteral("bare-python"));
    QFile wrapper(bare);
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    // python3 -S skips the site module, so site packages are not on the path and the pyHanko
    // import fails.
    wrapper.write("#!/bin/sh\nexec python3 -S \"$@\"\n");
    wrapper.close();
    // The wrapper needs the owner execute bit to be run as the interpreter.
    wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the interpreter entry changes. The pip path stays the real one, so an install attempt
    // would show in the command lines.
    PythonEnvironment::storeCache(bare, realPip);

    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("doc.pdf")), 1);
    const Signed result = sign(pdf, {boundSeal(81)}, {placed(81, 1, 50, 50)});
    // Restored before any assertion, so an ASSERT ending the test cannot leave the wrapper cached.
    PythonEnvironment::storeCache(realPython, realPip);

    EXPECT_FALSE(result.file);
    EXPECT_TRUE(result.log.contains(QStringLiteral("导入库失败: ")));
    EXPECT_TRUE(result.log.contains(QStringLiteral("位置 1 签名失败: ")));
    ASSERT_EQ(result.missing.size(), 1);
    EXPECT_TRUE(result.missing.first().contains(QStringLiteral("Python环境缺少签名所需的库")));
    // No recorded command may attempt an install.
    for (const QString &line : m_runner->commandLines())
        EXPECT_FALSE(line.contains(QStringLiteral("install"))) << line.toStdString();
    EXPECT_EQ(leftoverFiles(), QStringList());
}

TEST_F(DigitalSigningTest, twoSealsAtTheSamePointInAnOddlyNamedFolderBothGetValidSignatures)
{
    // The folder name mixes CJK text, double and single quotes, a dollar sign and a backslash. The
    // PDF name below adds $(id). Each must reach the script unchanged.
    const QString folder = m_work.filePath(QStringLiteral("目录 \"q\" $x\\'y"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = makeA4Pdf(folder + QStringLiteral("/doc $(id).pdf"), 1);
    Seal second = boundSeal(92);
    // The second seal's image lives in the odd folder too.
    second.path = folder + QStringLiteral("/seal 'b'.png");
    makeSealPng(second.path);
    // 50.4/50.7 yields the same name as 50/50, so the second field gets the suffix _2 instead of
    // clashing.
    const Signed signedDoc = sign(pdf, {boundSeal(91), second}, {placed(91, 1, 50, 50), placed(92, 1, 50.4, 50.7)});
    const auto &result = signedDoc.file;
    ASSERT_TRUE(result);
    const ValidationReport report = validate(*result);
    ASSERT_EQ(report.signatures.size(), 2);
    EXPECT_EQ(report.signatures[0].name, QStringLiteral("Signature_0_50_50"));
    EXPECT_EQ(report.signatures[1].name, QStringLiteral("Signature_0_50_50_2"));
    for (const SignatureReport &s : report.signatures)
        EXPECT_TRUE(s.intact && s.valid) << s.name.toStdString();
    EXPECT_TRUE(signedDoc.log.contains(QStringLiteral("总共成功处理 2 个印章的数字签名")));
}

TEST_F(DigitalSigningTest, withoutCertificateBoundSealsNoInterpreterIsStartedAndNoAlertShown)
{
    // Cleared so the final check proves that no environment lookup took place.
    PythonEnvironment::resetCache();
    auto presenter = std::make_shared<RecordingPresenter>();
    // Records any message box the signing step would show.
    MessageBoxes::setPresenter(presenter);
    const QString pdf = makeA4Pdf(m_work.filePath(QStringLiteral("plain.pdf")), 2);
    // This seal gets no image path and no certificateId assignment.
    Seal seal;
    seal.id = 7;
    seal.name = QStringLiteral("plain");
    seal.batchSeal = true;
    SealedItem item;
    item.sealId = 7;
    item.pageNumber = 1;
    item.xPercentage = 50;
    item.yPercentage = 50;

    EXPECT_FALSE(sign(pdf, {seal}, {item}).file.has_value());
    // Not even an interpreter lookup is run.
    EXPECT_TRUE(m_runner->commandLines().isEmpty()) << m_runner->commandLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(presenter->boxes().isEmpty());
    EXPECT_FALSE(PythonEnvironment::cachedPythonPath().has_value());
    // Removes the recording presenter so later tests do not use it.
    MessageBoxes::setPresenter(nullptr);
}

namespace {

// A password that happens to be part of a path is masked there too: the
// run's log and the script's own logs show "******" wherever it appears.
TEST_F(DigitalSigningTest, passwordsAreMaskedByValueEvenInsidePaths)
{
    // The same text serves as the certificate password and as a folder name in the paths.
    const QString password = QStringLiteral("archive2024");
    const QString folder = m_work.filePath(password);
    ASSERT_TRUE(QDir().mkpath(folder));
    const TestCertificate made = makeTestCertificate(folder, password);
    ASSERT_FALSE(made.pfx.isEmpty());
    Certificate certificate;
    certificate.id = 77;
    certificate.path = made.pfx;
    certificate.password = password;
    m_certificates.append(certificate);
    // Clears older script logs so only this run's logs are checked.
    QDir(Folders::home() + QStringLiteral("/Logs")).removeRecursively();
    const QString pdf = makeA4Pdf(folder + QStringLiteral("/doc.pdf"), 1);
    const Signed result = sign(pdf, {boundSeal(93, certificate.id)}, {placed(93, 1, 50, 50)});
    ASSERT_TRUE(result.file);
    EXPECT_FALSE(result.log.contains(password));
    // The path still appears, with the password segment shown as ******.
    EXPECT_TRUE(result.log.contains(QStringLiteral("/******/doc.pdf")));
    QDirIterator logs(Folders::home() + QStringLiteral("/Logs"), QDir::Files);
    // At least one script log must exist, or the masking check below would pass vacuously.
    ASSERT_TRUE(logs.hasNext());
    while (logs.hasNext()) {
        QFile file(logs.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(password)) << file.fileName().toStdString();
    }
}

} // namespace
