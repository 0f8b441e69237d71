/*
 * Feeds SealListModel seals and certificates through setSeals and reads each row back through its
 * custom roles. A QAbstractItemModelTester in fatal mode watches the model and aborts the test on
 * any model-contract violation. One test covers display text, badges and thumbnails; the other
 * covers removal by id when ids repeat.
 */
#include "models/seallistmodel.h"
#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

namespace {

// Builds a seal with only id, name and image path set; every other field keeps its Seal default.
Seal seal(int64_t id, const QString &name, const QString &path)
{
    Seal s;
    s.id = id;
    s.name = name;
    s.path = path;
    return s;
}

Certificate certificate(int64_t id, const QString &name)
{
    Certificate c;
    c.id = id;
    c.name = name;
    return c;
}

} // namespace

TEST(SealListModel, rowsShowCertificateLineSizeAndBadges)
{
    QTemporaryDir dir;
    const QString image = makeSealPng(dir.filePath("seal.png"), 400);

    // Width 124.9 shows as 124 in the size line, so the model drops the fraction instead of
    // rounding.
    Seal plain = seal(1, "公章", image);
    plain.width = 124.9;
    plain.height = 80;
    // Bound to certificate 7, which is in the list passed to setSeals, and pointing at a file that
    // is never written.
    Seal bound = seal(2, "合同章", dir.filePath("missing.png"));
    bound.certificateId = 7;
    bound.batchSeal = true;
    bound.continuousBatchSeal = true;
    // Certificate 99 is not in the list, so the row is expected to show the unknown-certificate
    // text with found false.
    Seal orphan = seal(3, "旧章", image);
    orphan.certificateId = 99;
    orphan.continuousBatchSeal = true;

    SealListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSeals({plain, bound, orphan}, {certificate(7, "测试证书")});
    ASSERT_EQ(model.rowCount(), 3);

    struct Row {
        QString name, certificateLine;
        bool found, batch, continuous;
        QString size;
    };
    const QList<Row> expected = {
        {"公章", "", false, false, false, "尺寸: 124x80"},
        {"合同章", "证书: 测试证书", true, true, true, "尺寸: 124x124"},
        {"旧章", "证书: 未知", false, false, true, "尺寸: 124x124"},
    };
    for (int row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex i = model.index(row);
        EXPECT_EQ(i.data(SealListModel::NameRole).toString(), expected[row].name);
        EXPECT_EQ(i.data(SealListModel::CertificateLineRole).toString(), expected[row].certificateLine);
        EXPECT_EQ(i.data(SealListModel::CertificateFoundRole).toBool(), expected[row].found);
        EXPECT_EQ(i.data(SealListModel::BatchBadgeRole).toBool(), expected[row].batch);
        EXPECT_EQ(i.data(SealListModel::ContinuousBadgeRole).toBool(), expected[row].continuous);
        EXPECT_EQ(i.data(SealListModel::SizeLineRole).toString(), expected[row].size);
    }

    // A readable image gives a thumbnail no larger than 100 px; a missing one none.
    const QImage thumbnail = model.index(0).data(SealListModel::ThumbnailRole).value<QImage>();
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 100);
    // Samples the pixel three quarters across at mid-height and expects isReddish to accept it.
    EXPECT_TRUE(isReddish(thumbnail.pixel(thumbnail.width() * 3 / 4, thumbnail.height() / 2)));
    EXPECT_TRUE(model.index(1).data(SealListModel::ThumbnailRole).value<QImage>().isNull());
}

TEST(SealListModel, removingAnIdRemovesEveryRowWithIt)
{
    SealListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Id 1 appears on two rows, and rowOfId(2) gives 1, the row holding id 2. After removeId(1)
    // both id-1 rows are gone, leaving only "b", and rowOfId(1) gives -1.
    model.setSeals({seal(1, "a", {}), seal(2, "b", {}), seal(1, "c", {})}, {});
    EXPECT_EQ(model.rowOfId(2), 1);
    model.removeId(1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.sealAt(0).name, QStringLiteral("b"));
    EXPECT_EQ(model.rowOfId(1), -1);
}
