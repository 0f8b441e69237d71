// The main window's seal tab: rows and badges as drawn, choosing, editing
// and deleting the chosen seal, the shared seal list.
#include "models/seallistmodel.h"
#include "support/mainwindowfixture.h"
#include "support/pdftools.h"
#include "ui/main/appprovider.h"
#include "ui/dialogs/addsealview.h"
#include "ui/main/sealrowdelegate.h"

#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

namespace {

// Fixture on the main-window base. It adds a lookup for the seal list, a quick way to store a
// named seal, a context-menu driver and a helper that counts colours in grabbed images.
class SealTab : public MainWindowTest {
protected:
    QListView *sealList() { return child<QListView>(&view(), QStringLiteral("sealList")); }

    // Stores a seal with only a name and path set and returns the stored copy, so callers get the
    // id the store assigned.
    Seal sealNamed(const QString &name, const QString &path)
    {
        Seal seal;
        seal.name = name;
        seal.path = path;
        return storeSeal(seal);
    }

    // Opens the row's context menu and triggers one of its entries.
    void contextMenuEntry(int row, const QString &action)
    {
        // Emits the context-menu signal at the row's centre instead of simulating a right click,
        // then finds the menu and its entry by object name.
        const QRect rect = sealList()->visualRect(view().sealModel()->index(row));
        emit sealList()->customContextMenuRequested(rect.center());
        auto *menu = view().findChild<QMenu *>(QStringLiteral("sealContextMenu"));
        ASSERT_TRUE(menu);
        auto *entry = menu->findChild<QAction *>(action);
        ASSERT_TRUE(entry);
        // The menu is closed first and the entry is then triggered directly, as choosing it would
        // do.
        menu->close();
        entry->trigger();
    }

    // Counts pixels of `rect` (viewport coordinates) close to `colour`.
    int pixelsLike(const QImage &image, const QRect &rect, QColor colour)
    {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts when every channel differs by less than 30; for example, (20,
                // 130, 240) against (0, 122, 255) differs by 20, 8 and 15, so it counts.
                if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
                    std::abs(c.blue() - colour.blue()) < 30)
                    ++n;
            }
        return n;
    }
};

TEST_F(SealTab, rowsShowThumbnailOrStarAndTheBadgesInOrder)
{
    Certificate cert;
    cert.name = QStringLiteral("证书甲");
    cert.path = QStringLiteral("/nowhere.pfx");
    const int64_t certId = store().addCertificate(cert);

    Seal both;
    both.name = QStringLiteral("双标");
    both.path = makeSealPng(m_dir.filePath("seal.png"));
    both.batchSeal = true;
    both.continuousBatchSeal = true;
    // An id 40 past the stored certificate matches none, so this row must show the
    // unknown-certificate line.
    both.certificateId = certId + 40; // a certificate that was deleted
    storeSeal(both);
    // The path names a file that is never created, so this row has no thumbnail to draw.
    sealNamed(QStringLiteral("无图"), m_dir.filePath("missing.png"));

    view().setSelectedTab(1);
    window().resize(900, 600);
    QApplication::processEvents();
    ASSERT_EQ(view().sealModel()->rowCount(), 2);
    // The tab button shows the seal count after its title, 2 here.
    EXPECT_EQ(child<QPushButton>(&view(), "sealsTab")->text(), QStringLiteral("印章库  2"));

    // Converted to RGB32 so pixel reads give opaque colours whatever format the grab had.
    const QImage shot = sealList()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Row order is not fixed by the test, so the row of the seal named 双标 is found by id; with two
    // rows, the other row is 1 - bothRow.
    const int bothRow = view().sealModel()->rowOfId(view().sealModel()->seals()[0].name == "双标"
                                                        ? view().sealModel()->seals()[0].id
                                                        : view().sealModel()->seals()[1].id);
    const QRect first = sealList()->visualRect(view().sealModel()->index(bothRow));
    const QRect second = sealList()->visualRect(view().sealModel()->index(1 - bothRow));

    // Thumbnail area: the red seal; the row without an image: the blue star.
    const QRect thumb(first.left() + 14, first.center().y() - 25, 50, 50);
    // Counts reddish pixels in a 50 by 50 square 14 pixels in from the row's left and centred on
    // its middle; more than 300 means a thumbnail was drawn.
    int red = 0;
    for (int y = thumb.top(); y <= thumb.bottom(); ++y)
        for (int x = thumb.left(); x <= thumb.right(); ++x)
            red += isReddish(shot.pixel(x, y));
    EXPECT_GT(red, 300);
    const QRect star(second.left() + 14, second.center().y() - 25, 50, 50);
    // The imageless row instead needs more than 100 pixels near blue (0, 122, 255) in the same
    // square.
    EXPECT_GT(pixelsLike(shot, star, QColor(0, 122, 255)), 100);

    // Badges at the right: blue "批量章" left of orange "批量骑缝章"; none on the other row.
    const QRect rightHalf(first.center().x(), first.top(), first.width() / 2, first.height());
    int blueX = -1, orangeX = -1;
    for (int x = rightHalf.left(); x <= rightHalf.right(); ++x) {
        if (blueX < 0 && pixelsLike(shot, QRect(x, first.center().y() - 8, 1, 1), QColor(0, 122, 255)))
            blueX = x;
        if (orangeX < 0 && pixelsLike(shot, QRect(x, first.center().y() - 8, 1, 1), QColor(255, 149, 0)))
            orangeX = x;
    }
    EXPECT_GT(blueX, 0);
    EXPECT_GT(orangeX, blueX);
    const QRect otherRight(second.center().x(), second.top(), second.width() / 2, second.height());
    // Not a single orange pixel may appear in the second row's right half, because that seal has
    // no batch flags.
    EXPECT_EQ(pixelsLike(shot, otherRight, QColor(255, 149, 0)), 0);

    // The certificate line of the deleted certificate is red "证书: 未知".
    const QModelIndex index = view().sealModel()->index(bothRow);
    // The model also exposes the certificate line as text through CertificateLineRole, which is
    // checked separately from the painting.
    EXPECT_EQ(index.data(SealListModel::CertificateLineRole).toString(), QStringLiteral("证书: 未知"));
    // More than 5 pixels near (220, 40, 40), in a 200-pixel-wide strip starting 78 pixels into the
    // row, show that the line is painted red.
    EXPECT_GT(pixelsLike(shot, QRect(first.left() + 78, first.top(), 200, first.height()), QColor(220, 40, 40)), 5);
}

TEST_F(SealTab, editAndDeleteNeedAChosenSeal)
{
    sealNamed(QStringLiteral("公章"), m_dir.filePath("a.png"));
    view().setSelectedTab(1);
    // Runs each command with nothing chosen; after the box list is cleared, each must raise
    // exactly one prompt with the given title and text.
    for (const auto &[command, text] : {std::pair{0, "请先选择要修改的印章"}, std::pair{1, "请先选择要删除的印章"}}) {
        m_boxes->clear();
        command == 0 ? view().editSeal() : view().deleteSelectedSeal();
        ASSERT_EQ(m_boxes->boxes().size(), 1);
        EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("提示"));
        EXPECT_EQ(m_boxes->boxes()[0].text, QString::fromUtf8(text));
    }
    // Neither command may open an editor or remove the seal.
    EXPECT_FALSE(visibleTopLevel<QDialog>(QStringLiteral("editSealView")));
    EXPECT_EQ(store().getAllSeals().size(), 1);
}

TEST_F(SealTab, chosenSealIsEditedOrDeletedAfterTheQuestion)
{
    const Seal keep = sealNamed(QStringLiteral("保留"), m_dir.filePath("a.png"));
    const Seal drop = sealNamed(QStringLiteral("合同章"), m_dir.filePath("b.png"));
    view().setSelectedTab(1);
    const int dropRow = view().sealModel()->rowOfId(drop.id);

    // Clicking the row makes it the highlighted seal, which the edit and delete commands then act
    // on.
    clickRow(sealList(), dropRow);
    ASSERT_TRUE(view().highlightedSeal());
    EXPECT_EQ(view().highlightedSeal()->id, drop.id);

    // "修改" opens the editor over the window.
    contextMenuEntry(dropRow, QStringLiteral("editSealAction"));
    auto *editor = visibleTopLevel<QDialog>(QStringLiteral("editSealView"));
    ASSERT_TRUE(editor);
    // The editor is window-modal, so it blocks only the main window.
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    editor->reject();

    // "删除", then "取消": the seal stays.
    contextMenuEntry(dropRow, QStringLiteral("deleteSealAction"));
    // Without a preset answer, the confirmation does not delete, so both seals remain after the
    // box is shown.
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("确认删除"));
    EXPECT_EQ(m_boxes->boxes()[0].text, QStringLiteral("确定要删除印章'合同章'吗？"));
    EXPECT_EQ(store().getAllSeals().size(), 2);

    // The Delete key on the chosen seal, then "删除".
    m_boxes->answerWith(QStringLiteral("删除"));
    // With the answer preset, Delete on the list removes the seal at once from the store, the
    // model and the highlight.
    QTest::keyClick(sealList(), Qt::Key_Delete);
    ASSERT_EQ(store().getAllSeals().size(), 1);
    EXPECT_EQ(store().getAllSeals()[0].id, keep.id);
    EXPECT_EQ(view().sealModel()->rowCount(), 1);
    EXPECT_FALSE(view().highlightedSeal());
    // The shared list is refreshed by the next load only.
    EXPECT_TRUE(AppProvider::shared().getSealById(drop.id));
    // Only loadData replaces the provider's list from the store, so the deleted seal is found
    // before this call and gone after it.
    view().loadData();
    EXPECT_FALSE(AppProvider::shared().getSealById(drop.id));
    EXPECT_TRUE(AppProvider::shared().getSealById(keep.id));
}

TEST_F(SealTab, chosenSealSurvivesReloadsById)
{
    Seal seal = sealNamed(QStringLiteral("旧名"), m_dir.filePath("a.png"));
    view().setSelectedTab(1);
    // Chooses row 0, then renames the seal directly in the store, without going through the view.
    view().chooseSealRow(0);
    seal.name = QStringLiteral("新名");
    store().updateSeal(seal);
    view().loadData();
    ASSERT_TRUE(view().highlightedSeal());
    // The new name shows that the highlighted seal is looked up again by id on reload rather than
    // kept as the old copy, and the current row stays 0.
    EXPECT_EQ(view().highlightedSeal()->name, QStringLiteral("新名"));
    EXPECT_EQ(sealList()->currentIndex().row(), 0);
}

TEST_F(SealTab, droppedImageStartsAddingASeal)
{
    const QString image = makeSealPng(m_dir.filePath("dropped.png"));
    view().setSelectedTab(1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(image)});
    // The drag-enter must be accepted for a drop to follow; both events are sent to the window
    // itself, not to the list.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window(), &drop);
    auto *dialog = visibleTopLevel<AddSealView>(QStringLiteral("addSealView"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->imagePath(), image);

    // Saving it stores the seal and the list shows it.
    QTest::mouseClick(child<QPushButton>(dialog, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view().sealModel()->rowCount() == 1; }));
    // The stored name is the file's base name, dropped for dropped.png, and the path is the
    // dropped file itself.
    EXPECT_EQ(view().sealModel()->sealAt(0).name, QStringLiteral("dropped"));
    EXPECT_EQ(view().sealModel()->sealAt(0).path, image);
}

// Uses a bare provider outside the window fixture, so it starts empty.
TEST(AppProvider, getSealByIdGivesTheFirstMatchOrNothing)
{
    AppProvider provider;
    EXPECT_FALSE(provider.getSealById(1));
    Seal a, b;
    a.id = b.id = 4;
    a.name = QStringLiteral("first");
    b.name = QStringLiteral("second");
    int notified = 0;
    QObject::connect(&provider, &AppProvider::sealsChanged, [&] { ++notified; });
    // Setting the same list twice notifies twice, so setSeals does not skip unchanged lists; with
    // two seals of id 4, the first in list order is the one returned.
    provider.setSeals({a, b});
    provider.setSeals({a, b});
    EXPECT_EQ(notified, 2);
    ASSERT_TRUE(provider.getSealById(4));
    EXPECT_EQ(provider.getSealById(4)->name, QStringLiteral("first"));
}

} // namespace
