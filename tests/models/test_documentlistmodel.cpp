/*
 * Tests DocumentListModel under Qt's model tester. It covers the display and detail texts, ticking
 * through setData and toggleTicked with tickedChanged signals, removal of ticked rows that keeps
 * the rest in order, and ticks that survive a reload for documents still listed.
 */
#include "models/documentlistmodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// By default 2048 bytes and 3 pages, with the path under "/docs/".
PdfFile document(int64_t id, const QString &name, int64_t size = 2048, int64_t pages = 3)
{
    PdfFile file;
    file.id = id;
    file.path = QStringLiteral("/docs/") + name;
    file.fileName = name;
    file.fileSize = size;
    file.pageCount = pages;
    return file;
}

// File names in model order, for comparing whole lists.
QStringList names(const DocumentListModel &model)
{
    QStringList result;
    for (const PdfFile &file : model.documents())
        result << file.fileName;
    return result;
}

} // namespace

TEST(DocumentListModel, rowsShowNameSizeAndPagesAndTicksFollowCheckState)
{
    DocumentListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDocuments({document(1, "a.pdf", 1023, 1), document(2, "b.pdf", 1048576, 12)});

    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("a.pdf"));
    // 1023 stays in bytes; 1048576 is 1024 × 1024 and shows as "1.0 MB".
    EXPECT_EQ(model.index(0).data(DocumentListModel::DetailRole).toString(), QStringLiteral("大小: 1023 B    页数: 1"));
    EXPECT_EQ(model.index(1).data(DocumentListModel::DetailRole).toString(), QStringLiteral("大小: 1.0 MB    页数: 12"));
    EXPECT_TRUE(model.flags(model.index(0)) & Qt::ItemIsUserCheckable);

    QSignalSpy ticked(&model, &DocumentListModel::tickedChanged);
    EXPECT_TRUE(model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.index(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Trace of the three signals: setData ticks b, this toggle ticks a, and the next unticks b.
    // That leaves only a.pdf ticked.
    model.toggleTicked(0);
    model.toggleTicked(1);
    EXPECT_EQ(model.tickedDocuments().size(), 1);
    EXPECT_EQ(model.tickedDocuments().first().fileName, QStringLiteral("a.pdf"));
    EXPECT_EQ(ticked.count(), 3);
}

TEST(DocumentListModel, removingTickedKeepsOrderOfTheRestAndClearsTicks)
{
    DocumentListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDocuments({document(1, "a.pdf"), document(2, "b.pdf"), document(3, "c.pdf")});
    model.append({document(4, "d.pdf"), document(5, "e.pdf")});
    // Rows 0, 2 and 4 are a, c and e, spanning the appended rows, so b and d remain.
    for (int row : {0, 2, 4})
        model.toggleTicked(row);

    model.removeTicked();
    EXPECT_EQ(names(model), QStringList({"b.pdf", "d.pdf"}));
    EXPECT_EQ(model.tickedCount(), 0);
    EXPECT_EQ(model.index(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(DocumentListModel, reloadingKeepsTicksOfDocumentsStillPresent)
{
    DocumentListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDocuments({document(1, "a.pdf"), document(2, "b.pdf")});
    model.toggleTicked(0);
    model.toggleTicked(1);
    // b.pdf (id 2) stays ticked and moves to row 0. a.pdf is gone, and the new c.pdf starts
    // unticked.
    model.setDocuments({document(2, "b.pdf"), document(3, "c.pdf")});
    ASSERT_EQ(model.tickedDocuments().size(), 1);
    EXPECT_EQ(model.tickedDocuments().first().id, 2);
    EXPECT_TRUE(model.isTicked(0));
    EXPECT_FALSE(model.isTicked(1));
}
