/*
 * Turns page-range texts into page numbers. parsePieces is the shared core: it splits a list at
 * ASCII or full-width commas and marks each accepted page in a flag vector, so its result comes
 * out ascending and without duplicates. Both page-list parsers and BatchPageSelection build on it.
 * The two span parsers instead read a single "a-b" through rangeNumbers, with no trimming.
 * BatchPageSelection works out its list, set and first page once in the constructor; selects and
 * pages only read them.
 */
#include "engine/pageranges.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>
#include <vector>

namespace {

const QChar kFullWidthComma(0xFF0C);

// Blanks are the Unicode space separators (ordinary, no-break, full-width
// space, ...) and tabs; line breaks are not blanks.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Strips blanks from both ends only; a line break stays, so " 3\n" becomes "3\n" and is then
// rejected as a number.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// An optional "+" or "-" and ASCII digits, nothing else, fitting 64 bits.
std::optional<qint64> decimalInteger(const QString &text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    // Only ASCII digits may follow the sign, which leaves toLongLong to reject just the values
    // beyond 64 bits, reported through ok.
    for (qsizetype k = i; k < text.size(); ++k) {
        const char16_t c = text.at(k).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Pages of a page-list text within 1..pageCount, ascending, without duplicates.
QList<int> parsePieces(const QString &text, int pageCount)
{
    // A negative page count acts as zero; the flags are indexed by page number, so index 0 is
    // never set.
    const int n = std::max(pageCount, 0);
    std::vector<char> selected(size_t(n) + 1, 0);
    const auto add = [&](qint64 page) {
        if (page >= 1 && page <= n)
            selected[size_t(page)] = 1;
    };

    QString normalised = text;
    normalised.replace(kFullWidthComma, QLatin1Char(','));
    const QStringList pieces = normalised.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &raw : pieces) {
        const QString piece = trimBlanks(raw).toLower();
        if (piece == QLatin1String("e")) {
            add(n);
        } else if (piece == QLatin1String("p")) {
            // Computed in 64 bits so that on an empty document n - 1 is -1 and add drops it.
            add(qint64(n) - 1);
        } else if (piece.contains(QLatin1Char('-'))) {
            const QStringList parts = piece.split(QLatin1Char('-'), Qt::KeepEmptyParts);
            if (parts.size() != 2)
                continue;
            const auto first = decimalInteger(trimBlanks(parts.at(0)));
            const auto last = decimalInteger(trimBlanks(parts.at(1)));
            if (!first || !last)
                continue;
            // Only the part of the range inside the document matters; clamping
            // keeps "1-99999999999" from walking billions of pages.
            const qint64 from = std::max<qint64>(*first, 1);
            const qint64 to = std::min<qint64>(*last, n);
            // A reversed range such as "7-5" leaves from above to and adds nothing.
            for (qint64 page = from; page <= to; ++page)
                add(page);
        } else if (const auto page = decimalInteger(piece)) {
            add(*page);
        }
    }

    QList<int> pages;
    for (int page = 1; page <= n; ++page) {
        if (selected[size_t(page)])
            pages.append(page);
    }
    return pages;
}

// The two numbers of a range text "a-b" (split at "-", empty parts dropped,
// nothing trimmed), or nothing when the text is not exactly that.
std::optional<std::pair<qint64, qint64>> rangeNumbers(const QString &text)
{
    // Dropping empty parts lets "-3-5" and "3--5" both read as (3, 5), while a lone "5" gives one
    // part and nothing.
    const QStringList parts = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const auto a = decimalInteger(parts.at(0));
    const auto b = decimalInteger(parts.at(1));
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

int clampToInt(qint64 value)
{
    // A start of max(a, 1) can still pass INT_MAX, as in "99999999999-2"; it becomes INT_MAX.
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

namespace PageRanges {

QList<int> parsePageRange(const QString &text, TotalPages totalPages)
{
    const QList<int> pages = parsePieces(text, totalPages.count);
    // Falls back to every page only when nothing was accepted; with a count of zero or less both
    // results are empty.
    if (!pages.isEmpty())
        return pages;
    QList<int> all;
    for (int page = 1; page <= totalPages.count; ++page)
        all.append(page);
    return all;
}

std::pair<QList<int>, bool> parseBatchPageRange(const QString &text, int maxPage)
{
    const QString trimmed = trimBlanks(text);
    // The list flag looks at the trimmed text itself, so "5," counts as a list even though it
    // names one page.
    const bool isList = trimmed.contains(QLatin1Char(',')) || trimmed.contains(kFullWidthComma);
    return {parsePieces(trimmed, maxPage), isList};
}

std::pair<int, int> parsePageRange(const QString &text, MaxPage maxPage)
{
    const int m = maxPage.count;
    const auto numbers = rangeNumbers(text);
    if (!numbers)
        return {1, m};
    return {clampToInt(std::max<qint64>(numbers->first, 1)),
            clampToInt(std::min<qint64>(numbers->second, m))};
}

std::pair<int, int> viewerParsePageRange(const QString &text, int maxPage)
{
    const int m = maxPage;
    const auto numbers = rangeNumbers(text);
    if (!numbers)
        return {1, m};
    // With M = 10, "50-60" gives start min(50, 10) = 10 and end max(10, 10) = 10, so (10, 10);
    // with M = 0 both become 1.
    const qint64 start = std::max<qint64>(std::min<qint64>(numbers->first, m), 1);
    const qint64 end = std::max<qint64>(std::min<qint64>(numbers->second, m), start);
    return {clampToInt(start), clampToInt(end)};
}

BatchPageSelection::BatchPageSelection(const QString &pageRange, const QString &printMode, int pageCount)
{
    std::tie(m_listed, m_isList) = parseBatchPageRange(pageRange, pageCount);
    m_set = QSet<int>(m_listed.begin(), m_listed.end());
    m_doubleSided = !m_isList && printModeFromText(printMode) == PrintMode::DoubleSided;
    // m_listed is ascending, so m_first is its smallest page; it is 0 when nothing is listed, and
    // then m_set is empty and no page is selected.
    m_first = m_listed.isEmpty() ? 0 : m_listed.first();
}

bool BatchPageSelection::selects(int pageNumber) const
{
    if (!m_set.contains(pageNumber))
        return false;
    // Pages at an even distance from the first are kept: pages 3 to 6, double-sided, give 3 and 5.
    return !m_doubleSided || (pageNumber - m_first) % 2 == 0;
}

QList<int> BatchPageSelection::pages() const
{
    QList<int> selected;
    for (int page : m_listed) {
        if (selects(page))
            selected.append(page);
    }
    return selected;
}

} // namespace PageRanges
