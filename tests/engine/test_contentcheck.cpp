// Telling page content that ends cleanly from content that would swallow or
// distort what is drawn after it.
#include "engine/contentcheck.h"
#include "engine/pdfio.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <qpdf/QPDF.hh>

namespace {

// The streams go through one scanner in order, so state such as an open save or an open array
// carries from one stream into the next.
struct ContentCase {
    const char *name;
    QList<QByteArray> streams; // a page's content streams, in order
    bool damaged;
};

void PrintTo(const ContentCase &c, std::ostream *os) { *os << c.name; }

class ContentEnd : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentEnd, isTold)
{
    // Fed in small pieces (a reader's pipeline splits anywhere) and whole.
    for (const qsizetype piece : {qsizetype(3), qsizetype(1 << 20)}) {
        SCOPED_TRACE(piece);
        ContentScanner scanner;
        for (const QByteArray &stream : GetParam().streams) {
            for (qsizetype i = 0; i < stream.size(); i += piece)
                scanner.feed(stream.constData() + i, size_t(std::min<qsizetype>(piece, stream.size() - i)));
            // Marks each stream boundary; the two-stream case needs the q from the first stream
            // still open when its Q arrives in the second.
            scanner.endStream();
        }
        // On a mismatch the scanner's own reason is printed, or nothing if it found no problem.
        EXPECT_EQ(scanner.problem().has_value(), GetParam().damaged)
            << scanner.problem().value_or(QString()).toStdString();
    }
}

// The image data holds delimiter bytes and a NUL, so it is built with an explicit length; if the
// scanner read that data as operators it would see an open save, array, string or hex string.
const QByteArray kInlineImage = QByteArray("q 10 0 0 10 50 50 cm BI /W 2 /H 2 /BPC 8 /CS /G ID ") +
                                QByteArray("q[(<\x00\xff", 6) + QByteArray(" EI Q\n");

INSTANTIATE_TEST_SUITE_P(
    Contents, ContentEnd,
    ::testing::Values(
        ContentCase{"text", {"q 1 0 0 1 10 10 cm BT /F1 12 Tf (a\\) [q) Tj ET Q"}, false},
        ContentCase{"namesStringsAndComments", {"/q gs <71> Tj % q [ (\n(nested (q) [) Tj [1 2] TJ"}, false},
        ContentCase{"markedContentDictionary", {"/P << /MCID 0 >> BDC q Q EMC"}, false},
        ContentCase{"inlineImageHoldingDelimiters", {kInlineImage}, false},
        ContentCase{"saveAndRestoreInTwoStreams", {"q 2 0 0 2 0 0 cm", "0 g 0 0 1 1 re f Q"}, false},
        ContentCase{"emptyPage", {""}, false},
        ContentCase{"unterminatedArray", {"0 g 50 50 100 100 re f [1 2 3"}, true},
        ContentCase{"unterminatedInlineImage", {"BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04"}, true},
        ContentCase{"inlineImageWithoutData", {"BI /W 2 /H 2"}, true},
        ContentCase{"openSave", {"q 2 0 0 2 0 0 cm 0 g 10 10 20 20 re f"}, true},
        ContentCase{"restoreWithoutSave", {"Q 2 0 0 2 0 0 cm"}, true},
        ContentCase{"unterminatedString", {"BT /F1 12 Tf (never closed Tj ET"}, true},
        ContentCase{"openTextObject", {"BT /F1 12 Tf 10 10 Td (a) Tj"}, true},
        ContentCase{"unterminatedDictionary", {"/P << /MCID 0 BDC"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The check reads streams as they are stored: plain, compressed, with
// filters it leaves to QPDF, or with data nobody can decode.
TEST(ContentEndingOf, readsStreamsHoweverTheyAreStored)
{
    QPDF pdf;
    pdf.emptyPDF();
    const QByteArray clean = "q 1 0 0 1 10 10 cm BT /F1 12 Tf (a \\) [ (q) x) Tj ET Q\n";
    const QByteArray openArray = "0 g 50 50 100 100 re f [1 2 3";
    // Without a filter the bytes are stored plain. With one, replaceStreamData stores them
    // unchanged and records the filter and parameters, so already-compressed data is not
    // compressed twice.
    const auto stream = [&pdf](const QByteArray &data, const char *filter = nullptr, const char *parms = nullptr) {
        QPDFObjectHandle handle = QPDFObjectHandle::newStream(&pdf, data.toStdString());
        if (filter)
            handle.replaceStreamData(data.toStdString(), QPDFObjectHandle::parse(filter),
                                     parms ? QPDFObjectHandle::parse(parms) : QPDFObjectHandle::newNull());
        return handle;
    };
    const QByteArray flateClean = PdfIo::flateCompress(clean);
    const QByteArray flateOpen = PdfIo::flateCompress(openArray);
    QByteArray badChecksum = flateOpen;
    // XOR with 0x55 changes only the last byte and leaves the deflate data before it alone; the
    // case still expects the open array to be found.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 0x55);
    struct Case {
        const char *name;
        std::vector<QPDFObjectHandle> streams;
        bool damaged;
    };
    const Case cases[] = {
        {"plain", {stream(clean)}, false},
        {"plainOpenArray", {stream(openArray)}, true},
        {"flate", {stream(flateClean, "/FlateDecode")}, false},
        {"flateOpenArray", {stream(flateOpen, "/FlateDecode")}, true},
        {"flateInAnArray", {stream(flateOpen, "[/FlateDecode]")}, true},
        {"flateThenPlain", {stream(flateClean, "/FlateDecode"), stream(openArray)}, true},
        {"flateWithParameters", {stream(flateOpen, "/FlateDecode", "<< /Predictor 1 >>")}, true},
        {"twoFilters", {stream(QByteArray(flateOpen.toHex()) + '>', "[/ASCIIHexDecode /FlateDecode]")}, true},
        {"badChecksumStillRead", {stream(badChecksum, "/FlateDecode")}, true},
        {"undecodable", {stream("not deflate data at all", "/FlateDecode")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // endingOf takes the page's stream handles in order; only whether it reports a problem is
        // compared.
        EXPECT_EQ(ContentCheck::endingOf(c.streams).problem.has_value(), c.damaged);
    }
}

} // namespace
