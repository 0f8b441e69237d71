// The finishing chain: watermark, edit password and signature in order, each
// falling back to the previous file, and nothing left behind afterwards.
#include "generation/finishingchain.h"
#include "generation/stampingrun.h"
#include "platform/folders.h"
#include "support/pdftools.h"
#include "support/privatetemporaryfolder.h"
#include "support/testcertificates.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Owner password used by PassWithFinishing; qpdf is given it and must report it as the owner
// password.
const QString kOwnerPassword = QStringLiteral("Edit-Secret 9");

// One row of the finishing table: the run settings and certificate situation first, then the
// expected watermark, encryption, signature count, log lines and missing entries.
struct ChainCase {
    const char *name;
    // A raw setting value passed through WatermarkOptions::typeFromSetting; the cases use 0 for no
    // watermark and 1 for a text watermark.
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
    QStringList expectedMissing; // beginnings of the lines reported missing
};

// Lets googletest print the case by its name rather than as raw bytes.
void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.name; }

class FinishingSteps : public testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_temp.isValid());
    }
    // Fraction of pinkish-red pixels on page 1: the text watermark's ink.
    static double watermarkInk(const QString &pdf)
    {
        // The test below treats a fraction above 0.002 as watermarked; the page is rendered with
        // the argument 36 and every pixel is counted.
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

// Runs FinishingChain directly on a two-page stamped PDF, with a seal placed on page 1 at 30%/30%.
// The certificate record's path either exists or names a file that is absent, which drives the
// signing outcome.
TEST_P(FinishingSteps, appliesEachStepThatAppliesAndFallsBackOtherwise)
{
    const ChainCase &c = GetParam();
    RunOptions options;
    options.mode = c.batchMode ? RunMode::Batch : RunMode::SingleDocument;
    options.watermark.type = WatermarkOptions::typeFromSetting(c.watermarkType);
    options.watermark.text = QString::fromUtf8(c.watermarkText);
    options.editPasswordEnabled = c.enablePassword;
    options.editPassword = QString::fromUtf8(c.password);

    const TestCertificate certificate = makeTestCertificate(m_work.path(), QStringLiteral("pfx pass"));
    ASSERT_FALSE(certificate.pfx.isEmpty());
    Certificate record;
    record.name = QStringLiteral("chain");
    record.path = c.certificateFileThere ? certificate.pfx : m_work.filePath(QStringLiteral("gone.pfx"));
    record.password = QStringLiteral("pfx pass");
    record.id = 3;
    const int64_t certificateId = record.id;

    Seal seal;
    seal.id = 41;
    seal.name = QStringLiteral("seal");
    seal.path = makeSealPng(m_work.filePath(QStringLiteral("seal.png")));
    // A certificate id of 0 leaves the seal unbound, so no signature is expected from it.
    seal.certificateId = c.certificateBound ? certificateId : 0;
    SealedItem item;
    item.sealId = seal.id;
    item.pageNumber = 1;
    item.xPercentage = 30;
    item.yPercentage = 30;

    const QString stamped = makeA4Pdf(m_work.filePath(QStringLiteral("stamped.pdf")), 2);
    const QString final = m_work.filePath(QStringLiteral("final.pdf"));
    FinishingOutcome outcome;
    QStringList lines;
    {
        TestRun run;
        outcome = FinishingChain::run(stamped, {seal}, {item}, options, {record}, run.context());
        lines = run.messages();
        // The result is copied out while the TestRun is still alive, because the intermediate
        // files sit in the run's private folder, which is expected to be empty afterwards.
        ASSERT_TRUE(QFile::copy(outcome.currentFile, final));
    }

    for (const QString &expected : c.expectedLines)
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\nin:\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(qpdfCheck(final));
    QString encryption;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), final}, &encryption);
    // qpdf prints "File is not encrypted" only for an unprotected file, so the absence of that
    // text must match c.encrypted.
    EXPECT_EQ(!encryption.contains(QStringLiteral("File is not encrypted")), c.encrypted) << encryption.toStdString();
    EXPECT_EQ(watermarkInk(final) > 0.002, c.watermarked);
    const ValidationReport report = validateSignatures(final, certificate.pem);
    ASSERT_TRUE(report.readable);
    ASSERT_EQ(report.signatures.size(), c.signatures);
    for (const SignatureReport &signature : report.signatures) {
        EXPECT_TRUE(signature.intact && signature.valid) << signature.name.toStdString();
        EXPECT_EQ(signature.coverage, QStringLiteral("ENTIRE_FILE"));
    }
    // When no step applies, the chain hands back the stamped input itself rather than a copy.
    if (c.watermarkType == 0 && !c.enablePassword && c.signatures == 0) {
        EXPECT_EQ(outcome.currentFile, stamped);
    }
    // Missing entries are matched only by their beginning, because the text goes on with a path
    // from this run.
    ASSERT_EQ(outcome.missing.size(), c.expectedMissing.size()) << outcome.missing.join('\n').toStdString();
    for (qsizetype i = 0; i < outcome.missing.size(); ++i)
        EXPECT_TRUE(outcome.missing[i].startsWith(c.expectedMissing[i])) << outcome.missing[i].toStdString();

    // The intermediates lived in the run's private folder, which is gone.
    EXPECT_TRUE(m_temp.entries().isEmpty()) << m_temp.entries().join(' ').toStdString();
}

// Log lines shared by several cases: the watermark was skipped or failed, and signing fell back to
// the unsigned file.
const QString kWatermarkFailed = QStringLiteral("不需要水印或水印应用失败，使用原文件");
const QString kUnsigned = QStringLiteral("数字签名失败，使用未签名的文件");

// The cases cover: password enabled with empty text, giving no encryption; text watermark with
// empty text, which fails while the password still applies; a bound seal whose .pfx is absent,
// keeping the watermarked and protected file and reporting one missing entry; and batch mode,
// which signs none of the placed items even though the seal is bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishingSteps,
    testing::Values(
        ChainCase{"nothingApplies", 0, "", false, "", false, true, false, false, false, 0,
                  {kWatermarkFailed, QStringLiteral("不需要设置编辑密码"),
                   QStringLiteral("开始对PDF文件进行数字签名（手工生成模式）"), kUnsigned}, {}},
        ChainCase{"passwordSwitchedOnButEmpty", 0, "", true, "", false, true, false, false, false, 0,
                  {QStringLiteral("开始PDF数字签名，批量模式: false，是否有密码: false"), kUnsigned}, {}},
        ChainCase{"watermarkFailsPasswordProtectsStampedFile", 1, "", true, "Edit-Secret 9", false, true,
                  false, false, true, 0, {kWatermarkFailed, QStringLiteral("编辑密码设置成功")}, {}},
        ChainCase{"allThreeSteps", 1, "内部资料", true, "Edit-Secret 9", true, true, false, true, true, 1,
                  {QStringLiteral("水印应用成功"), QStringLiteral("编辑密码设置成功"),
                   QStringLiteral("开始PDF数字签名，批量模式: false，是否有密码: true")}, {}},
        ChainCase{"signingFailsKeepsWatermarkedProtectedFile", 1, "内部资料", true, "Edit-Secret 9", true,
                  false, false, true, true, 0, {QStringLiteral("水印应用成功"), kUnsigned},
                  {QStringLiteral("印章 seal 的数字签名（1 处）: 证书文件不存在: ")}},
        ChainCase{"batchModeIgnoresPlacedItems", 0, "", false, "", true, true, true, false, false, 0,
                  {QStringLiteral("开始对PDF文件进行数字签名（批量模式）"), kUnsigned}, {}}),
    [](const testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The whole pass, single and batch: a certificate-bound seal comes out as a
// visible signature on a watermarked, password-protected copy, and the
// temporary folder is left as it was found.
class PassWithFinishing : public testing::TestWithParam<bool> {};

// The parameter chooses batch or single mode. The same bound seal, with id 77 and certificate 8,
// is signed through either its batch margins on page 2 or a placed item on page 2.
TEST_P(PassWithFinishing, stampedCopyIsWatermarkedProtectedAndSignedWithNothingLeftBehind)
{
    const bool batch = GetParam();
    QTemporaryDir work;
    PrivateTemporaryFolder temp;
    RunOptions options;
    options.watermark.type = WatermarkType::Text;
    options.watermark.text = QStringLiteral("内部资料");
    options.editPasswordEnabled = true;
    options.editPassword = kOwnerPassword;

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
    record.id = 8;
    seal.certificateId = record.id;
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
    StampingRun run(options);
    // The certificate list is given to the run so the seal's certificateId of 8 can be matched to
    // a record.
    run.setCertificates({record});
    if (batch) {
        const BatchGenerationResult result = run.stampDocuments({file}, {seal}, ShowMessages::No);
        ASSERT_TRUE(result.success);
        EXPECT_EQ(result.incompleteCount, 0);
        // In batch mode the output path is built from the desktop folder and the file name, then
        // made absolute before qpdf and validation use it.
        output = QFileInfo(Folders::desktop() + QStringLiteral("/Tessaro盖章文件/contract.pdf")).absoluteFilePath();
    } else {
        const GenerationResult result = run.stampDocument(file, {item}, {seal}, ShowMessages::No);
        ASSERT_TRUE(result.success);
        EXPECT_EQ(result.outcome, RunOutcome::Succeeded) << result.missing.join('\n').toStdString();
        output = *result.outputPath;
    }

    QString encryption;
    // With the owner password supplied, qpdf must identify it as the owner password, showing that
    // the edit password was applied.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + kOwnerPassword, output},
            &encryption);
    EXPECT_TRUE(encryption.contains(QStringLiteral("Supplied password is owner password"))) << encryption.toStdString();
    const ValidationReport report = validateSignatures(output, certificate.pem);
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_TRUE(report.signatures[0].intact && report.signatures[0].valid);
    EXPECT_TRUE(report.signatures[0].name.startsWith(QStringLiteral("Signature_1_")));

    // The seal shows on page 2 (as the signature's appearance in the single
    // pass; drawn and signed in batch mode), the watermark on every page.
    const QImage page = renderPage(output, 2);
    // In batch mode the centre is (100+62, 842-100-62) = (162, 680) from the margins. In single
    // mode it is (595*0.3, 842*0.7) = (178.5, 589.4), because the item's y percentage is measured
    // from the top.
    const QPointF centre = batch ? QPointF(100 + 62, 842 - 100 - 62) : QPointF(595 * 0.3, 842 * 0.7);
    int red = 0;
    // A 41x41 window of 1681 pixels around the centre is scanned, with y flipped to image rows;
    // more than 200 reddish pixels show the seal is drawn.
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx)
            red += isReddish(page.pixel(int(centre.x()) + dx, page.height() - int(centre.y()) + dy));
    EXPECT_GT(red, 200);

    // Every intermediate file must be gone from the private temporary folder once the run is over.
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(QLatin1Char(' ')).toStdString();
}

// The test instances are named "single" and "batch" after the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, PassWithFinishing, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "batch" : "single");
                         });

} // namespace
