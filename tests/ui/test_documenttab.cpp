// The main window's document tab: import, tick, delete, generate.
#include "models/documentlistmodel.h"
#include "models/formatfilesize.h"
#include "ui/main/toast.h"
#include "support/mainwindowfixture.h"
#include "support/privatetemporaryfolder.h"
#include "support/stampingfixtures.h"
#include "ui/main/documentrowdelegate.h"
#include "ui/widgets/busyoverlay.h"
#include "ui/widgets/filechooser.h"
#include "ui/widgets/generationcontroller.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Finds widgets by object name under view(), ticks rows through the delegate's tick circle, and
// seeds the store with documents that already carry a placed seal.
class DocumentTab : public MainWindowTest {
protected:
    QListView *documentList() { return child<QListView>(&view(), QStringLiteral("documentList")); }
    QPushButton *button(const char *name) { return child<QPushButton>(&view(), QString::fromLatin1(name)); }

    // Clicks the centre of the circle that DocumentRowDelegate::tickRect cuts out of the row's
    // visual rect. A click there changes the tick; a click elsewhere on the row opens the viewer
    // instead.
    void tick(int row)
    {
        const QRect rect = documentList()->visualRect(view().documentModel()->index(row));
        clickInView(documentList(), DocumentRowDelegate::tickRect(rect).center());
    }

    // Names come in model order, so tests use this both to check row order and to find a named
    // document's row.
    QStringList rowNames()
    {
        QStringList names;
        for (const PdfFile &file : view().documentModel()->documents())
            names << file.fileName;
        return names;
    }

    // A document with its own name in the store, one seal placed on page 1.
    PdfFile documentWithPlacedSeal(const QString &name, int pages, int64_t sealId)
    {
        const PdfFile file = storeDocument(makeA4Pdf(m_dir.filePath(name), pages), pages);
        SealedItem item = placed(sealId, 1, 50, 50);
        // The item is keyed to the stored path, which is what getSealedItems(path) looks up when
        // deletion is checked.
        item.pdfPath = file.path;
        store().addSealedItem(item);
        return file;
    }
};

// Three chosen paths: a 3-page PDF, a folder named .pdf and a text file named .pdf. Only the
// folder is dropped; the text file still gets a row, stored with page count 0.
TEST_F(DocumentTab, importsChosenFilesSkippingUnreadableOnesAndCountingPages)
{
    const QString good = makeA4Pdf(m_dir.filePath("合同.pdf"), 3);
    const QString notPdf = m_dir.filePath("notes.pdf");
    {
        QFile f(notPdf);
        f.open(QIODevice::WriteOnly);
        f.write("just some text, not a PDF\n");
    }
    const QString unreadable = m_dir.filePath("folder.pdf");
    // A folder with a .pdf name cannot be read as a file, so it is the entry the import skips.
    QDir().mkpath(unreadable);

    FileChooserRequest asked;
    // The handler stands in for the real dialog and keeps the request, so multi-select and the
    // *.pdf filter can be checked.
    FileChooser::setHandler([&](const FileChooserRequest &request) {
        asked = request;
        return QStringList{good, unreadable, notPdf};
    });
    QTest::mouseClick(button("addButton"), Qt::LeftButton);
    // Reset so no later click gets this scripted answer.
    FileChooser::setHandler({});
    EXPECT_TRUE(asked.multiple);
    EXPECT_TRUE(asked.filter.contains("*.pdf"));

    EXPECT_EQ(rowNames(), QStringList({"合同.pdf", "notes.pdf"}));
    const QList<PdfFile> stored = store().getAllPdfFiles();
    ASSERT_EQ(stored.size(), 2);
    for (const PdfFile &file : stored)
        EXPECT_EQ(file.pageCount, file.fileName == "合同.pdf" ? 3 : 0) << file.fileName.toStdString();
    // Rows carry the store's ids, so each can be ticked on its own.
    tick(0);
    EXPECT_EQ(view().documentModel()->tickedCount(), 1);
    // The tab button counts the rows: two imported, shown after two spaces.
    EXPECT_EQ(child<QPushButton>(&view(), "documentsTab")->text(), QStringLiteral("PDF文件  2"));
    // The detail line joins formatFileSize of the file's size on disk with the stored page count.
    EXPECT_EQ(view().documentModel()->index(0).data(DocumentListModel::DetailRole).toString(),
              QStringLiteral("大小: %1    页数: 3").arg(formatFileSize(QFileInfo(good).size())));
}

TEST_F(DocumentTab, theCircleTicksTheRowAndTheRestOfTheRowOpensTheViewer)
{
    storeDocument(makeA4Pdf(m_dir.filePath("open-me.pdf"), 2), 2);
    window();
    // Three clicks on the circle turn the tick on, off and on again, and none of them opens the
    // viewer.
    tick(0);
    tick(0);
    tick(0);
    EXPECT_TRUE(view().documentModel()->isTicked(0));
    EXPECT_FALSE(visibleTopLevel<QDialog>(QStringLiteral("pdfViewerView")));

    // A click away from the circle opens a window-modal viewer parented to the main window.
    clickRow(documentList(), 0);
    auto *viewer = visibleTopLevel<QDialog>(QStringLiteral("pdfViewerView"));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->windowModality(), Qt::WindowModal);
    EXPECT_EQ(viewer->parentWidget(), &window());
}

TEST_F(DocumentTab, deletingTickedDocumentsAsksAndRemovesThemWithTheirPlacedSeals)
{
    const PdfFile a = documentWithPlacedSeal("a.pdf", 1, 5);
    const PdfFile b = documentWithPlacedSeal("b.pdf", 1, 5);
    const PdfFile c = documentWithPlacedSeal("c.pdf", 1, 5);
    const PdfFile d = documentWithPlacedSeal("d.pdf", 1, 5);
    window();
    const QStringList shown = rowNames();
    ASSERT_EQ(shown.size(), 4);
    // Rows are looked up by name rather than assumed to follow insertion order.
    for (const QString &name : {QStringLiteral("a.pdf"), QStringLiteral("c.pdf"), QStringLiteral("d.pdf")})
        tick(int(shown.indexOf(name)));

    // "取消" keeps everything.
    QTest::mouseClick(button("deleteButton"), Qt::LeftButton);
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("确认删除"));
    // The question names the ticked count, 3.
    EXPECT_EQ(m_boxes->boxes()[0].text, QStringLiteral("确定要删除选中的3个PDF文件吗？"));
    EXPECT_EQ(m_boxes->boxes()[0].buttons, QStringList({"取消", "删除"}));
    EXPECT_EQ(store().getAllPdfFiles().size(), 4);

    // The Delete key asks the same question; "删除" removes them.
    m_boxes->answerWith(QStringLiteral("删除"));
    QTest::keyClick(child<QListView>(&view(), "documentList"), Qt::Key_Delete);
    // Exactly one more box: the Delete key asked once.
    EXPECT_EQ(m_boxes->boxes().size(), 2);
    EXPECT_EQ(rowNames(), QStringList({"b.pdf"}));
    EXPECT_EQ(view().documentModel()->tickedCount(), 0);
    ASSERT_EQ(store().getAllPdfFiles().size(), 1);
    // Removing a document also removes the sealed items stored for its path, while the untouched
    // b.pdf keeps its one item.
    for (const PdfFile &gone : {a, c, d})
        EXPECT_TRUE(store().getSealedItems(gone.path).isEmpty()) << gone.fileName.toStdString();
    EXPECT_EQ(store().getSealedItems(b.path).size(), 1);

    // With nothing ticked, nothing is asked.
    QTest::mouseClick(button("deleteButton"), Qt::LeftButton);
    // The box count stays at 2.
    EXPECT_EQ(m_boxes->boxes().size(), 2);
}

TEST_F(DocumentTab, generatingWithNothingTickedOnlySaysSo)
{
    storeDocument(makeA4Pdf(m_dir.filePath("x.pdf"), 1), 1);
    window();
    QTest::mouseClick(button("generateButton"), Qt::LeftButton);
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes->boxes()[0].text, QStringLiteral("请先选择要生成盖章文件的PDF文件"));
    // Nothing ticked means no overlay and no run started.
    EXPECT_FALSE(child<BusyOverlay>(&view(), "busyOverlay")->isVisible());
    EXPECT_FALSE(view().isGenerating());
}

TEST_F(DocumentTab, generatingOneTickedDocumentStampsItsPlacedSealOnAWorker)
{
    Seal seal;
    seal.name = QStringLiteral("公章");
    seal.path = makeSealPng(m_dir.filePath("seal.png"));
    seal = storeSeal(seal);
    const PdfFile file = documentWithPlacedSeal("single-one.pdf", 2, seal.id);
    window();
    tick(0);

    auto *overlay = child<BusyOverlay>(&view(), "busyOverlay");
    auto *bar = child<QProgressBar>(overlay, "busyProgress");
    // Each Pages phase records the bar's value and maximum; the last pair (2, 2) means it ended on
    // the second of the document's two pages.
    QList<std::pair<int, int>> pageBar;
    QObject::connect(view().generationController(), &GenerationController::progressChanged, overlay,
                     [&](RunPhase phase) {
                         if (phase == RunPhase::Pages)
                             pageBar.append({bar->value(), bar->maximum()});
                     });
    QSignalSpy finished(view().generationController(), &GenerationController::finished);
    QTest::mouseClick(button("generateButton"), Qt::LeftButton);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->message(), QStringLiteral("正在生成盖章文件..."));
    // The window stays responsive: the run is on its own thread.
    EXPECT_TRUE(view().isGenerating());
    // The run is on a worker thread, so the test waits up to 120 s for finished.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(overlay->isVisible());
    // The bar counted the document's pages.
    ASSERT_FALSE(pageBar.isEmpty());
    EXPECT_EQ(pageBar.last(), std::make_pair(2, 2));

    const QString output = outputFolder() + "/single-one.pdf";
    ASSERT_TRUE(QFileInfo::exists(output));
    EXPECT_TRUE(qpdfCheck(output));
    const QImage page = renderPage(output, 1);
    // A 60×60 square around the middle of page 1 must hold the seal's red; page 2, checked over
    // the whole 595×842 area, must have none.
    EXPECT_TRUE(anyReddish(page, QRectF(page.width() / 2 - 30, page.height() / 2 - 30, 60, 60)));
    EXPECT_FALSE(anyReddish(renderPage(output, 2), QRectF(0, 0, 595, 842)));
    ASSERT_TRUE(view().generationController()->documentResult());
    EXPECT_EQ(view().generationController()->documentResult()->outcome, RunOutcome::Succeeded);
    // The result box was shown (answered by the recorder) and the ticks stay.
    EXPECT_FALSE(m_boxes->boxes().isEmpty());
    // The tick survives the run.
    EXPECT_EQ(view().documentModel()->tickedCount(), 1);
}

TEST_F(DocumentTab, generatingTwoDocumentsCountsThemInTheOverlay)
{
    Seal seal;
    seal.name = QStringLiteral("批量");
    seal.path = makeSealPng(m_dir.filePath("seal.png"));
    seal.batchSeal = true;
    seal.leftMargin = 100;
    seal.topMargin = 100;
    storeSeal(seal);
    storeDocument(makeA4Pdf(m_dir.filePath("batch-a.pdf"), 2), 2);
    storeDocument(makeA4Pdf(m_dir.filePath("batch-b.pdf"), 1), 1);
    window();
    tick(0);
    tick(1);

    auto *overlay = child<BusyOverlay>(&view(), "busyOverlay");
    auto *bar = child<QProgressBar>(overlay, "busyProgress");
    QStringList messages;
    QList<int> barValues;
    // Each Documents phase records the overlay message and bar value, so the 1/2 and 2/2 steps can
    // be checked after the run.
    QObject::connect(view().generationController(), &GenerationController::progressChanged, overlay, [&](RunPhase phase) {
        if (phase == RunPhase::Documents) {
            messages << overlay->message();
            barValues << bar->value();
        }
    });
    QSignalSpy finished(view().generationController(), &GenerationController::finished);
    QTest::mouseClick(button("generateButton"), Qt::LeftButton);
    // Right after the click the overlay starts at 0/2, and the bar's maximum equals the ticked
    // document count.
    EXPECT_EQ(overlay->message(), QStringLiteral("正在生成 0/2 个盖章文件..."));
    EXPECT_EQ(bar->maximum(), 2);
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(messages.contains(QStringLiteral("正在生成 1/2 个盖章文件...")));
    EXPECT_EQ(messages.last(), QStringLiteral("正在生成 2/2 个盖章文件..."));
    EXPECT_EQ(barValues.last(), 2);

    for (const char *name : {"batch-a.pdf", "batch-b.pdf"}) {
        const QString output = outputFolder() + "/" + name;
        ASSERT_TRUE(QFileInfo::exists(output)) << name;
        const QImage page = renderPage(output, 1);
        // 100 pt from the left and top edges (display space has y upwards).
        EXPECT_TRUE(anyReddish(page, QRectF(100, page.height() - 224, 124, 124))) << name;
        // The upper right of the page stays free of red.
        EXPECT_FALSE(anyReddish(page, QRectF(300, 0, 295, 400))) << name;
    }
}

// Three 40-page documents keep the run busy long enough for the cancel click to land mid-run.
TEST_F(DocumentTab, cancellingARunLeavesNoOutputAndNoTemporaryFiles)
{
    // Made before the run so its entries can be listed after cancelling.
    PrivateTemporaryFolder temporary;
    Seal seal;
    seal.name = QStringLiteral("批量");
    seal.path = makeSealPng(m_dir.filePath("seal.png"));
    seal.batchSeal = true;
    storeSeal(seal);
    for (const char *name : {"cancel-a.pdf", "cancel-b.pdf", "cancel-c.pdf"})
        storeDocument(makeA4Pdf(m_dir.filePath(name), 40), 40);
    window();
    for (int row = 0; row < 3; ++row)
        tick(row);

    QSignalSpy finished(view().generationController(), &GenerationController::finished);
    QTest::mouseClick(button("generateButton"), Qt::LeftButton);
    auto *cancel = child<QPushButton>(&view(), "busyCancel");
    ASSERT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // One click disables the cancel button while the run winds down.
    EXPECT_FALSE(cancel->isEnabled());
    ASSERT_TRUE(finished.wait(120000));

    EXPECT_TRUE(view().generationController()->lastRunCancelled());
    // No output file starting with "cancel-" may be left behind.
    EXPECT_TRUE(filesStartingWith(outputFolder(), "cancel-").isEmpty());
    EXPECT_TRUE(temporary.entries().isEmpty()) << temporary.entries().join(", ").toStdString();
    EXPECT_TRUE(view().toast()->isShowing());
}

TEST_F(DocumentTab, droppedPdfFilesAreImportedAndOneNamedOnTheCommandLineOpens)
{
    const QString a = makeA4Pdf(m_dir.filePath("dropped-a.pdf"), 1);
    const QString b = makeA4Pdf(m_dir.filePath("dropped-b.pdf"), 2);
    // Tab 1 is selected first so that the drop's switch back to tab 0 can be seen.
    view().setSelectedTab(1);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window(), &enter);
    // The drag must be accepted on enter, or the drop would not be delivered.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window(), &drop);
    EXPECT_EQ(rowNames(), QStringList({"dropped-a.pdf", "dropped-b.pdf"}));
    EXPECT_EQ(view().selectedTab(), 0);

    // One file named on the command line opens its viewer; a file already
    // in the list keeps its one row (and its placed seals).
    window().openFiles({b});
    // b.pdf is already listed, so the count stays at 2.
    EXPECT_EQ(rowNames().size(), 2);
    // The viewer opens later from the event loop, hence waitUntil.
    EXPECT_TRUE(waitUntil([] { return visibleTopLevel<QDialog>(QStringLiteral("pdfViewerView")) != nullptr; }));
    if (QDialog *viewer = visibleTopLevel<QDialog>(QStringLiteral("pdfViewerView")))
        viewer->close();
    const QString c = makeA4Pdf(m_dir.filePath("named-c.pdf"), 1);
    window().openFiles({c});
    // A file not yet listed adds a third row.
    EXPECT_EQ(rowNames().size(), 3);
    EXPECT_TRUE(waitUntil([] { return visibleTopLevel<QDialog>(QStringLiteral("pdfViewerView")) != nullptr; }));
}

} // namespace
