#include "engine/contentcheck.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Buffer.hh>

#include <QByteArray>

#include <array>

namespace {

bool isWhitespace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

bool isDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// Whether the last three bytes are whitespace, 'E', 'I': the end of inline
// image data when what follows is whitespace, a delimiter or the end.
bool endsWithEI(unsigned lastThree)
{
    return isWhitespace((lastThree >> 16) & 0xFF) && ((lastThree >> 8) & 0xFF) == 'E' && (lastThree & 0xFF) == 'I';
}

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

constexpr int kTokenCap = 3; // the operators that matter are at most two characters long

} // namespace

void ContentScanner::endToken()
{
    if (m_tokenLength == 0)
        return;
    const int length = m_tokenLength;
    m_tokenLength = 0;
    if (m_tokenIsName || length > 2)
        return;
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

void ContentScanner::feed(const char *data, size_t size)
{
    // Text content is mostly string bytes: they are skipped in a tight loop.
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
            while (!stringSpecial[c] && ++i < size)
                c = static_cast<unsigned char>(data[i]);
            if (i == size)
                return;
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
        if (m_pending == '>') {
            m_pending = 0;
            if (c == '>') {
                if (m_dictDepth > 0)
                    --m_dictDepth;
                continue;
            }
        }

        if (isWhitespace(c) || isDelimiter(c)) {
            endToken();
            if (m_afterID) {
                // One whitespace byte after ID, then the image's bytes.
                m_afterID = false;
                m_mode = Mode::InlineImageData;
                m_lastThree = 0;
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
        if (m_tokenLength < kTokenCap)
            m_token[m_tokenLength] = char(c);
        if (m_tokenLength <= kTokenCap)
            ++m_tokenLength;
    }
}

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
    return otherwiseClean ? m_saveDepth : 0;
}

namespace ContentCheck {

ContentEnding endingOf(const std::vector<QPDFObjectHandle> &streams)
{
    ContentScanner scanner;
    try {
        for (QPDFObjectHandle stream : streams) {
            ScannerPipeline pipeline(scanner);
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
            content.append('\n');
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return content;
}

} // namespace ContentCheck
