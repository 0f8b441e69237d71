#pragma once

// Whether a page's own content ends the way it began: every q closed by a Q
// (and no Q without its q), every text object closed, no array, dictionary
// or string left open and no inline image without its end. Anything drawn
// after content that does not end cleanly is swallowed (an open array or
// inline image eats the operators that follow) or drawn under what the
// content left behind (an open q keeps its transform), so such a page's
// content has to be kept apart from what is added after it.
//
// The check reads the content once, as a stream of bytes, without building
// tokens or objects: it is run on every page that gets a seal.

#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <optional>
#include <vector>

class ContentScanner {
public:
    // Feeds the next bytes of the content (streams of a page one after the
    // other, as a reader joins them).
    void feed(const char *data, size_t size);
    // Ends one content stream of the page: a token never runs across
    // streams.
    void endStream();
    // What is wrong at the end of the content, in Chinese for the log
    // ("未结束的数组", "q/Q 不成对", ...), or nothing when it ends cleanly.
    std::optional<QString> problem() const;
    // When the only problem is q without Q: how many are left open (a Q
    // for each restores what the content found). 0 otherwise.
    int onlyUnclosedSaves() const;

private:
    enum class Mode { Normal, Comment, String, HexString, InlineImageData };
    void endToken();

    Mode m_mode = Mode::Normal;
    int m_stringDepth = 0;
    bool m_escape = false;
    char m_pending = 0; // a '<' or '>' that may start "<<" or ">>"
    char m_token[4] = {};
    int m_tokenLength = 0;  // characters of a regular token so far (capped)
    bool m_tokenIsName = false;
    bool m_afterID = false; // the whitespace byte after "ID" comes next
    unsigned m_lastThree = 0; // inline image data: last bytes, for " EI"

    int m_saveDepth = 0;
    bool m_unmatchedRestore = false;
    int m_textDepth = 0;
    int m_arrayDepth = 0;
    int m_dictDepth = 0;
    bool m_inInlineImage = false; // between BI and ID
};

struct ContentEnding {
    std::optional<QString> problem; // nothing: the content ends cleanly
    int unclosedSaves = 0;          // see ContentScanner::onlyUnclosedSaves()
};

namespace ContentCheck {

// Reads `streams` (a page's content streams, in order) through their
// filters and scans them. No problem when the content ends cleanly, or when
// it cannot be decoded (nothing can be done about that here).
ContentEnding endingOf(const std::vector<QPDFObjectHandle> &streams);

// The decoded content of `streams`, each followed by a line break, or
// nothing when one cannot be decoded.
std::optional<QByteArray> decodedContent(const std::vector<QPDFObjectHandle> &streams);

} // namespace ContentCheck
