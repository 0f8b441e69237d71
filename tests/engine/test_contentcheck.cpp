// Telling page content that ends cleanly from content that would swallow or
// distort what is drawn after it.
#include "engine/contentcheck.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace {

struct ContentCase {
    const char *name;
    QList<QByteArray> streams; // a page's content streams, in order
    bool damaged;
};

void PrintTo(const ContentCase &c, std::ostream *os) { *os << c.name; }

class ContentEnd : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentEnd, isTold)
{
    ContentScanner scanner;
    for (const QByteArray &stream : GetParam().streams) {
        // Fed in small pieces: a reader's pipeline splits anywhere.
        for (qsizetype i = 0; i < stream.size(); i += 3)
            scanner.feed(stream.constData() + i, size_t(std::min<qsizetype>(3, stream.size() - i)));
        scanner.endStream();
    }
    EXPECT_EQ(scanner.problem().has_value(), GetParam().damaged)
        << scanner.problem().value_or(QString()).toStdString();
}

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

} // namespace
