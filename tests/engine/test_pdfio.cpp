// Opening source documents safely and writing in preserve mode.
#include "engine/pdfio.h"
#include "support/pdftools.h"
#include "support/sourcepdfs.h"
#include "support/stampingfixtures.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>

namespace {

// The open result is not checked; readAll on a QFile that failed to open returns an empty array,
// so a missing file reads as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE is allowed only because the helper returns void, and a failed assertion ends just
// this helper, not the calling lambda or test.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Each case gives the gtest parameter name and a maker that builds a file inside the temporary
// folder and returns the path to open.
struct UnreadableCase {
    const char *name;
    std::function<QString(const QString &dir)> make;
};

class UnreadableSource : public ::testing::TestWithParam<UnreadableCase> {};

// Every case must give a SourcePdf that is not ok and carries a non-empty reason; openSource is
// the only call made.
TEST_P(UnreadableSource, failsWithAReasonAndNoDocument)
{
    QTemporaryDir dir;
    const QString path = GetParam().make(dir.path());
    const SourcePdf source = PdfIo::openSource(path);
    EXPECT_FALSE(source.ok());
    EXPECT_FALSE(source.error.isEmpty());
}

// The last lambda turns each case's name into the test name suffix, so the names must be unique
// and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSource,
    ::testing::Values(
        UnreadableCase{"missing", [](const QString &d) { return d + "/missing.pdf"; }},
        UnreadableCase{"empty",
                       [](const QString &d) {
                           writeAll(d + "/empty.pdf", {});
                           return d + "/empty.pdf";
                       }},
        UnreadableCase{"notPdf",
                       [](const QString &d) {
                           // This is fifty copies of a text line, with no PDF header anywhere in
                           // it.
                           writeAll(d + "/text.pdf", QByteArray("hello, this is text\n").repeated(50));
                           return d + "/text.pdf";
                       }},
        UnreadableCase{"truncated",
                       [](const QString &d) {
                           const QString p = makeA4Pdf(d + "/whole.pdf", 6);
                           const QByteArray data = readAll(p);
                           // Only the first half of a six-page file is kept; for N bytes, left(N /
                           // 2) drops the end of the file, where a PDF keeps its trailer.
                           writeAll(d + "/cut.pdf", data.left(data.size() / 2));
                           return d + "/cut.pdf";
                       }},
        UnreadableCase{"openPassword",
                       [](const QString &d) {
                           const QString p = makeA4Pdf(d + "/plain.pdf", 1);
                           // A non-empty user password ("user") is set, so the file cannot be
                           // opened without it; 256 is the AES key length that qpdf's --encrypt
                           // takes after the two passwords.
                           runTool("qpdf", {"--encrypt", "user", "owner", "256", "--", p, d + "/locked.pdf"});
                           return d + "/locked.pdf";
                       }},
        UnreadableCase{"noPages",
                       [](const QString &d) {
                           // emptyPDF gives a well-formed document whose page tree is empty, so
                           // openSource must also reject a readable file that has zero pages.
                           QPDF pdf;
                           pdf.emptyPDF();
                           const QByteArray writerPath = QFile::encodeName(d + "/nopages.pdf");
                           QPDFWriter writer(pdf, writerPath.constData());
                           writer.write();
                           return d + "/nopages.pdf";
                       }}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty user password lets anyone open the file, and only the owner password limits what can be
// done with it; openSource must accept it and count its one page.
TEST(PdfIo, ownerPasswordOnlyOpens)
{
    QTemporaryDir dir;
    const QString plain = makeA4Pdf(dir.filePath("plain.pdf"), 1);
    const QString locked = dir.filePath("locked.pdf");
    ASSERT_EQ(runTool("qpdf", {"--encrypt", "", "owner", "256", "--", plain, locked}), 0);
    const SourcePdf source = PdfIo::openSource(locked);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    EXPECT_EQ(source.pageCount, 1);
}

TEST(PdfIo, repairableFileOpensAsRepaired)
{
    QTemporaryDir dir;
    // The fixture is damaged in a way QPDF can recover from; the result must be flagged repaired
    // with warnings, and writing it must still pass qpdfCheck.
    const QString path = makeRepairablePdf(dir.filePath("broken.pdf"), 2, {true, true, false});
    const SourcePdf source = PdfIo::openSource(path);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    EXPECT_TRUE(source.repaired);
    EXPECT_FALSE(source.warnings.isEmpty());
    EXPECT_EQ(source.pageCount, 2);
    const QString out = dir.filePath("out.pdf");
    ASSERT_TRUE(PdfIo::writePreserving(*source.pdf, out));
    EXPECT_TRUE(qpdfCheck(out));

    // A sound file is the control case: the repaired flag must not be set on every open.
    const SourcePdf whole = PdfIo::openSource(makeA4Pdf(dir.filePath("whole.pdf"), 2));
    ASSERT_TRUE(whole.ok());
    EXPECT_FALSE(whole.repaired);
}

TEST(PdfIo, writeFailureIsReported)
{
    QTemporaryDir dir;
    const SourcePdf source = PdfIo::openSource(makeA4Pdf(dir.filePath("a.pdf"), 1));
    ASSERT_TRUE(source.ok());
    QString error;
    // The parent folders do not exist, so the write fails and the optional error out-parameter
    // must be filled in.
    EXPECT_FALSE(PdfIo::writePreserving(*source.pdf, dir.filePath("no/such/folder/out.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());

    // The output is a new file: an existing one (or a link planted there) is
    // never written through.
    const QString taken = makeA4Pdf(dir.filePath("taken.pdf"), 1);
    const QByteArray before = readAll(taken);
    // Only the failure and the unchanged bytes are checked here; the error text left over from the
    // earlier call is not looked at again.
    EXPECT_FALSE(PdfIo::writePreserving(*source.pdf, taken, &error));
    EXPECT_EQ(readAll(taken), before);
}

// A disk that fills up while the file is written (here: a file-size limit,
// which fails write() the same way) is a failure with the system's reason,
// and no partial file is left that could pass for a finished one.
TEST(PdfIo, fullDiskFailsTheWrite)
{
    QTemporaryDir dir;
    const SourcePdf source = PdfIo::openSource(makeA4Pdf(dir.filePath("a.pdf"), 40));
    ASSERT_TRUE(source.ok());
    const QString out = dir.filePath("out.pdf");
    // The current limits are saved so that both the soft and the hard limit can be put back after
    // the write.
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going past RLIMIT_FSIZE sends SIGXFSZ, whose default action ends the process; with the
    // signal ignored, write() fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = previous;
    // Only the soft limit is lowered, to 4096 bytes, so any longer output fails partway through;
    // this needs no privilege.
    tiny.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QString error;
    const bool written = PdfIo::writePreserving(*source.pdf, out, &error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(out));
}

// Browsers and scanners pad files after their end marker; QPDF reads them,
// so they are stamped like any other.
TEST(PdfIo, paddingAfterTheEndMarkerIsFine)
{
    QTemporaryDir dir;
    const QString padded = dir.filePath("padded.pdf");
    // 5000 NUL bytes and then 3000 spaces are appended after the end of a valid two-page file.
    writeAll(padded, readAll(makeA4Pdf(dir.filePath("plain.pdf"), 2)) + QByteArray(5000, '\0') +
                         QByteArray(3000, ' '));
    const SourcePdf source = PdfIo::openSource(padded);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    EXPECT_EQ(source.pageCount, 2);
}

// A page tree without counts and a trailer without /Size: QPDF reads the
// pages, other readers see none. The written file has a tree every reader
// can use, and the pages keep what they inherited.
TEST(PdfIo, brokenPageTreeIsRebuiltOnOpening)
{
    QTemporaryDir dir;
    const QString broken = makeBrokenPageTreePdf(dir.filePath("broken.pdf"));
    // This checks the fixture itself: if pdfinfo already saw three pages, a passing result would
    // prove nothing about the rebuild.
    EXPECT_NE(pdfinfoPages(broken), 3) << "the fixture must be unreadable to poppler";
    SourcePdf source = PdfIo::openSource(broken);
    ASSERT_TRUE(source.ok()) << source.error.toStdString();
    EXPECT_TRUE(source.pageTreeRebuilt);
    EXPECT_EQ(source.pageCount, 3);
    const QString out = dir.filePath("out.pdf");
    // writeSource takes the whole SourcePdf, which carries the pageTreeRebuilt state, rather than
    // the bare QPDF passed to writePreserving.
    ASSERT_TRUE(PdfIo::writeSource(source, out));
    QString check;
    EXPECT_TRUE(qpdfCheck(out, &check)) << check.toStdString();
    EXPECT_EQ(pdfinfoPages(out), 3);
    const QImage first = renderPage(out, 1);
    // The first page takes its 400 by 300 box from the tree; if the rebuild dropped inherited
    // attributes, the page would render at another size.
    EXPECT_EQ(first.size(), QSize(400, 300)) << "inherited media box lost";
    // Image y counts from the top, so 300 - 40 is 40 pixels up from the bottom edge; that pixel
    // must be fully black (gray 0).
    EXPECT_EQ(qGray(first.pixel(40, 300 - 40)), 0);
    // The third page must keep the A4 size of 595 by 842.
    EXPECT_EQ(renderPage(out, 3).size(), QSize(595, 842));

    // A sound tree is left as it is.
    EXPECT_FALSE(PdfIo::openSource(makeA4Pdf(dir.filePath("sound.pdf"), 3)).pageTreeRebuilt);
}

TEST(PdfIo, flateRoundTrip)
{
    // The line is 19 bytes, so this is 1900 highly repetitive bytes; compression has to make them
    // shorter.
    const QByteArray text = QByteArray("q 1 0 0 1 0 0 cm Q\n").repeated(100);
    const QByteArray packed = PdfIo::flateCompress(text);
    EXPECT_LT(packed.size(), text.size());
    // zlib stream: qUncompress wants the 4-byte length in front.
    QByteArray framed(4, 0);
    // The length is stored big-endian: 1900 is 0x0000076C, giving the bytes 00 00 07 6C.
    framed[0] = char((text.size() >> 24) & 0xFF);
    framed[1] = char((text.size() >> 16) & 0xFF);
    framed[2] = char((text.size() >> 8) & 0xFF);
    framed[3] = char(text.size() & 0xFF);
    // qUncompress reads a zlib stream after the length prefix, so a match shows that flateCompress
    // emits zlib-wrapped data, not raw deflate.
    EXPECT_EQ(qUncompress(framed + packed), text);
}

} // namespace
