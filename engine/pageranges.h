#pragma once

// Page-range texts of a seal: "1,3，5-7, e", "p", "2 - 5" for batch seals and
// "a-b" for the span of a cross-page seal. Pure functions, no logging: a
// malformed piece is skipped, an out-of-range page is dropped. Page numbers
// are 1-based.

#include "store/records.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

// Argument tags for the two parsers that take the same types:
// parsePageRange(text, TotalPages{n}) gives a page list,
// parsePageRange(text, MaxPage{n}) gives the span of a continuous seal.
struct TotalPages { int count; };
struct MaxPage { int count; };

namespace PageRanges {

// The pages of a page-list text on a document of `totalPages` pages,
// ascending and without duplicates; every page when the text yields none
// (batch mode's reading of a batch seal's range).
QList<int> parsePageRange(const QString &text, TotalPages totalPages);

// The pages of a page-list text and whether the text is a list (holds ","
// or "，") rather than one range; may be empty (the single-document pass's
// and the signing step's reading).
std::pair<QList<int>, bool> parseBatchPageRange(const QString &text, int maxPage);

// The span (start, end) of a range text "a-b": (max(a, 1), min(b, M)), or
// (1, M) when the text is not exactly two numbers. The start is not clamped
// to M: "50-60" on 10 pages gives (50, 10), which selects no page.
std::pair<int, int> parsePageRange(const QString &text, MaxPage maxPage);

// The viewer's tighter span: start = max(min(a, M), 1), end = max(min(b, M), start).
std::pair<int, int> viewerParsePageRange(const QString &text, int maxPage);

// The pages a batch seal goes on in the single-document pass and the signing
// step: the pages of parseBatchPageRange; when the text is not a list and
// the print mode is double-sided, only every second page counted from the
// first page of the list.
class BatchPageSelection {
public:
    BatchPageSelection() = default;
    BatchPageSelection(const QString &pageRange, const QString &printMode, int pageCount);
    explicit BatchPageSelection(const Seal &seal, int pageCount)
        : BatchPageSelection(seal.pageRange, seal.printMode, pageCount) {}

    bool selects(int pageNumber) const;
    // The selected pages, ascending.
    QList<int> pages() const;
    // The listed pages before the double-sided rule, and whether the text was a list.
    const QList<int> &listedPages() const { return m_listed; }
    bool isList() const { return m_isList; }
    bool isDoubleSided() const { return m_doubleSided; }

private:
    QList<int> m_listed;
    QSet<int> m_set;
    bool m_isList = false;
    bool m_doubleSided = false;
    int m_first = 0;
};

} // namespace PageRanges
