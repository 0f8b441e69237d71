// Sources made elsewhere through the whole road: signed and certified
// documents, open passwords, restrictions, damaged pages and page trees.
#include "generation/stampingrun.h"
#include "support/privatetemporaryfolder.h"
#include "support/recordingpresenter.h"
#include "support/sourcepdfs.h"
#include "support/stampingfixtures.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kPfxPassword = QStringLiteral("pfx pass");
const QString kEditPassword = QStringLiteral("Edit-Secret 9");
const QString kOpenPassword = QStringLiteral("Sesame 4");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Fraction of the watermark's pinkish-red pixels on page 1.
double watermarkInk(const QString &pdf, const QString &password = {})
{
    const QImage page = renderPage(pdf, 1, 36, password);
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            ink += qRed(c) > 200 && qGreen(c) < 200 && qBlue(c) < 200;
        }
    return page.isNull() ? 0 : double(ink) / (page.width() * page.height());
}

// Each test gets a fresh fixture: new temporary folders, a generated certificate and two seals
// sharing one image. Members are built in declaration order, so m_logFolder exists before m_log
// takes its path.
class SourceRoad : public ::testing::Test {
protected:
    // Builds the certificate first, because the certificate record filled in below points at its
    // pfx file and password.
    void SetUp() override
    {
        m_log.setEchoToStandardOutput(false);
        m_certificate = makeTestCertificate(m_dir.path(), kPfxPassword);
        // A fatal failure in SetUp stops gtest from running the test body, so no test runs without
        // a usable pfx.
        ASSERT_FALSE(m_certificate.pfx.isEmpty());
        m_seal = sealRecord(7, makeSealPng(m_dir.filePath("seal.png")));
        // Seal 8 reuses seal 7's image file; only its certificate binding differs.
        m_boundSeal = sealRecord(8, m_seal.path, QStringLiteral("bound"));
        // This id must equal m_record.id below, or the bound seal would find no certificate to
        // sign with.
        m_boundSeal.certificateId = 3;
        m_record.id = 3;
        m_record.name = QStringLiteral("cert");
        m_record.path = m_certificate.pfx;
        m_record.password = kPfxPassword;
    }

    // The single-document pass with the seal at (30 %, 30 %) of page 1 and,
    // with `sign`, the bound seal at (70 %, 70 %) (a new signature).
    GenerationResult stamp(const QString &pdf, RunOptions options = {}, RunObserver *observer = nullptr,
                           bool sign = false)
    {
        // A new run for every call, so two stamp calls in one test are independent runs. They
        // share m_log, though, so logText collects the lines of every call made so far.
        StampingRun run(options, observer, &m_log);
        run.setCertificates({m_record});
        QList<SealedItem> items{placedItem(1, 7, 1, 30, 30)};
        // Item 2 uses seal 8, the one bound to certificate 3, and that is what produces the new
        // signature.
        if (sign)
            items.append(placedItem(2, 8, 1, 70, 70));
        // Both seals are always handed over, even when only seal 7 is placed.
        return run.stampDocument(pdfRecord(pdf), items, {m_seal, m_boundSeal}, ShowMessages::Yes);
    }

    // Turns on a text watermark and the edit password. On signed sources the tests expect the edit
    // password to be skipped.
    static RunOptions allSteps()
    {
        RunOptions options;
        options.watermark.type = WatermarkType::Text;
        options.watermark.text = QStringLiteral("副本");
        options.editPasswordEnabled = true;
        options.editPassword = kEditPassword;
        return options;
    }

    // The seal placed at (30 %, 30 %) of A4 shows.
    static bool sealShows(const QString &pdf, const QString &password = {})
    {
        // A4 is 595 × 842 points. The probe lies 20 points to the right of 30 % of the width, at
        // 70 % of the height counted from the top: 178.5 + 20 = 198.5 across and 589.4 down.
        return isReddish(pixelAt(renderPage(pdf, 1, 72, password), 595 * 0.3 + 20, 842 * 0.7));
    }

    QString logText() { return loggedText(m_log); }
    // Joins the last recorded box's title and text with a newline, giving the form the failure
    // test compares against. Returns an empty string when no box was shown.
    QString lastBoxText() const
    {
        const auto boxes = m_boxes->boxes();
        return boxes.isEmpty() ? QString() : boxes.last().title + QLatin1Char('\n') + boxes.last().text;
    }

    QTemporaryDir m_logFolder;
    RunLog m_log{m_logFolder.path()};
    QTemporaryDir m_dir;
    // Tests that expect a refusal or a cancel check that this folder's entries are empty, which
    // shows that no intermediate file was left behind.
    PrivateTemporaryFolder m_tmp;
    // Set up when the fixture is built; m_boxes gives the message boxes recorded during the test.
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
    TestCertificate m_certificate;
    Seal m_seal;
    Seal m_boundSeal;
    Certificate m_record;
};

// One signing pass is applied per entry, in list order, each on the previous result. The name
// becomes the test name.
struct SignedCase {
    const char *name;
    QList<ExistingSignature> signatures;
};

// Makes gtest print the case's name in failure messages instead of the struct's raw bytes.
void PrintTo(const SignedCase &c, std::ostream *os) { *os << c.name; }

class SignedSourceRoad : public SourceRoad, public ::testing::WithParamInterface<SignedCase> {};

// Seals, watermark and a new signature are appended after the earlier
// signatures, which stay valid; the edit password is left out and the user
// is told both.
TEST_P(SignedSourceRoad, earlierSignaturesStayValidThroughEveryStep)
{
    // Each signature signs the previous file, so the source ends up as a chain of revisions, one
    // per entry. With a single entry it is one signed revision over the two-page plain file.
    QString source = makeA4Pdf(m_dir.filePath("contract.pdf"), 2);
    for (int i = 0; i < GetParam().signatures.size(); ++i) {
        const QString next = m_dir.filePath(QStringLiteral("contract_signed%1.pdf").arg(i));
        ASSERT_TRUE(signWithPyhanko(source, next, m_certificate, kPfxPassword, GetParam().signatures[i]));
        source = next;
    }
    // Kept so the test can check that the output begins with exactly these bytes, which shows that
    // stamping only appended to the file.
    const QByteArray signedBytes = fileBytes(source);

    // sign = true adds the bound seal's new signature on top of all the earlier ones.
    const GenerationResult result = stamp(source, allSteps(), nullptr, true);
    // On failure, the run's list of missing items is printed to explain why.
    ASSERT_EQ(result.outcome, RunOutcome::Succeeded) << result.missing.join('\n').toStdString();
    const QString out = *result.outputPath;
    EXPECT_TRUE(fileBytes(out).startsWith(signedBytes));
    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_EQ(pdfinfoPages(out), 2);
    EXPECT_TRUE(sealShows(out));
    EXPECT_GT(watermarkInk(out), 0.002);
    // An empty kind means the edit password is not recognised by the output at all.
    EXPECT_EQ(passwordKind(out, kEditPassword), QString()) << "no edit password on a signed source";

    const ValidationReport report = validateSignatures(out, m_certificate.pem);
    // The report holds every earlier signature plus exactly one new one.
    ASSERT_EQ(report.signatures.size(), GetParam().signatures.size() + 1);
    for (int i = 0; i < report.signatures.size(); ++i) {
        const SignatureReport &signature = report.signatures[i];
        EXPECT_TRUE(signature.intact && signature.valid) << signature.name.toStdString();
        // The new signature is the last revision, so it covers the entire file. Each earlier one
        // covers only the revision it signed.
        const bool isNew = i == report.signatures.size() - 1;
        EXPECT_EQ(signature.coverage, isNew ? QStringLiteral("ENTIRE_FILE") : QStringLiteral("ENTIRE_REVISION"))
            << signature.name.toStdString();
    }

    // The first note must be the one about incremental appending; the note about the skipped edit
    // password may come at any position.
    ASSERT_GE(result.notes.size(), 2);
    EXPECT_TRUE(result.notes[0].startsWith(QStringLiteral("原始文件带有数字签名：印章已以增量更新方式添加在这些签名之后")));
    EXPECT_TRUE(result.notes.contains(
        QStringLiteral("未设置编辑密码：原始文件带有数字签名，设置编辑密码需要重写整个文件，会使原有签名失效。")));
    // Every note the result carries is repeated in the final box, whose text starts with the
    // success title.
    for (const QString &note : result.notes)
        EXPECT_TRUE(lastBoxText().contains(note)) << note.toStdString();
    EXPECT_TRUE(lastBoxText().startsWith(QStringLiteral("生成成功")));
    EXPECT_TRUE(logText().contains(QStringLiteral("原始文件带有数字签名，跳过设置编辑密码")));
    EXPECT_TRUE(logText().contains(QStringLiteral("印章将以增量更新方式添加在原有签名之后")));
}

// The lambda names each instantiation after its case name, so case names must stay valid gtest
// test-name characters.
INSTANTIATE_TEST_SUITE_P(
    Sources, SignedSourceRoad,
    ::testing::Values(SignedCase{"approval", {ExistingSignature::Approval}},
                      SignedCase{"certifiedAllowingForms", {ExistingSignature::CertificationFormFilling}},
                      SignedCase{"approvalAndDocumentTimestamp",
                                 {ExistingSignature::Approval, ExistingSignature::DocumentTimestamp}}),
    [](const auto &info) { return std::string(info.param.name); });

// A certification that forbids every change is only stamped when the user
// says so; without an answer (tessaro-stamp) it is refused.
TEST_F(SourceRoad, certificationForbiddingChangesNeedsConfirmation)
{
    const QString source = m_dir.filePath("certified.pdf");
    // Certifies a one-page plain A4 file with the certification level that forbids all changes.
    ASSERT_TRUE(signWithPyhanko(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), source, m_certificate, kPfxPassword,
                                ExistingSignature::CertificationNoChanges));

    // No password answers; the second argument is the reply to the confirmation question, false
    // here to refuse.
    ScriptedObserver refusing({}, false);
    const GenerationResult refused = stamp(source, {}, &refusing);
    EXPECT_EQ(refused.outcome, RunOutcome::Failed);
    EXPECT_FALSE(refused.outputPath);
    EXPECT_EQ(refused.failureReason, QStringLiteral("文档带有不允许任何修改的认证签名，未确认继续盖章"));
    // Exactly one question is asked, and its text names the file.
    ASSERT_EQ(refusing.questions().size(), 1);
    EXPECT_TRUE(refusing.questions()[0].startsWith(QStringLiteral("文档已认证，不允许修改\n“certified.pdf”带有认证签名")));
    // The failure box is the title, a line, a blank line, then the reason prefix followed by
    // failureReason.
    EXPECT_EQ(lastBoxText(), QStringLiteral("生成失败\n未在该文件上盖章\n\n原因: ") + refused.failureReason);
    EXPECT_FALSE(QFile::exists(outputFolder() + QStringLiteral("/certified.pdf")));

    // Same source, a new run, and this time the question is confirmed.
    ScriptedObserver confirming({}, true);
    const GenerationResult stamped = stamp(source, {}, &confirming);
    ASSERT_EQ(stamped.outcome, RunOutcome::Succeeded);
    EXPECT_TRUE(sealShows(*stamped.outputPath));
    const ValidationReport report = validateSignatures(*stamped.outputPath, m_certificate.pem);
    // Only the certification signature is present, since sign is false and no new signature is
    // added.
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_TRUE(report.signatures[0].intact);
    EXPECT_TRUE(stamped.notes.contains(
        QStringLiteral("原始文件带有认证签名，其规定不允许修改页面内容：验证时认证签名会显示文档在认证后被修改。")));
}

// Appending to a signed and encrypted file would need encrypted objects:
// such a source is refused rather than its signatures broken.
TEST_F(SourceRoad, signedAndEncryptedSourceIsRefused)
{
    const QString signedPdf = m_dir.filePath("signed.pdf");
    ASSERT_TRUE(signWithPyhanko(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), signedPdf, m_certificate, kPfxPassword,
                                ExistingSignature::Approval));
    // Encrypts the signed file with an empty open password and the owner password "owner".
    const QString source =
        encryptWithQpdf(signedPdf, m_dir.filePath("signed_locked.pdf"), QString(), QStringLiteral("owner"), true);
    const GenerationResult result = stamp(source);
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_EQ(result.failureReason, QStringLiteral("原始文件带有数字签名且已加密，无法在保留原有签名的前提下盖章"));
    // The refusal happens without leaving any intermediate in the private temporary folder.
    EXPECT_TRUE(m_tmp.entries().isEmpty()) << m_tmp.entries().join(' ').toStdString();
}

// answers are consumed in order, one per question. reason is the expected failureReason and is
// empty when the run stamps.
struct PasswordCase {
    const char *name;
    QStringList answers; // what the user types, in order
    int questions;       // how often the run asks
    bool stamped;
    const char *reason;
};

void PrintTo(const PasswordCase &c, std::ostream *os) { *os << c.name; }

class OpenPasswordSource : public SourceRoad, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(OpenPasswordSource, isAskedForUpToThreeTimes)
{
    const QString source = encryptWithQpdf(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), m_dir.filePath("locked.pdf"),
                                           kOpenPassword, QStringLiteral("owner"), false);
    // The observer is given only the scripted answers, with no confirmation reply.
    ScriptedObserver observer(GetParam().answers);
    const GenerationResult result = stamp(source, {}, &observer);
    // Each request pairs the file name with the attempt number, counting from 1.
    const auto requests = observer.passwordRequests();
    ASSERT_EQ(requests.size(), GetParam().questions);
    for (int i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].first, QStringLiteral("locked.pdf"));
        EXPECT_EQ(requests[i].second, i + 1);
    }
    EXPECT_EQ(result.success, GetParam().stamped);
    EXPECT_EQ(result.failureReason, QString::fromUtf8(GetParam().reason));
    // No answer, right or wrong, may appear anywhere in the log.
    for (const QString &answer : GetParam().answers)
        EXPECT_FALSE(logText().contains(answer)) << "a password reached the log:\n" << logText().toStdString();
    if (!GetParam().stamped)
        return;
    // The copy keeps the source's encryption and both its passwords.
    const QString out = *result.outputPath;
    EXPECT_EQ(passwordKind(out, kOpenPassword), QStringLiteral("user"));
    EXPECT_EQ(passwordKind(out, QStringLiteral("owner")), QStringLiteral("owner"));
    // An empty password yields no kind, so the copy cannot be opened without the open password.
    EXPECT_EQ(passwordKind(out, QString()), QString()) << "the copy must not open without the password";
    EXPECT_TRUE(sealShows(out, kOpenPassword));
    EXPECT_TRUE(result.notes.contains(QStringLiteral("原始文件需要打开密码：盖章副本使用相同的打开密码，并保留原文件的编辑密码。")));
}

// Traced: noAnswer gets no answer to the first question, so the reason is that a password is
// needed. givesUpAfterAWrongOne answers wrong once, gets no answer to the second question, and the
// reason becomes "wrong password". wrongThreeTimes stops after three questions. The answer literal
// "Sesame 4" must match kOpenPassword.
INSTANTIATE_TEST_SUITE_P(
    Answers, OpenPasswordSource,
    ::testing::Values(PasswordCase{"rightAtOnce", {"Sesame 4"}, 1, true, ""},
                      PasswordCase{"rightAtTheThirdTry", {"wrong 1", "wrong 2", "Sesame 4"}, 3, true, ""},
                      PasswordCase{"noAnswer", {}, 1, false, "文档需要打开密码"},
                      PasswordCase{"wrongThreeTimes", {"wrong 1", "wrong 2", "wrong 3"}, 3, false, "打开密码不正确"},
                      PasswordCase{"givesUpAfterAWrongOne", {"wrong 1"}, 2, false, "打开密码不正确"}),
    [](const auto &info) { return std::string(info.param.name); });

// Watermark, edit password and signature work on the encrypted
// intermediate: the copy still needs the open password, the edit password
// replaces the owner password, and the new signature verifies.
TEST_F(SourceRoad, openPasswordSourceGoesThroughEveryStep)
{
    const QString source = encryptWithQpdf(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), m_dir.filePath("locked.pdf"),
                                           kOpenPassword, QStringLiteral("owner"), false);
    // The right password at the first question.
    ScriptedObserver observer({kOpenPassword});
    const GenerationResult result = stamp(source, allSteps(), &observer, true);
    ASSERT_EQ(result.outcome, RunOutcome::Succeeded) << result.missing.join('\n').toStdString();
    const QString out = *result.outputPath;
    EXPECT_EQ(passwordKind(out, kOpenPassword), QStringLiteral("user"));
    // The edit password now opens as owner, and the source's old owner password no longer does.
    EXPECT_EQ(passwordKind(out, kEditPassword), QStringLiteral("owner"));
    EXPECT_NE(passwordKind(out, QStringLiteral("owner")), QStringLiteral("owner"));
    EXPECT_TRUE(sealShows(out, kOpenPassword));
    EXPECT_GT(watermarkInk(out, kOpenPassword), 0.002);
    // Validation needs the open password to read the encrypted copy.
    const ValidationReport report = validateSignatures(out, m_certificate.pem, kOpenPassword);
    ASSERT_EQ(report.signatures.size(), 1);
    EXPECT_TRUE(report.signatures[0].intact && report.signatures[0].valid);
    EXPECT_TRUE(result.notes.contains(
        QStringLiteral("原始文件需要打开密码：盖章副本使用相同的打开密码，编辑密码已替换为设置中的编辑密码。")));
}

// note is compared with result.notes as the only note.
struct RestrictedCase {
    const char *name;
    bool editPassword;
    const char *ownerAfterwards; // the password that is the copy's owner password
    const char *note;
};

void PrintTo(const RestrictedCase &c, std::ostream *os) { *os << c.name; }

class RestrictedSource : public SourceRoad, public ::testing::WithParamInterface<RestrictedCase> {};

// The user owns the copy: stamping goes on, and the user reads what became
// of the source's owner password.
TEST_P(RestrictedSource, isStampedAndTheOwnerPasswordIsAccountedFor)
{
    // An empty open password with owner "owner": the file opens freely but carries restrictions.
    const QString source = encryptWithQpdf(makeA4Pdf(m_dir.filePath("plain.pdf"), 1),
                                           m_dir.filePath("restricted.pdf"), QString(), QStringLiteral("owner"), true);
    RunOptions options;
    options.editPasswordEnabled = GetParam().editPassword;
    options.editPassword = kEditPassword;
    const GenerationResult result = stamp(source, options);
    ASSERT_EQ(result.outcome, RunOutcome::Succeeded);
    const QString out = *result.outputPath;
    EXPECT_TRUE(sealShows(out));
    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_EQ(passwordKind(out, QString::fromUtf8(GetParam().ownerAfterwards)), QStringLiteral("owner"));
    EXPECT_EQ(passwordKind(out, QString()), QStringLiteral("user")) << "opens without a password";
    // Exactly this one note, nothing more.
    EXPECT_EQ(result.notes, QStringList{QString::fromUtf8(GetParam().note)});
    EXPECT_TRUE(lastBoxText().contains(QString::fromUtf8(GetParam().note)));
    EXPECT_TRUE(logText().contains(QStringLiteral("原始PDF文件设置了修改限制（编辑密码），仍继续盖章")));
}

// Without the edit password, "owner" stays the owner password. With it, the literal "Edit-Secret
// 9" must match kEditPassword.
INSTANTIATE_TEST_SUITE_P(
    EditPassword, RestrictedSource,
    ::testing::Values(RestrictedCase{"keepsTheSourcesOwnerPassword", false, "owner",
                                     "原始文件设置了修改限制：盖章副本保留原文件的编辑密码和限制。"},
                      RestrictedCase{"editPasswordReplacesIt", true, "Edit-Secret 9",
                                     "原始文件设置了修改限制：盖章副本的编辑密码已替换为设置中的编辑密码。"}),
    [](const auto &info) { return std::string(info.param.name); });

// Damaged sources give well-formed outputs, and the log says what was done.
TEST_F(SourceRoad, damagedPagesAndPageTreesGiveWellFormedOutputs)
{
    // The page content ends inside an unterminated array, "[1 2 3".
    const QString array = makeContentPdf(m_dir.filePath("array.pdf"), "0 g 40 40 100 100 re f [1 2 3");
    const GenerationResult damaged = stamp(array, allSteps());
    ASSERT_TRUE(damaged.success);
    EXPECT_TRUE(sealShows(*damaged.outputPath));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("页面原有内容未正常结束，已单独处理后再加盖（印章按原位置显示）: 第 1 页（未结束的数组）")));

    // According to the log check below, the rebuilt tree has 3 pages.
    const QString tree = makeBrokenPageTreePdf(m_dir.filePath("tree.pdf"));
    const GenerationResult rebuilt = stamp(tree, allSteps());
    ASSERT_TRUE(rebuilt.success);
    // Both outputs get the edit password as owner and pass qpdf's check.
    for (const QString &out : {*damaged.outputPath, *rebuilt.outputPath}) {
        EXPECT_EQ(passwordKind(out, kEditPassword), QStringLiteral("owner"));
        EXPECT_TRUE(qpdfCheck(out)) << out.toStdString();
    }
    EXPECT_EQ(pdfinfoPages(*rebuilt.outputPath), 3);
    // This line is searched for in a log that also holds the first stamp's lines, since m_log is
    // shared.
    EXPECT_TRUE(logText().contains(QStringLiteral("原始PDF文件的页面树不完整，已重建（共 3 页）")));
}

} // namespace
