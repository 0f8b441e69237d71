// The viewer window driven as a user drives it: toolbar buttons, clicks
// and drags on pages, cards, keys, found through their object names.
#include "store/databasemanager.h"
#include "support/pdftools.h"
#include "support/viewerfixtures.h"
#include "ui/viewer/pagecolumnview.h"
#include "ui/viewer/pagerenderer.h"
#include "ui/viewer/pdfviewerview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_sealPath = makeSealPng(m_dir.filePath(QStringLiteral("seal.png")));
    }
    void TearDown() override
    {
        DatabaseManager &store = DatabaseManager::shared();
        for (const Seal &seal : store.getAllSeals())
            store.deleteSeal(seal.id);
        for (const PdfFile &file : store.getAllPdfFiles())
            store.deletePdfFile(file.path);
    }

    PdfFile document(const QString &name, const QList<FixturePage> &pages)
    {
        PdfFile file;
        file.path = makeFixturePdf(m_dir.filePath(name), pages);
        file.fileName = name;
        file.pageCount = pages.size();
        file.id = DatabaseManager::shared().addPdfFile(file);
        return file;
    }
    PdfFile a4Document(int pages) { return document(QStringLiteral("doc.pdf"), QList<FixturePage>(pages)); }

    Seal addSeal(const QString &name, std::function<void(Seal &)> edit = {})
    {
        Seal seal;
        seal.name = name;
        seal.path = m_sealPath;
        if (edit)
            edit(seal);
        seal.id = DatabaseManager::shared().addSeal(seal);
        return seal;
    }

    QTemporaryDir m_dir;
    QString m_sealPath;
};

PageColumnView *columnOf(PdfViewerView &viewer)
{
    return viewer.findChild<PageColumnView *>(QStringLiteral("pageColumn"));
}

bool pagesRendered(PdfViewerView &viewer)
{
    PageColumnView *column = columnOf(viewer);
    return waitUntil([column] {
        const ViewMapping m = column->mapping(column->currentPage());
        return !column->renderer()->image(column->currentPage() - 1, m.pixelSize()).isNull();
    });
}

} // namespace

TEST_F(ViewerTest, screenshotOfADocumentWithSeals)
{
    const Seal plain = addSeal(QStringLiteral("合同专用章"));
    addSeal(QStringLiteral("批量章"), [](Seal &s) {
        s.batchSeal = true;
        s.leftMargin = 40;
        s.topMargin = 40;
        s.width = 90;
        s.height = 90;
    });
    addSeal(QStringLiteral("骑缝章"), [](Seal &s) { s.continuousBatchSeal = true; });
    const PdfFile file = a4Document(3);
    SealedItem item;
    item.pdfPath = file.path;
    item.sealId = plain.id;
    item.pageNumber = 1;
    item.xPercentage = 60;
    item.yPercentage = 35;
    item.rotation = 20;
    DatabaseManager::shared().addSealedItem(item);

    PdfViewerView viewer(file);
    viewer.show();
    ASSERT_TRUE(pagesRendered(viewer));
    QApplication::processEvents();
    const QImage grab = viewer.grab().toImage();
    EXPECT_TRUE(grab.save(screenshotPath(QStringLiteral("viewer.png"))));
}
