// The viewer window driven as a user drives it: toolbar buttons, clicks and
// drags on pages, cards and keys, found through their object names, with
// the message-box seam answering the boxes.
#include "support/viewerfixtures.h"
#include "ui/viewer/sealeditemcards.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The share of the page, in percent, that one point covers. For a 595-point width this is about
// 0.168.
double pointPercent(double pagePoints) { return 100.0 / pagePoints; }

// Scans the cards model for the row whose UserRole + 3 is true and returns that row's UserRole + 1
// as the item id. It returns 0 when no row is selected, which is how tests check that nothing is
// selected.
int64_t selectedItem(PdfViewerView &viewer)
{
    auto *cards = viewer.findChild<SealedItemCardsView *>(QStringLiteral("sealedItemsList"));
    for (int row = 0; row < cards->model()->rowCount(); ++row) {
        const QModelIndex index = cards->model()->index(row, 0);
        if (index.data(Qt::UserRole + 3).toBool())
            return index.data(Qt::UserRole + 1).toLongLong();
    }
    return 0;
}

bool isVisibleNamed(QWidget &window, const QString &name)
{
    // A widget that cannot be found counts as not visible.
    auto *widget = window.findChild<QWidget *>(name);
    return widget && widget->isVisible();
}

} // namespace

TEST_F(ViewerTest, opensWindowModalWithDocumentNameAsTitle)
{
    const PdfFile file = a4Document(3);
    PdfViewerView viewer(file);
    viewer.show();
    EXPECT_EQ(viewer.objectName(), QStringLiteral("pdfViewerView"));
    EXPECT_EQ(viewer.windowModality(), Qt::WindowModal);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("doc.pdf"));
    EXPECT_EQ(viewer.size(), QSize(1000, 650));
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("pageIndicator"))->text(), QStringLiteral("第 1 / 3 页"));
    EXPECT_TRUE(isVisibleNamed(viewer, QStringLiteral("pageColumn")));
    // The cards section stays hidden while the document has no placed seals.
    EXPECT_FALSE(isVisibleNamed(viewer, QStringLiteral("sealedItemsSection"))) << "no cards without placed seals";
}

TEST_F(ViewerTest, aDocumentThatCannotBeOpenedShowsNoPages)
{
    // A file record for a path that does not exist: zero pages, the loading label shown, and no
    // page column.
    PdfFile file;
    file.path = m_dir.filePath(QStringLiteral("missing.pdf"));
    file.fileName = QStringLiteral("missing.pdf");
    PdfViewerView viewer(file);
    viewer.show();
    EXPECT_EQ(viewer.totalPages(), 0);
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("pageIndicator"))->text(), QStringLiteral("第 0 / 0 页"));
    EXPECT_TRUE(isVisibleNamed(viewer, QStringLiteral("loadingLabel")));
    EXPECT_FALSE(isVisibleNamed(viewer, QStringLiteral("pageColumn")));
}

TEST_F(ViewerTest, clickInSealModeStoresTheClickedPercentagesAndLeavesSealMode)
{
    auto boxes = AnsweringPresenterGuard();
    const Seal seal = addSeal(QStringLiteral("合同专用章"));
    const PdfFile file = a4Document(3);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);

    struct Click {
        int page;
        double x, y;
    };
    // The middle of page 2, the top-left corner of page 1 and the bottom-right corner of page 3.
    // The corners must store exactly 0 and 100.
    const QList<Click> clicks = {{2, 30, 70}, {1, 0, 0}, {3, 100, 100}};
    for (const Click &click : clicks) {
        SCOPED_TRACE(click.page);
        // Seal mode is entered again each round, because each placing click leaves it.
        clickButton(viewer, QStringLiteral("selectSealButton"));
        pickSeal(viewer, 0);
        ASSERT_TRUE(viewer.isSealMode());
        EXPECT_TRUE(isVisibleNamed(viewer, QStringLiteral("cancelSealModeButton")));
        EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("selectedSealLabel"))->text(),
                  QStringLiteral("已选择: 合同专用章"));

        const qsizetype before = storedItems(file).size();
        clickOn(column->viewport(), revealOnPage(column, click.page, click.x, click.y));
        const QList<SealedItem> items = storedItems(file);
        ASSERT_EQ(items.size(), before + 1);
        // The item just placed is the one with the highest id.
        const SealedItem placed = *std::max_element(items.begin(), items.end(),
                                                    [](auto &a, auto &b) { return a.id < b.id; });
        EXPECT_EQ(placed.pageNumber, click.page);
        EXPECT_EQ(placed.sealId, seal.id);
        EXPECT_NEAR(placed.xPercentage, click.x, 1e-6);
        EXPECT_NEAR(placed.yPercentage, click.y, 1e-6);
        EXPECT_FALSE(placed.isContinuous);
        EXPECT_EQ(placed.rotation, 0);

        // One click, one seal: the toolbar is back and another click places nothing.
        EXPECT_FALSE(viewer.isSealMode());
        EXPECT_TRUE(isVisibleNamed(viewer, QStringLiteral("selectSealButton")));
        EXPECT_FALSE(isVisibleNamed(viewer, QStringLiteral("selectedSealLabel")));
        // A second click at the page centre after leaving seal mode must store nothing.
        clickOn(column->viewport(), pointOnPage(column, click.page, 50, 50));
        EXPECT_EQ(storedItems(file).size(), before + 1);
    }
    // Placing seals raised no message box at all.
    EXPECT_TRUE(boxes->boxes().isEmpty());
}

TEST_F(ViewerTest, choosingASealNeedsALibraryAndEscapeLeavesSealMode)
{
    auto boxes = AnsweringPresenterGuard();
    const PdfFile file = a4Document(2);
    {
        PdfViewerView viewer(file);
        viewer.show();
        clickButton(viewer, QStringLiteral("selectSealButton"));
        ASSERT_EQ(boxes->boxes().size(), 1);
        EXPECT_EQ(boxes->boxes().first().title, QStringLiteral("提示"));
        EXPECT_EQ(boxes->boxes().first().text, QStringLiteral("请先添加印章"));
    }
    addSeal(QStringLiteral("A"));
    PdfViewerView viewer(file);
    viewer.show();
    clickButton(viewer, QStringLiteral("selectSealButton"));
    pickSeal(viewer, 0);
    ASSERT_TRUE(viewer.isSealMode());
    // Escape is sent to the page column while a seal is picked.
    QTest::keyClick(columnOf(viewer), Qt::Key_Escape);
    EXPECT_FALSE(viewer.isSealMode());
    EXPECT_TRUE(viewer.isVisible()) << "Esc in seal mode leaves seal mode, not the window";

    // Closing the picker with its × chooses nothing.
    clickButton(viewer, QStringLiteral("selectSealButton"));
    QWidget *picker = viewer.findChild<QWidget *>(QStringLiteral("sealSelectionView"));
    ASSERT_NE(picker, nullptr);
    clickButton(*picker, QStringLiteral("sealSelectionClose"));
    EXPECT_FALSE(viewer.isSealMode());
}

TEST_F(ViewerTest, dragStopsAtThePageEdgesAndIsStoredOnRelease)
{
    const Seal seal = addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(1);
    const SealedItem item = placeItem(file, seal, 1, 50, 50, 1000);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    QWidget *viewport = column->viewport();

    const QPointF centre = revealOnPage(column, 1, 50, 50);
    // Dragging 1000 pixels left pushes past the left edge, so x clamps to 0. y moves by 15 pixels,
    // which is 15 / view height × 100 percent.
    dragOn(viewport, centre, centre + QPointF(-1000, 15));
    // Positions reach the store in the background, soon after the release.
    ASSERT_TRUE(waitUntil([&] { return storedItem(file, item.id)->xPercentage == 0; }));
    std::optional<SealedItem> stored = storedItem(file, item.id);
    EXPECT_NEAR(stored->yPercentage, 50 + 15 / column->mapping(1).viewSize().height() * 100, 1e-6);

    const QPointF left = pointOnPage(column, 1, 0, stored->yPercentage);
    // A diagonal drag of 2000 pixels clamps both x and y to 100. No polling is needed, because
    // close() waits for pending writes.
    dragOn(viewport, left, left + QPointF(2000, 2000));
    // Closing the window waits for the positions still on their way.
    viewer.close();
    stored = storedItem(file, item.id);
    EXPECT_EQ(stored->xPercentage, 100);
    EXPECT_EQ(stored->yPercentage, 100);
}

TEST_F(ViewerTest, draggingOneStripMovesItsWholeRunAndNoOtherRun)
{
    const Seal seal = addSeal(QStringLiteral("骑缝"));
    const PdfFile file = a4Document(3);
    // Run A covers pages 1 to 3 at y 50. Run B covers pages 2 to 3 at y 15, so page 2 carries
    // strips of both runs.
    const QList<SealedItem> runA = placeRun(file, seal, 1, 3, 50, 1000);
    const QList<SealedItem> runB = placeRun(file, seal, 2, 3, 15, 2000);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);

    // Grab page 2's strip of run A just inside the right edge and pull it down.
    const QPointF strip = revealOnPage(column, 2, 97, 50);
    dragOn(column->viewport(), strip, strip + QPointF(-120, 60));
    // Expected y is 50 + 60 / view height × 100. The −120-pixel horizontal part has no effect,
    // because strips keep x at 100.
    const double moved = 50 + 60 / column->mapping(2).viewSize().height() * 100;
    ASSERT_TRUE(waitUntil([&] {
        // Waits until every item of run A has left y 50 on all its pages.
        return std::all_of(runA.begin(), runA.end(),
                           [&](const SealedItem &item) { return storedItem(file, item.id)->yPercentage != 50; });
    }));
    for (const SealedItem &item : runA) {
        const std::optional<SealedItem> stored = storedItem(file, item.id);
        ASSERT_TRUE(stored);
        EXPECT_NEAR(stored->yPercentage, moved, 1e-6) << "page " << *item.pageNumber;
        EXPECT_EQ(stored->xPercentage, 100) << "strips stay on the right edge";
    }
    // Run B must keep y 15 on each of its pages.
    for (const SealedItem &item : runB)
        EXPECT_EQ(storedItem(file, item.id)->yPercentage, 15);
}

TEST_F(ViewerTest, pressPicksTheNewestOfOverlappingSeals)
{
    const Seal seal = addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(1);
    placeItem(file, seal, 1, 40, 40, 1000);
    const SealedItem newest = placeItem(file, seal, 1, 45, 42, 2000);
    // The press lands on the centre of the 1500 item, but all three overlap there. Selection must
    // go to the item made with 2000, which the test calls newest.
    placeItem(file, seal, 1, 42, 41, 1500);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    clickOn(column->viewport(), revealOnPage(column, 1, 42, 41));
    EXPECT_EQ(selectedItem(viewer), newest.id);
    // A press on the paper deselects.
    clickOn(column->viewport(), pointOnPage(column, 1, 90, 45));
    EXPECT_EQ(selectedItem(viewer), 0);
}

TEST_F(ViewerTest, deletingOneCardOfARunRemovesThatRunOnlyAfterTheQuestion)
{
    auto boxes = AnsweringPresenterGuard();
    const Seal seal = addSeal(QStringLiteral("骑缝"));
    const PdfFile file = a4Document(3);
    // Run A is made with 3000, run B with 2000 and the single seal with 1000. This gives the
    // newest-first card order described below.
    const QList<SealedItem> runA = placeRun(file, seal, 1, 3, 50, 3000);
    const QList<SealedItem> runB = placeRun(file, seal, 2, 3, 20, 2000);
    const SealedItem single = placeItem(file, seal, 1, 30, 30, 1000);
    PdfViewerView viewer(file);
    viewer.show();
    auto *cards = viewer.findChild<SealedItemCardsView *>(QStringLiteral("sealedItemsList"));
    ASSERT_TRUE(waitUntil([cards] { return cards->isVisible(); }));
    // Six cards: three for run A, two for run B and one for the single seal.
    ASSERT_EQ(cards->model()->rowCount(), 6);

    struct Case {
        int row;
        int answer;
        QString question;
        int remaining;
    };
    // Newest first: rows 0-2 are run A, 3-4 run B, 5 the single seal.
    const QList<Case> cases = {
        {5, 0, QStringLiteral("确定要删除这个印章吗？"), 6},  // "取消" keeps it
        {1, 1, QStringLiteral("确定要删除整个骑缝章吗？"), 3}, // "删除": run A on every page
    };
    for (const Case &c : cases) {
        boxes->clear();
        // The answer is a button index: 0 is 取消 and 1 is 删除.
        boxes->answer = c.answer;
        // Clicks the delete button drawn on the card in the case's row.
        clickOn(cards->viewport(), cards->deleteButtonRect(c.row).center());
        ASSERT_EQ(boxes->boxes().size(), 1);
        EXPECT_EQ(boxes->boxes().first().title, QStringLiteral("确认删除"));
        EXPECT_EQ(boxes->boxes().first().text, c.question);
        EXPECT_EQ(boxes->boxes().first().buttons, QStringList({QStringLiteral("取消"), QStringLiteral("删除")}));
        // Cancelling keeps all 6. Deleting one card of run A removes all three of its items,
        // leaving 3.
        EXPECT_EQ(storedItems(file).size(), c.remaining);
        EXPECT_EQ(cards->model()->rowCount(), c.remaining);
    }
    QList<int64_t> left;
    for (const SealedItem &item : storedItems(file))
        left.append(item.id);
    // What remains is run B's two items and then the single seal, in stored order.
    EXPECT_EQ(left, QList<int64_t>({runB[0].id, runB[1].id, single.id}));
}

TEST_F(ViewerTest, goToPageAcceptsAPlusSignAndRejectsBlanksAndPagesOutOfRange)
{
    auto boxes = AnsweringPresenterGuard();
    const PdfFile file = a4Document(3);
    PdfViewerView viewer(file);
    viewer.show();
    auto *indicator = viewer.findChild<QLabel *>(QStringLiteral("pageIndicator"));
    EXPECT_EQ(indicator->text(), QStringLiteral("第 1 / 3 页"));

    struct Case {
        QString text;
        int page; // 0: rejected
    };
    // "+2" is accepted as page 2. A leading space, 4 beyond the last page, 0, an empty field and
    // "-1" are rejected. "3" and "1" are accepted.
    const QList<Case> cases = {{QStringLiteral("+2"), 2}, {QStringLiteral(" 2"), 0}, {QStringLiteral("4"), 0},
                               {QStringLiteral("0"), 0},  {QString(), 0},            {QStringLiteral("3"), 3},
                               {QStringLiteral("-1"), 0}, {QStringLiteral("1"), 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        boxes->clear();
        clickButton(viewer, QStringLiteral("navigationButton"));
        QWidget *dialog = viewer.findChild<QWidget *>(QStringLiteral("navigationDialog"));
        ASSERT_NE(dialog, nullptr);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("navigationPageEdit"));
        edit->setText(c.text);
        clickButton(*dialog, QStringLiteral("navigationOkButton"));
        // A rejected entry raises the 错误 box and keeps the dialog open with the text untouched.
        // The dialog is then cancelled, and the test waits until it is gone so the next round
        // finds a fresh one.
        if (c.page == 0) {
            ASSERT_EQ(boxes->boxes().size(), 1);
            EXPECT_EQ(boxes->boxes().first().title, QStringLiteral("错误"));
            EXPECT_EQ(boxes->boxes().first().text, QStringLiteral("请输入有效的页码（1-3）"));
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(edit->text(), c.text);
            clickButton(*dialog, QStringLiteral("navigationCancelButton"));
            ASSERT_TRUE(waitUntil([&] { return !viewer.findChild<QWidget *>(QStringLiteral("navigationDialog")); }));
            continue;
        }
        EXPECT_TRUE(boxes->boxes().isEmpty());
        PageColumnView *column = columnOf(viewer);
        // Either condition is enough: the chosen page's top reaches the viewport top, or it
        // becomes the current page.
        ASSERT_TRUE(waitUntil([&] { return column->pageRect(c.page).top() == 0 || column->currentPage() == c.page; }));
        ASSERT_TRUE(waitUntil([&] { return indicator->text() == QStringLiteral("第 %1 / 3 页").arg(c.page); }));
    }
}

TEST_F(ViewerTest, continuousSealFollowsTheSealsPageRangeMinimumPagesAndTopMargin)
{
    auto boxes = AnsweringPresenterGuard();
    const PdfFile file = a4Document(10);
    struct Case {
        QString range;
        QString margin;
        int minPages;
        QString box;
        QList<int> pages;
        double y;
    };
    // A range of 1-10000 is cut to the 10 pages there are. A margin of "30" stores y 30, "中间"
    // stores 50, and "150%" clamps to 100. A minimum of 20 pages refuses this 10-page document and
    // stores nothing.
    const QList<Case> cases = {
        {QStringLiteral("1-10000"), QStringLiteral("50%"), 0, QStringLiteral("骑缝章已添加到第1页至第10页"),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 50},
        {QStringLiteral("3-5"), QStringLiteral("30"), 0, QStringLiteral("骑缝章已添加到第3页至第5页"), {3, 4, 5}, 30},
        {QStringLiteral("3-5"), QStringLiteral("中间"), 0, QStringLiteral("骑缝章已添加到第3页至第5页"), {3, 4, 5}, 50},
        {QStringLiteral("3-5"), QStringLiteral("150%"), 0, QStringLiteral("骑缝章已添加到第3页至第5页"), {3, 4, 5}, 100},
        {QStringLiteral("1-10000"), QStringLiteral("50%"), 20, QStringLiteral("PDF页数不足，需要至少20页才能添加骑缝章"),
         {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range.toStdString() + " " + c.margin.toStdString());
        // Each round starts from an empty store with a fresh 10-page document and one seal. The
        // file made before the loop is left unused.
        clearStore();
        const PdfFile doc = a4Document(10);
        addSeal(QStringLiteral("骑缝"), [&](Seal &s) {
            s.continuousPageRange = c.range;
            s.continuousTopMargin = c.margin;
            s.continuousMinPages = c.minPages;
        });
        boxes->clear();
        PdfViewerView viewer(doc);
        viewer.show();
        clickButton(viewer, QStringLiteral("continuousSealButton"));
        // The continuous picker has its own object name, which is passed to pickSeal.
        pickSeal(viewer, 0, QStringLiteral("continuousSealSelectionView"));
        ASSERT_EQ(boxes->boxes().size(), 1);
        EXPECT_EQ(boxes->boxes().first().text, c.box);
        QList<SealedItem> items = storedItems(doc);
        std::sort(items.begin(), items.end(), [](auto &a, auto &b) { return a.pageNumber < b.pageNumber; });
        QList<int> pages;
        for (const SealedItem &item : items) {
            pages.append(int(*item.pageNumber));
            EXPECT_TRUE(item.isContinuous);
            // Every strip sits on the right edge, at x 100. Its startPage and endPage are the
            // first and last pages of the run.
            EXPECT_EQ(item.xPercentage, 100);
            EXPECT_EQ(item.yPercentage, c.y);
            EXPECT_EQ(item.startPage, c.pages.first());
            EXPECT_EQ(item.endPage, c.pages.last());
        }
        EXPECT_EQ(pages, c.pages);
        auto *cards = viewer.findChild<SealedItemCardsView *>(QStringLiteral("sealedItemsList"));
        EXPECT_EQ(cards->model()->rowCount(), c.pages.size());
        if (!c.pages.isEmpty()) {
            // The first card shows the run as "start-end", for example "3-5".
            EXPECT_EQ(cards->model()->index(0, 0).data().toString(),
                      QStringLiteral("%1-%2").arg(c.pages.first()).arg(c.pages.last()));
        }
    }
    (void)file;

    // A document of one page takes no cross-page seal.
    boxes->clear();
    // A one-page document raises the refusal box straight away, without a picker.
    PdfViewerView single(document({FixturePage()}, QStringLiteral("single.pdf")));
    single.show();
    clickButton(single, QStringLiteral("continuousSealButton"));
    ASSERT_EQ(boxes->boxes().size(), 1);
    EXPECT_EQ(boxes->boxes().first().text, QStringLiteral("PDF页数不足，无法添加骑缝章"));
}

TEST_F(ViewerTest, keysNudgeDeleteAndMoveThroughPages)
{
    auto boxes = AnsweringPresenterGuard();
    const Seal seal = addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(4);
    const SealedItem item = placeItem(file, seal, 1, 50, 30, 1000);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    clickOn(column->viewport(), revealOnPage(column, 1, 50, 30));
    ASSERT_EQ(selectedItem(viewer), item.id);

    // One point per key press on the 595 x 842 page, stored at once.
    QTest::keyClick(column, Qt::Key_Right);
    QTest::keyClick(column, Qt::Key_Right);
    QTest::keyClick(column, Qt::Key_Up);
    const double x = 50 + 2 * pointPercent(595), y = 30 - pointPercent(842);
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<SealedItem> stored = storedItem(file, item.id);
        return std::abs(stored->xPercentage - x) < 1e-9 && std::abs(stored->yPercentage - y) < 1e-9;
    }));

    // Delete always asks first. Answer 0 keeps the item, and answer 1 then deletes it.
    boxes->answer = 0;
    QTest::keyClick(column, Qt::Key_Delete);
    ASSERT_EQ(boxes->boxes().size(), 1);
    EXPECT_EQ(boxes->boxes().first().text, QStringLiteral("确定要删除这个印章吗？"));
    EXPECT_TRUE(storedItem(file, item.id));
    boxes->answer = 1;
    QTest::keyClick(column, Qt::Key_Delete);
    EXPECT_FALSE(storedItem(file, item.id));

    // From the top, PageDown moves to page 2, End to page 4, PageUp to page 3, and Home back to
    // page 1 with the scroll bar at 0.
    column->verticalScrollBar()->setValue(0);
    QTest::keyClick(column, Qt::Key_PageDown);
    EXPECT_EQ(column->currentPage(), 2);
    QTest::keyClick(column, Qt::Key_End);
    EXPECT_EQ(column->currentPage(), 4);
    QTest::keyClick(column, Qt::Key_PageUp);
    EXPECT_EQ(column->currentPage(), 3);
    QTest::keyClick(column, Qt::Key_Home);
    EXPECT_EQ(column->currentPage(), 1);
    EXPECT_EQ(column->verticalScrollBar()->value(), 0);
}

TEST_F(ViewerTest, aCardScrollsToItsPageWhileAPressOnThePageDoesNot)
{
    const Seal seal = addSeal(QStringLiteral("A"));
    const PdfFile file = a4Document(6);
    // Made with 2000, the page-5 item is the newest, so it is card 0.
    const SealedItem onFive = placeItem(file, seal, 5, 50, 30, 2000);
    const SealedItem onOne = placeItem(file, seal, 1, 50, 20, 1000);
    PdfViewerView viewer(file);
    viewer.show();
    PageColumnView *column = columnOf(viewer);
    auto *cards = viewer.findChild<SealedItemCardsView *>(QStringLiteral("sealedItemsList"));
    ASSERT_TRUE(waitUntil([cards] { return cards->isVisible(); }));

    // Clicking the first card selects the page-5 item and scrolls to page 5. The item is at y 30,
    // in the upper half, so page 5's top comes to the top.
    clickOn(cards->viewport(), cards->visualRect(cards->model()->index(0, 0)).center());
    EXPECT_EQ(selectedItem(viewer), onFive.id);
    // The item lies in the upper half of its page: the page's top comes to the top.
    ASSERT_TRUE(waitUntil([&] { return column->currentPage() == 5 && column->pageRect(5).top() == 0; }));

    column->verticalScrollBar()->setValue(0);
    // A press on the page itself selects the item there, but the scroll position must stay the
    // same 400 ms later.
    const int before = column->verticalScrollBar()->value();
    clickOn(column->viewport(), pointOnPage(column, 1, 50, 20));
    EXPECT_EQ(selectedItem(viewer), onOne.id);
    QTest::qWait(400);
    EXPECT_EQ(column->verticalScrollBar()->value(), before);
}

TEST_F(ViewerTest, aLongCrossPageRunIsStoredAndRemovedOnAWorkerThread)
{
    auto boxes = AnsweringPresenterGuard();
    addSeal(QStringLiteral("骑缝"));
    const PdfFile file = a4Document(60);
    PdfViewerView viewer(file);
    viewer.show();
    auto *cards = viewer.findChild<SealedItemCardsView *>(QStringLiteral("sealedItemsList"));

    clickButton(viewer, QStringLiteral("continuousSealButton"));
    pickSeal(viewer, 0, QStringLiteral("continuousSealSelectionView"));
    // Waits up to 60 seconds for the confirmation box before checking that all 60 strips and cards
    // exist.
    ASSERT_TRUE(waitUntil([&] { return !boxes->boxes().isEmpty(); }, 60000));
    EXPECT_EQ(boxes->boxes().first().text, QStringLiteral("骑缝章已添加到第1页至第60页"));
    EXPECT_EQ(cards->model()->rowCount(), 60);
    EXPECT_EQ(storedItems(file).size(), 60);

    boxes->answer = 1;
    // Deleting card 0 with the answer 删除 (1) removes the whole 60-page run. The test waits for the
    // cards to empty.
    clickOn(cards->viewport(), cards->deleteButtonRect(0).center());
    ASSERT_TRUE(waitUntil([&] { return cards->model()->rowCount() == 0; }, 60000));
    EXPECT_TRUE(storedItems(file).isEmpty());
}
