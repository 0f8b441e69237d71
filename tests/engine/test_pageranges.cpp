// Page-range texts: the page list of batch seals, the all-pages fallback of
// batch-mode generation, the span of a cross-page seal (engine and viewer
// clamping) and the batch page selection with the double-sided rule.
#include "engine/pageranges.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QList<int> pagesFromTo(int first, int last)
{
    QList<int> pages;
    for (int p = first; p <= last; ++p)
        pages.append(p);
    return pages;
}

struct ListCase {
    const char16_t *text;
    int pageCount;
    QList<int> batchPages;     // parseBatchPageRange
    bool isList;
    QList<int> totalPages;     // parsePageRange(text, TotalPages)
};

const std::vector<ListCase> &listCases()
{
    static const std::vector<ListCase> cases = {
        {u"1-10000", 12, pagesFromTo(1, 12), false, pagesFromTo(1, 12)},
        // half-width and full-width commas, a blank before e
        {u"1,3\uFF0C5-7, e", 10, {1, 3, 5, 6, 7, 10}, true, {1, 3, 5, 6, 7, 10}},
        {u"P", 10, {9}, false, {9}},
        {u"p", 10, {9}, false, {9}},
        {u"E", 10, {10}, false, {10}},
        {u"p", 1, {}, false, {1}},
        {u"e", 1, {1}, false, {1}},
        // a falling range adds nothing
        {u"9-3", 10, {}, false, pagesFromTo(1, 10)},
        {u"9-3,2", 10, {2}, true, {2}},
        // letters other than e and p, empty and blank text
        {u"abc", 5, {}, false, pagesFromTo(1, 5)},
        {u"", 5, {}, false, pagesFromTo(1, 5)},
        {u" \t\u3000", 5, {}, false, pagesFromTo(1, 5)},
        {u"x,y", 5, {}, true, pagesFromTo(1, 5)},
        // duplicates removed, sorted
        {u"3, 3, 2-4", 10, {2, 3, 4}, true, {2, 3, 4}},
        {u"5,1,3", 10, {1, 3, 5}, true, {1, 3, 5}},
        // blanks around the dash and the numbers are trimmed in a list piece
        {u"2 - 5", 10, {2, 3, 4, 5}, false, {2, 3, 4, 5}},
        // full-width space and tab are blanks
        {u"\u30002\t-\u30003\u3000", 10, {2, 3}, false, {2, 3}},
        // a line break is not a blank: the piece is not a number
        {u"2\n", 10, {}, false, pagesFromTo(1, 10)},
        {u"1-2-3", 10, {}, false, pagesFromTo(1, 10)},
        // a negative number alone splits into an empty first part
        {u"-3", 10, {}, false, pagesFromTo(1, 10)},
        {u"+3", 10, {3}, false, {3}},
        {u"+2-+4", 10, {2, 3, 4}, false, {2, 3, 4}},
        // out of range pages are dropped
        {u"0,11,5", 10, {5}, true, {5}},
        {u"8-15", 10, {8, 9, 10}, false, {8, 9, 10}},
        {u"0-2", 10, {1, 2}, false, {1, 2}},
        // empty pieces are ignored
        {u",,4,,", 10, {4}, true, {4}},
        // a huge range end and a number beyond 64 bits
        {u"1-99999999999", 3, {1, 2, 3}, false, {1, 2, 3}},
        {u"99999999999999999999999", 3, {}, false, {1, 2, 3}},
        // no pages at all
        {u"1-10000", 0, {}, false, {}},
        {u"e,p", 0, {}, true, {}},
    };
    return cases;
}

TEST(PageRanges, PageListTextTable)
{
    for (const ListCase &c : listCases()) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(("text '" + text + "' pages " + QString::number(c.pageCount)).toStdString());
        const auto [pages, isList] = PageRanges::parseBatchPageRange(text, c.pageCount);
        EXPECT_EQ(pages, c.batchPages);
        EXPECT_EQ(isList, c.isList);
        EXPECT_EQ(PageRanges::parsePageRange(text, TotalPages{c.pageCount}), c.totalPages);
    }
}

struct SpanCase {
    const char16_t *text;
    int maxPage;
    std::pair<int, int> engine;
    std::pair<int, int> viewer;
};

TEST(PageRanges, SpanTextTable)
{
    const std::vector<SpanCase> cases = {
        {u"1-10000", 12, {1, 12}, {1, 12}},
        {u"3-7", 12, {3, 7}, {3, 7}},
        // the engine does not clamp the start to the page count
        {u"50-60", 10, {50, 10}, {10, 10}},
        // nor raise the end to the start
        {u"7-3", 10, {7, 3}, {7, 7}},
        {u"0-5", 10, {1, 5}, {1, 5}},
        // no trimming: blanks make the text invalid
        {u"2 - 5", 10, {1, 10}, {1, 10}},
        {u"1-2-3", 10, {1, 10}, {1, 10}},
        {u"abc", 10, {1, 10}, {1, 10}},
        {u"", 10, {1, 10}, {1, 10}},
        {u"5", 10, {1, 10}, {1, 10}},
        // empty parts are dropped when splitting at "-"
        {u"-3-5", 10, {3, 5}, {3, 5}},
        {u"2--4", 10, {2, 4}, {2, 4}},
        {u"+2-+4", 10, {2, 4}, {2, 4}},
        {u"1-99999999999", 4, {1, 4}, {1, 4}},
        {u"99999999999-99999999999", 4, {INT_MAX, 4}, {4, 4}},
        {u"1-5", 0, {1, 0}, {1, 1}},
    };
    for (const SpanCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(("text '" + text + "' max " + QString::number(c.maxPage)).toStdString());
        EXPECT_EQ(PageRanges::parsePageRange(text, MaxPage{c.maxPage}), c.engine);
        EXPECT_EQ(PageRanges::viewerParsePageRange(text, c.maxPage), c.viewer);
    }
}

struct SelectionCase {
    const char16_t *pageRange;
    bool doubleSided;
    int pageCount;
    QList<int> selected;
};

TEST(PageRanges, BatchSelectionTable)
{
    const std::vector<SelectionCase> cases = {
        {u"1-10000", false, 6, pagesFromTo(1, 6)},
        {u"1-10000", true, 6, {1, 3, 5}},
        // counted from the first page of the list, not from page 1
        {u"2-7", true, 8, {2, 4, 6}},
        {u"0-7", true, 8, {1, 3, 5, 7}},
        // a list switches the double-sided rule off
        {u"2,3,4", true, 8, {2, 3, 4}},
        {u"2-5,", true, 8, {2, 3, 4, 5}},
        {u"2,3,4", false, 8, {2, 3, 4}},
        // a single page or letter
        {u"e", true, 8, {8}},
        {u"p", false, 8, {7}},
        // nothing selected for an empty list
        {u"abc", false, 8, {}},
        {u"", true, 8, {}},
    };
    for (const SelectionCase &c : cases) {
        Seal seal;
        seal.pageRange = QString::fromUtf16(c.pageRange);
        seal.printMode = c.doubleSided ? kDoubleSided : kSingleSided;
        SCOPED_TRACE(("range '" + seal.pageRange + "' mode " + seal.printMode).toStdString());
        QList<int> selected;
        for (int page = 0; page <= c.pageCount + 1; ++page) {
            if (PageRanges::BatchPageSelection(seal, c.pageCount).selects(page))
                selected.append(page);
        }
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(PageRanges, AnyOtherPrintModeIsSingleSided)
{
    Seal seal;
    seal.pageRange = QStringLiteral("1-4");
    seal.printMode = QStringLiteral("双面");
    for (int page = 1; page <= 4; ++page)
        EXPECT_TRUE(PageRanges::BatchPageSelection(seal, 4).selects(page)) << page;
}

} // namespace
