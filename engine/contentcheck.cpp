/*
 * Checks whether a page's content ends cleanly by scanning its decoded bytes once with a
 * byte-level state machine, and can also return that decoded content. endingOf first tries
 * FastDecoder, which inflates plain or parameterless FlateDecode streams of unencrypted documents
 * straight from their raw bytes with a per-thread zlib state, feeding ContentScanner. If a stream
 * can't be decoded that way or an exception is thrown, it starts over with a fresh scanner fed
 * through QPDF's filters via ScannerPipeline. endStream follows every stream, and problem and
 * onlyUnclosedSaves then give the result.
 */
#include "engine/contentcheck.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>

#include <zlib.h>

#include <QByteArray>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each byte is whitespace (six values), a delimiter (ten values) or regular, as the PDF lexer
// splits content.
enum ByteClass : unsigned char { Regular, Whitespace, Delimiter };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> table{};
    for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\0'})
        table[c] = Whitespace;
    for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        table[c] = Delimiter;
    return table;
}();

bool isWhitespace(unsigned char c) { return kByteClasses[c] == Whitespace; }

bool isDelimiter(unsigned char c) { return kByteClasses[c] == Delimiter; }

// Whether the last three bytes are whitespace, 'E', 'I': the end of inline
// image data when what follows is whitespace, a delimiter or the end.
bool endsWithEI(unsigned lastThree)
{
    // `lastThree` holds the three latest bytes, oldest in bits 16–23: " EI" packs as 0x204549 and
    // matches.
    return isWhitespace((lastThree >> 16) & 0xFF) && ((lastThree >> 8) & 0xFF) == 'E' && (lastThree & 0xFF) == 'I';
}

// Passes each decoded chunk from a QPDF filter pipeline straight to the scanner. There is no next
// stage, and finish does nothing because the caller ends each stream with endStream.
class ScannerPipeline : public Pipeline {
public:
    explicit ScannerPipeline(ContentScanner &scanner) : Pipeline("tessaro content check", nullptr), m_scanner(scanner) {}
    void write(unsigned char const *data, size_t len) override
    {
        m_scanner.feed(reinterpret_cast<const char *>(data), len);
    }
    void finish() override {}

private:
    ContentScanner &m_scanner;
};

// At most three token bytes are stored, and the count stops at four, so any token longer than two
// bytes is ignored by endToken.
constexpr int kTokenCap = 3; // the operators that matter are at most two characters long

// Decodes the content streams of most pages without QPDF's filter
// pipelines: a stream that is plain or FlateDecode without parameters, in
// a document that is not encrypted, is inflated straight from its raw bytes
// with one zlib state kept per thread. The zlib header is skipped and the
// data inflated raw, so the checksum is not computed (a reader ignores it
// too). Anything else, or data zlib refuses, is left to QPDF.
class FastDecoder {
public:
    FastDecoder()
    {
        // Negative window bits select raw deflate, so feed checks and skips the two header bytes
        // itself. If init fails, every FlateDecode stream falls back to QPDF.
        m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
        m_output.resize(kOutputSize);
    }
    ~FastDecoder()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    FastDecoder(const FastDecoder &) = delete;
    FastDecoder &operator=(const FastDecoder &) = delete;

    static FastDecoder &forThisThread()
    {
        // One decoder per thread, reused across calls: the zlib state and 64 KiB buffer are set up
        // once per thread and never shared between threads.
        thread_local FastDecoder decoder;
        return decoder;
    }

    // Feeds the decoded bytes of `stream` to `scanner`; false when the
    // stream is not one decoded here or its data cannot be.
    bool feed(QPDFObjectHandle stream, ContentScanner &scanner)
    {
        QPDF *owner = stream.getOwningQPDF();
        if (!stream.isStream() || !owner || owner->isEncrypted())
            return false;
        QPDFObjectHandle dict = stream.getDict();
        // Predictors and other decode parameters are not handled here. A null /DecodeParms counts
        // as absent.
        if (dict.hasKey("/DecodeParms") && !dict.getKey("/DecodeParms").isNull())
            return false;
        QPDFObjectHandle filter = dict.getKey("/Filter");
        if (filter.isArray()) {
            if (filter.getArrayNItems() > 1)
                return false;
            // A one-element filter array is that filter; an empty array means no filter.
            filter = filter.getArrayNItems() == 1 ? filter.getArrayItem(0) : QPDFObjectHandle::newNull();
        }
        const bool plain = filter.isNull();
        if (!plain && !filter.isNameAndEquals("/FlateDecode"))
            return false;
        const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        const auto *data = raw->getBuffer();
        const size_t size = raw->getSize();
        if (plain) {
            scanner.feed(reinterpret_cast<const char *>(data), size);
            return true;
        }
        // zlib header: compression method 8, no preset dictionary, check bits.
        if (!m_ready || size < 2 || (data[0] & 0x0F) != 8 || (data[0] >> 4) > 7 || (data[1] & 0x20) != 0 ||
            ((unsigned(data[0]) << 8) | data[1]) % 31 != 0)
            return false;
        // The same zlib state is reset for each stream instead of being created again.
        if (inflateReset(&m_stream) != Z_OK)
            return false;
        m_stream.next_in = const_cast<Bytef *>(data + 2);
        m_stream.avail_in = uInt(size - 2);
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef *>(m_output.data());
            m_stream.avail_out = uInt(m_output.size());
            // Output comes in 64 KiB chunks, and each chunk is fed to the scanner before the
            // buffer is reused.
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const size_t produced = m_output.size() - m_stream.avail_out;
            if (status != Z_OK && status != Z_STREAM_END)
                return false;
            scanner.feed(m_output.data(), produced);
            if (status == Z_STREAM_END)
                return true;
            // A truncated stream may already have fed bytes to the scanner, which is why endingOf
            // restarts with a new scanner after any failure.
            if (produced == 0 && m_stream.avail_in == 0)
                return false; // the data ends before the stream does
        }
    }

private:
    static constexpr size_t kOutputSize = 64 * 1024;
    z_stream m_stream{};
    bool m_ready = false;
    std::vector<char> m_output;
};

} // namespace

// Operators count only when they are one or two bytes and not a name, so "/q" or "BTX" changes
// nothing. A Q with no open q sets a flag and leaves the depth at 0, while an extra ET is ignored.
// ID counts only after BI.
void ContentScanner::endToken()
{
    if (m_tokenLength == 0)
        return;
    const int length = m_tokenLength;
    m_tokenLength = 0;
    if (m_tokenIsName || length > 2)
        return;
    // `b` is 0 for a one-byte token, so a lone "B" or "E" never matches a two-byte operator.
    const char a = m_token[0], b = length == 2 ? m_token[1] : 0;
    if (length == 1 && a == 'q') {
        ++m_saveDepth;
    } else if (length == 1 && a == 'Q') {
        if (m_saveDepth == 0)
            m_unmatchedRestore = true;
        else
            --m_saveDepth;
    } else if (a == 'B' && b == 'T') {
        ++m_textDepth;
    } else if (a == 'E' && b == 'T') {
        if (m_textDepth > 0)
            --m_textDepth;
    } else if (a == 'B' && b == 'I') {
        m_inInlineImage = true;
    } else if (a == 'I' && b == 'D' && m_inInlineImage) {
        m_afterID = true;
    }
}

// All state lives in members, so a stream may be cut into chunks anywhere, even inside a string,
// token or "<<".
void ContentScanner::feed(const char *data, size_t size)
{
    // Text content is mostly string bytes: they are skipped with memchr.
    static const auto stringSpecial = [] {
        std::array<bool, 256> table{};
        table[size_t('(')] = table[size_t(')')] = table[size_t('\\')] = true;
        return table;
    }();
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        switch (m_mode) {
        case Mode::Comment:
            if (c == '\n' || c == '\r')
                m_mode = Mode::Normal;
            continue;
        case Mode::String:
            if (m_escape) {
                m_escape = false;
                continue;
            }
            // Three memchr searches, each limited to the range before the nearest special byte
            // found so far. In "ab)c(" from i=0, ')' gives next=2, and '(' and '\\' are then
            // searched only in the first two bytes.
            if (!stringSpecial[c]) {
                // The next '(', ')' or '\\': each search narrows the next.
                size_t next = size;
                for (const char special : {')', '(', '\\'}) {
                    if (const void *found = std::memchr(data + i, special, next - i))
                        next = size_t(static_cast<const char *>(found) - data);
                }
                i = next;
                // No special byte remains in this chunk: the string continues into the next one.
                if (i == size)
                    return;
                c = static_cast<unsigned char>(data[i]);
            }
            // Strings may nest balanced parentheses; the depth falls to zero only at the matching
            // ')'. An escape carries across chunks through `m_escape`.
            if (c == '\\') {
                m_escape = true;
            } else if (c == '(') {
                ++m_stringDepth;
            } else if (--m_stringDepth == 0) {
                m_mode = Mode::Normal;
            }
            continue;
        case Mode::HexString:
            if (c == '>')
                m_mode = Mode::Normal;
            continue;
        case Mode::InlineImageData:
            // The data ends at whitespace, "EI", then whitespace or a delimiter; with `break`,
            // that last byte is handled as content.
            if ((isWhitespace(c) || isDelimiter(c)) && endsWithEI(m_lastThree)) {
                m_mode = Mode::Normal;
                m_inInlineImage = false;
                break; // the byte after "EI" is read as content again
            }
            m_lastThree = ((m_lastThree << 8) | c) & 0xFFFFFF;
            continue;
        case Mode::Normal:
            break;
        }

        // A pending '<' is settled by the next byte: "<<" opens a dictionary, "<>" is an empty hex
        // string, and anything else starts a hex string that takes this byte.
        if (m_pending == '<') {
            m_pending = 0;
            if (c == '<') {
                ++m_dictDepth;
                continue;
            }
            m_mode = Mode::HexString;
            if (c == '>')
                m_mode = Mode::Normal;
            continue;
        }
        // A lone '>' is dropped, and the byte after it falls through to be read normally.
        if (m_pending == '>') {
            m_pending = 0;
            if (c == '>') {
                if (m_dictDepth > 0)
                    --m_dictDepth;
                continue;
            }
        }

        // A delimiter or whitespace first ends the current token, so in "q[" the q is counted
        // before the array opens.
        if (kByteClasses[c] != Regular) {
            endToken();
            if (m_afterID) {
                // One whitespace byte after ID, then the image's bytes.
                m_afterID = false;
                m_mode = Mode::InlineImageData;
                m_lastThree = 0;
                // A whitespace separator after ID is not image data. A delimiter there is kept as
                // the first data byte.
                if (!isWhitespace(c))
                    m_lastThree = c;
                continue;
            }
            switch (c) {
            case '%':
                m_mode = Mode::Comment;
                break;
            case '(':
                m_mode = Mode::String;
                m_stringDepth = 1;
                m_escape = false;
                break;
            case '<':
            case '>':
                m_pending = char(c);
                break;
            case '[':
                ++m_arrayDepth;
                break;
            case ']':
                if (m_arrayDepth > 0)
                    --m_arrayDepth;
                break;
            case '/':
                // The name token starts with '/', and its regular bytes are appended below; the
                // name flag keeps endToken from treating it as an operator.
                m_tokenIsName = true;
                m_tokenLength = 1;
                m_token[0] = '/';
                break;
            default:
                break;
            }
            continue;
        }

        if (m_tokenLength == 0)
            m_tokenIsName = false;
        // The rest of a regular token (numbers, mostly) in a tight loop.
        for (;;) {
            if (m_tokenLength < kTokenCap)
                m_token[m_tokenLength] = char(c);
            if (m_tokenLength <= kTokenCap)
                ++m_tokenLength;
            // At the end of a chunk the token stays open, and its next bytes arrive with the next
            // feed.
            if (i + 1 == size || kByteClasses[static_cast<unsigned char>(data[i + 1])] != Regular)
                break;
            c = static_cast<unsigned char>(data[++i]);
        }
    }
}

// A token never runs across streams, while a comment ends with its stream. ID as the last token
// puts the image data in the next stream. A trailing '<' counts as an open hex string, and a
// trailing '>' is dropped.
void ContentScanner::endStream()
{
    endToken();
    if (m_afterID) {
        m_afterID = false;
        m_mode = Mode::InlineImageData;
        m_lastThree = 0;
    }
    switch (m_mode) {
    case Mode::Comment:
        m_mode = Mode::Normal;
        break;
    case Mode::InlineImageData:
        if (endsWithEI(m_lastThree)) {
            m_mode = Mode::Normal;
            m_inInlineImage = false;
        }
        break;
    default:
        break;
    }
    if (m_pending == '<') {
        m_mode = Mode::HexString;
        m_pending = 0;
    }
    m_pending = 0;
}

// Problems are checked in a fixed order and only the first is reported. An open inline image or
// string comes first, since either swallows what follows.
std::optional<QString> ContentScanner::problem() const
{
    if (m_mode == Mode::InlineImageData || m_inInlineImage)
        return QStringLiteral("未结束的内联图像");
    if (m_mode == Mode::String || m_mode == Mode::HexString)
        return QStringLiteral("未结束的字符串");
    if (m_arrayDepth > 0)
        return QStringLiteral("未结束的数组");
    if (m_dictDepth > 0)
        return QStringLiteral("未结束的字典");
    if (m_unmatchedRestore)
        return QStringLiteral("多余的 Q（恢复了未保存的图形状态）");
    if (m_saveDepth > 0)
        return QStringLiteral("q 未以 Q 结束（图形状态未恢复）");
    if (m_textDepth > 0)
        return QStringLiteral("BT 未以 ET 结束");
    return std::nullopt;
}

int ContentScanner::onlyUnclosedSaves() const
{
    const bool otherwiseClean = m_mode == Mode::Normal && !m_inInlineImage && m_arrayDepth == 0 &&
                                m_dictDepth == 0 && !m_unmatchedRestore && m_textDepth == 0;
    // A nonzero result means Q operators alone can close the content: "q q … Q" with nothing else
    // open gives 1.
    return otherwiseClean ? m_saveDepth : 0;
}

namespace ContentCheck {

// The fast path scans all streams first; any failure discards that scanner, since it may already
// hold bytes of the failed stream.
ContentEnding endingOf(const std::vector<QPDFObjectHandle> &streams)
{
    try {
        FastDecoder &decoder = FastDecoder::forThisThread();
        ContentScanner scanner;
        bool decoded = true;
        for (const QPDFObjectHandle &stream : streams) {
            if (!decoder.feed(stream, scanner)) {
                decoded = false;
                break;
            }
            scanner.endStream();
        }
        if (decoded)
            return {scanner.problem(), scanner.onlyUnclosedSaves()};
    } catch (const std::exception &) {
    }
    // Through QPDF's filters, from the start.
    ContentScanner scanner;
    try {
        for (QPDFObjectHandle stream : streams) {
            ScannerPipeline pipeline(scanner);
            // A stream that can't be read returns an empty ending: no problem and no unclosed
            // saves.
            if (!stream.isStream() || !stream.pipeStreamData(&pipeline, 0, qpdf_dl_specialized, true))
                return {};
            scanner.endStream();
        }
    } catch (const std::exception &) {
        return {};
    }
    return {scanner.problem(), scanner.onlyUnclosedSaves()};
}

std::optional<QByteArray> decodedContent(const std::vector<QPDFObjectHandle> &streams)
{
    QByteArray content;
    try {
        for (QPDFObjectHandle stream : streams) {
            Pl_Buffer buffer("tessaro content");
            if (!stream.isStream() || !stream.pipeStreamData(&buffer, 0, qpdf_dl_specialized, true))
                return std::nullopt;
            const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
            content.append(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
            // The line break after each stream keeps the last token of one stream apart from the
            // first token of the next.
            content.append('\n');
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return content;
}

} // namespace ContentCheck
