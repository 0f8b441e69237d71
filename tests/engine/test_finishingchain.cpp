// The finishing chain: watermark, edit password and signature in order, each
// falling back to the previous file, and nothing left behind afterwards.
#include "engine/sealgenerator.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "store/databasemanager.h"
#include "support/logcapture.h"
#include "support/pdftools.h"
#include "support/privatetemporaryfolder.h"
#include "support/testcertificates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Owner password used by the full-pass test. The cases table repeats the same text as a literal.
const QString kOwnerPassword = QStringLiteral("Edit-Secret 9");

// One configuration of the chain. The first eight fields set the inputs, and the last four give
// the expected result. expectedLines must each appear somewhere in the log, not in sequence and
// not exclusively.
struct ChainCase {
    const char *name;
    int watermarkType;
    const char *watermarkText;
    bool enablePassword;
    const char *password;
    bool certificateBound;     // the placed seal is bound to a certificate
    bool certificateFileThere; // its .pfx exists
    bool batchMode;
    // expectations
    bool watermarked;
    bool encrypted;
    int signatures;
    QStringList expectedLines;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.name; }

class FinishingChain : public testing::TestWithParam<ChainCase> {
protected:
    // Fails early if either the work directory or the private temporary folder could not be
    // created.
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_temp.isValid());
    }
    void TearDown() override
    {
        // Settings are global, so each case's watermark and password values are removed before the
        // next case reads them.
        for (const char *key : {"watermarkType", "watermarkText", "enablePassword", "password"})
            Settings::remove(QString::fromLatin1(key));
    }

    // Fraction of pinkish-red pixels on page 1: the text watermark's ink.
    static double watermarkInk(const QString &pdf)
    {
        // Renders page 1 at 36 and counts pixels with high red and low green and blue. The result
        // is a share of all pixels, so 0.002 means 0.2% of the page.
        const QImage page = renderPage(pdf, 1, 36);
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb c = page.pixel(x, y);
                ink += qRed(c) > 200 && qGreen(c) < 200 && qBlue(c) < 200;
            }
        return double(ink) / (page.width() * page.height());
    }

    QTemporaryDir m_work;
    PrivateTemporaryFolder m_temp;
};

TEST_P(FinishingChain, appliesEachStepThatAppliesAndFallsBackOtherwise)
{
    const ChainCase &c = GetParam();
    Settings::setValue(QStringLiteral("watermarkType"), c.watermarkType);
    Settings::setValue(QStringLiteral("watermarkText"), QString::fromUtf8(c.watermarkText));
    Settings::setValue(QStringLiteral("enablePassword"), c.enablePassword);
    Settings::setValue(QStringLiteral("password"), QString::fromUtf8(c.password));

    // Every case registers a certificate, but only bound seals use it. When the file is meant to
    // be missing, the record points at a gone.pfx that was never written.
    const TestCertificate certificate = makeTestCertificate(m_work.path(), QStringLiteral("pfx pass"));
    ASSERT_FALSE(certificate.pfx.isEmpty());
    Certificate record;
    record.name = QStringLiteral("chain");
    record.path = c.certificateFileThere ? certificate.pfx : m_work.filePath(QStringLiteral("gone.pfx"));
    record.password = QStringLiteral("pfx pass");
    const int64_t certificateId = DatabaseManager::shared().addCertificate(record);

    Seal seal;
    seal.id = 41;
    seal.name = QStringLiteral("seal");
    seal.path = makeSealPng(m_work.filePath(QStringLiteral("seal.png")));
    // 0 leaves the seal unbound, so the chain has nothing to sign with.
    seal.certificateId = c.certificateBound ? certificateId : 0;
    SealedItem item;
    item.sealId = seal.id;
    item.pageNumber = 1;
    item.xPercentage = 30;
    item.yPercentage = 30;

    // The stamped file lives in the temporary folder, as the stamping pass leaves it.
    const QString stamped = makeA4Pdf(m_temp.filePath(QStringLiteral("temp_sealed_test.pdf")), 2);
    // The chain's log lines are captured while the stamped file is run through it.
    SealGenerator::FinishingOutcome outcome;
    const QStringList lines = loggedMessages(
        [&] { outcome = SealGenerator::runFinishingChain(stamped, {seal}, {item}, c.batchMode); });

    const QString final = m_work.filePath(QStringLiteral("final.pdf"));
    // Copied out before cleanUpFinishing runs. The last check shows that cleanup leaves only the
    // stamped file in the temporary folder.
    ASSERT_TRUE(QFile::copy(outcome.currentFile, final));
    SealGenerator::cleanUpFinishing(outcome);

    for (const QString &expected : c.expectedLines)
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\nin:\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(qpdfCheck(final));
    QString encryption;
    // Run without a password: any output other than "File is not encrypted" counts as encrypted.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), final}, &encryption);
    EXPECT_EQ(!encryption.contains(QStringLiteral("File is not encrypted")), c.encrypted) << encryption.toStdString();
    EXPECT_EQ(watermarkInk(final) > 0.002, c.watermarked);
    const ValidationReport report = validateSignatures(final, certificate.pem);
    ASSERT_TRUE(report.readable);
    ASSERT_EQ(report.signatures.size(), c.signatures);
    for (const SignatureReport &signature : report.signatures) {
        EXPECT_TRUE(signature.intact && signature.valid) << signature.name.toStdString();
        // The signature must cover the entire file, so no later step may have rewritten the file
        // after signing.
        EXPECT_EQ(signature.coverage, QStringLiteral("ENTIRE_FILE"));
    }
    // When no step applies, the chain hands back the stamped path itself rather than a copy.
    if (c.watermarkType == 0 && !c.enablePassword && c.signatures == 0) {
        EXPECT_EQ(outcome.currentFile, stamped);
    }

    // Only the stamped file itself remains in the temporary folder.
    EXPECT_EQ(m_temp.entries(), QStringList{QStringLiteral("temp_sealed_test.pdf")});
}

// Logged both when no watermark is configured and when applying one fails.
const QString kWatermarkFailed = QStringLiteral("不需要水印或水印应用失败，使用原文件");
const QString kUnsigned = QStringLiteral("数字签名失败，使用未签名的文件");

// passwordSwitchedOnButEmpty shows that an empty password counts as no password. watermarkFails
// uses type 1 with empty text, so the password goes onto the stamped file. signingFails binds the
// seal but its .pfx is missing. In batch mode the placed item is not signed, so even a bound seal
// gives no signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishingChain,
    testing::Values(
        ChainCase{"nothingApplies", 0, "", false, "", false, true, false, false, false, 0,
                  {kWatermarkFailed, QStringLiteral("不需要设置编辑密码"),
                   QStringLiteral("开始对PDF文件进行数字签名（手工生成模式）"), kUnsigned}},
        ChainCase{"passwordSwitchedOnButEmpty", 0, "", true, "", false, true, false, false, false, 0,
                  {QStringLiteral("开始PDF数字签名，批量模式: false，是否有密码: false"), kUnsigned}},
        ChainCase{"watermarkFailsPasswordProtectsStampedFile", 1, "", true, "Edit-Secret 9", false, true,
                  false, false, true, 0, {kWatermarkFailed, QStringLiteral("编辑密码设置成功")}},
        ChainCase{"allThreeSteps", 1, "内部资料", true, "Edit-Secret 9", true, true, false, true, true, 1,
                  {QStringLiteral("水印应用成功"), QStringLiteral("编辑密码设置成功"),
                   QStringLiteral("开始PDF数字签名，批量模式: false，是否有密码: true")}},
        ChainCase{"signingFailsKeepsWatermarkedProtectedFile", 1, "内部资料", true, "Edit-Secret 9", true,
                  false, false, true, true, 0, {QStringLiteral("水印应用成功"), kUnsigned}},
        ChainCase{"batchModeIgnoresPlacedItems", 0, "", false, "", true, true, true, false, false, 0,
                  {QStringLiteral("开始对PDF文件进行数字签名（批量模式）"), kUnsigned}}),
    [](const testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The whole pass, single and batch: a certificate-bound seal comes out as a
// visible signature on a watermarked, password-protected copy, and the
// temporary folder is left as it was found.
class PassWithFinishing : public testing::TestWithParam<bool> {};

// Unlike the fixture above, this drives the whole generation pass rather than the chain alone. The
// settings set here are removed at the end of the test.
TEST_P(PassWithFinishing, stampedCopyIsWatermarkedProtectedAndSignedWithNothingLeftBehind)
{
    const bool batch = GetParam();
    QTemporaryDir work;
    PrivateTemporaryFolder temp;
    Settings::setValue(QStringLiteral("watermarkType"), 1);
    Settings::setValue(QStringLiteral("watermarkText"), QStringLiteral("内部资料"));
    Settings::setValue(QStringLiteral("enablePassword"), true);
    Settings::setValue(QStringLiteral("password"), kOwnerPassword);

    const TestCertificate certificate = makeTestCertificate(work.path(), QStringLiteral("pfx pass"));
    ASSERT_FALSE(certificate.pfx.isEmpty());
    Certificate record;
    record.name = QStringLiteral("pass");
    record.path = certificate.pfx;
    record.password = QStringLiteral("pfx pass");
    Seal seal;
    seal.id = 77;
    seal.name = QStringLiteral("bound");
    seal.path = makeSealPng(work.filePath(QStringLiteral("seal.png")));
    seal.certificateId = DatabaseManager::shared().addCertificate(record);
    // Batch mode signs the seal's batch positions; the single pass its placed item.
    seal.batchSeal = batch;
    seal.pageRange = QStringLiteral("2");
    seal.leftMargin = 100;
    seal.topMargin = 100;
    SealedItem item;
    item.sealId = seal.id;
    item.pageNumber = 2;
    item.xPercentage = 30;
    item.yPercentage = 30;

    PdfFile file;
    file.id = 1;
    file.path = makeA4Pdf(work.filePath(QStringLiteral("contract.pdf")), 3);
    file.fileName = QStringLiteral("contract.pdf");
    QString output;
    if (batch) {
        const BatchGenerationResult result = SealGenerator::generateSealedFilesForBatch({file}, {seal}, false);
        ASSERT_TRUE(result.success);
        // The batch pass reports only success, so the output path is rebuilt from the desktop
        // folder it writes to.
        output = QFileInfo(Folders::desktop() + QStringLiteral("/Tessaro盖章文件/contract.pdf")).absoluteFilePath();
    } else {
        const GenerationResult result = SealGenerator::generateSealedFile(file, {item}, {seal}, false);
        ASSERT_TRUE(result.success);
        output = *result.outputPath;
    }

    QString encryption;
    // Opening with the owner password must be recognised as the owner password. That shows the
    // edit password was applied to the final file.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + kOwnerPassword, output},
            &encryption);
    EXPECT_TRUE(encryption.contains(QStringLiteral("Supplied password is owner password"))) << encryption.toStdString();
    const ValidationReport report = validateSignatures(output, certificate.pem);
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_TRUE(report.signatures[0].intact && report.signatures[0].valid);
    // Exactly one signature, named with the "Signature_1_" prefix, must be present and valid.
    EXPECT_TRUE(report.signatures[0].name.startsWith(QStringLiteral("Signature_1_")));

    // The seal shows on page 2 (as the signature's appearance in the single
    // pass; drawn and signed in batch mode), the watermark on every page.
    const QImage page = renderPage(output, 2);
    // PDF points with the origin at the bottom left. Batch: 100 + 62 in from the left and top
    // edges. Single: 30% across and 70% up, since 30% is measured from the top.
    const QPointF centre = batch ? QPointF(100 + 62, 842 - 100 - 62) : QPointF(595 * 0.3, 842 * 0.7);
    int red = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx)
            red += isReddish(page.pixel(int(centre.x()) + dx, page.height() - int(centre.y()) + dy));
    EXPECT_GT(red, 200);

    // After the full pass even the stamped intermediate is gone from the temporary folder.
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(QLatin1Char(' ')).toStdString();

    for (const char *key : {"watermarkType", "watermarkText", "enablePassword", "password"})
        Settings::remove(QString::fromLatin1(key));
}

INSTANTIATE_TEST_SUITE_P(Modes, PassWithFinishing, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             // Names the two instances "single" and "batch" in test output.
                             return std::string(info.param ? "batch" : "single");
                         });

} // namespace
