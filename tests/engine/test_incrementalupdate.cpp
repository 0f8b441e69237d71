// Seals on a signed source go into an incremental update: the signed bytes
// stay as they were and every earlier signature still verifies.
#include "engine/incrementalupdate.h"
#include "engine/pageoverlay.h"
#include "engine/pdfio.h"
#include "engine/runlog.h"
#include "support/pdftools.h"
#include "support/sourcepdfs.h"
#include "support/stampingfixtures.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kPfxPassword = QStringLiteral("pfx pass");

// The open is not checked: a missing file reads as an empty array, which then fails the
// comparisons.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Draws the seal at display rect (60, 300, 124, 124) on page 1 of the opened
// `source` and writes it with writeSource.
void stampFirstPage(SourcePdf &source, const QString &sealPath, const QString &out)
{
    // The overlay works on the source's own QPDF object, so writeSource below writes the drawn
    // page.
    OverlayDocument document(*source.pdf, RunLog::defaultLog());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*source.pdf).getAllPages();
    const auto image = document.images().imageForFile(sealPath);
    ASSERT_TRUE(image.has_value());
    PageOverlay overlay(document, pages.front());
    overlay.drawImage(*image, QRectF(60, 300, 124, 124));
    ASSERT_TRUE(overlay.finish());
    QString error;
    // For a signed source that has an update object, the test below expects writeSource to append
    // to the signed file rather than rewrite it.
    ASSERT_TRUE(PdfIo::writeSource(source, out, &error)) << error.toStdString();
}

// One kind of source: the signatures, each applied to the previous output so every later one is an
// incremental revision over the earlier ones, and whether the plain file is repacked first.
struct SignedCase {
    const char *name;
    QList<ExistingSignature> signatures; // applied in order
    bool objectStreams;                  // the unsigned file uses object and xref streams
};

class SignedSource : public ::testing::TestWithParam<SignedCase> {};

TEST_P(SignedSource, stampingKeepsEveryEarlierSignatureValid)
{
    QTemporaryDir dir;
    // A fresh certificate protected by kPfxPassword; an empty pfx means it could not be made.
    const TestCertificate certificate = makeTestCertificate(dir.path(), kPfxPassword);
    ASSERT_FALSE(certificate.pfx.isEmpty());
    // Two A4 pages; the page count is checked again after stamping.
    QString current = makeA4Pdf(dir.filePath("plain.pdf"), 2);
    if (GetParam().objectStreams) {
        const QString packed = dir.filePath("packed.pdf");
        // qpdf's --object-streams=generate rewrites the file with object streams and a
        // cross-reference stream, so both opening and the appended revision must cope with that
        // layout.
        ASSERT_EQ(runTool("qpdf", {"--object-streams=generate", current, packed}), 0);
        current = packed;
    }
    // Each signature signs the previous file, so the last file carries all of them.
    for (int i = 0; i < GetParam().signatures.size(); ++i) {
        const QString next = dir.filePath(QStringLiteral("signed%1.pdf").arg(i));
        ASSERT_TRUE(signWithPyhanko(current, next, certificate, kPfxPassword, GetParam().signatures[i]));
        current = next;
    }
    // Kept to prove that stamping only appends: the output must begin with exactly these bytes.
    const QByteArray signedBytes = readAll(current);

    // Opening reads the signature state and prepares the incremental route in one step.
    SourcePdf source = PdfIo::openSource(current);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    EXPECT_TRUE(source.signatures.isSigned());
    // A signed, unencrypted source must come with an update object, which the stamping then writes
    // through.
    ASSERT_TRUE(source.update);
    const QString out = dir.filePath("stamped.pdf");
    stampFirstPage(source, makeSealPng(dir.filePath("seal.png")), out);

    const QByteArray stamped = readAll(out);
    // Appending a new revision makes the file longer and leaves every earlier byte, including the
    // signed byte ranges, unchanged.
    EXPECT_GT(stamped.size(), signedBytes.size());
    EXPECT_TRUE(stamped.startsWith(signedBytes)) << "the signed revision must stay byte for byte";
    QString check;
    // qpdf's structural check must also pass on the file with the appended revision.
    EXPECT_TRUE(qpdfCheck(out, &check)) << check.toStdString();
    EXPECT_EQ(pdfinfoPages(out), 2);

    // Checked against the test certificate, every signature must be intact, valid and cover its
    // entire revision, which shows the appended revision altered nothing they sign.
    const ValidationReport report = validateSignatures(out, certificate.pem);
    ASSERT_TRUE(report.readable);
    ASSERT_EQ(report.signatures.size(), GetParam().signatures.size());
    for (const SignatureReport &signature : report.signatures) {
        EXPECT_TRUE(signature.intact) << signature.name.toStdString();
        EXPECT_TRUE(signature.valid) << signature.name.toStdString();
        EXPECT_EQ(signature.coverage, QStringLiteral("ENTIRE_REVISION")) << signature.name.toStdString();
    }

    const QImage page = renderPage(out, 1);
    // (122, 362) is the centre of the rect stampFirstPage draws at; the point 40 to the right of
    // that centre must be red.
    EXPECT_TRUE(isReddish(pixelAt(page, 122 + 40, 362))) << "the seal shows in the new revision";
}

// The name lambda turns each case's name into the test's name, so the names must stay letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, SignedSource,
    ::testing::Values(SignedCase{"approval", {ExistingSignature::Approval}, false},
                      SignedCase{"approvalWithXrefStreams", {ExistingSignature::Approval}, true},
                      SignedCase{"certifiedAllowingForms", {ExistingSignature::CertificationFormFilling}, false},
                      SignedCase{"approvalAndDocumentTimestamp",
                                 {ExistingSignature::Approval, ExistingSignature::DocumentTimestamp}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Opening reads what protects the source.
TEST(IncrementalUpdate, signatureInfoOfSources)
{
    QTemporaryDir dir;
    const TestCertificate certificate = makeTestCertificate(dir.path(), kPfxPassword);
    const QString plain = makeA4Pdf(dir.filePath("plain.pdf"), 1);
    const QString certified = dir.filePath("certified.pdf");
    ASSERT_TRUE(signWithPyhanko(plain, certified, certificate, kPfxPassword, ExistingSignature::CertificationNoChanges));

    // A plain file is unsigned and gets no update object.
    const SourcePdf unsigned_ = PdfIo::openSource(plain);
    EXPECT_FALSE(unsigned_.signatures.isSigned());
    EXPECT_FALSE(unsigned_.update);

    // A certification that allows no changes still opens with an update object: forbidsChanges
    // only reports the lock, and refusing is left to the caller.
    const SourcePdf locked = PdfIo::openSource(certified);
    EXPECT_EQ(locked.signatures.signatures, 1);
    EXPECT_TRUE(locked.signatures.forbidsChanges());
    EXPECT_TRUE(locked.update);

    // Signed and encrypted: no incremental route (the caller refuses it).
    const QString encrypted =
        encryptWithQpdf(certified, dir.filePath("encrypted.pdf"), QString(), QStringLiteral("owner"), true);
    // Encrypted and restricted, the source still opens but gets no update object.
    const SourcePdf both = PdfIo::openSource(encrypted);
    ASSERT_TRUE(both.ok());
    EXPECT_TRUE(both.encrypted);
    EXPECT_TRUE(both.restricted);
    EXPECT_FALSE(both.update);
}

// A signed source where nothing was drawn is written back as it was.
TEST(IncrementalUpdate, nothingChangedWritesTheSameBytes)
{
    QTemporaryDir dir;
    const TestCertificate certificate = makeTestCertificate(dir.path(), kPfxPassword);
    const QString signedPdf = dir.filePath("signed.pdf");
    ASSERT_TRUE(signWithPyhanko(makeA4Pdf(dir.filePath("plain.pdf"), 1), signedPdf, certificate, kPfxPassword,
                                ExistingSignature::Approval));
    SourcePdf source = PdfIo::openSource(signedPdf);
    ASSERT_TRUE(source.update);
    // Opening changes no object, and with zero changed objects the written file must equal the
    // signed file byte for byte.
    EXPECT_EQ(source.update->changedObjectCount(), 0);
    const QString out = dir.filePath("out.pdf");
    ASSERT_TRUE(PdfIo::writeSource(source, out));
    EXPECT_EQ(readAll(out), readAll(signedPdf));
}

} // namespace
