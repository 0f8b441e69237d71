/*
 * Checks CertificateListModel under Qt's model tester. Rows follow the list given to
 * setCertificates, with roles for the name, the path as tooltip, the id and the default flag.
 * Lookups go by id and by row. The password is shown in no role.
 */
#include "models/certificatelistmodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// The path is built from the id, so 3 gives "/certs/3.pfx". The password "secret" is what the test
// checks never appears.
Certificate certificate(int64_t id, const QString &name, bool isDefault = false)
{
    Certificate c;
    c.id = id;
    c.name = name;
    c.path = QStringLiteral("/certs/%1.pfx").arg(id);
    c.password = QStringLiteral("secret");
    c.isDefault = isDefault;
    return c;
}

TEST(CertificateListModel, rowsFollowTheGivenListThroughResetsAndPassTheModelTester)
{
    CertificateListModel model;
    // Fatal mode aborts on any breach of the model contract during both resets.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setCertificates({certificate(3, QStringLiteral("公司证书"), true), certificate(9, QStringLiteral("张三"))});
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex first = model.index(0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("公司证书"));
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), QStringLiteral("/certs/3.pfx"));
    EXPECT_EQ(first.data(CertificateListModel::IdRole).toLongLong(), 3);
    EXPECT_TRUE(first.data(CertificateListModel::IsDefaultRole).toBool());
    EXPECT_FALSE(model.index(1).data(CertificateListModel::IsDefaultRole).toBool());
    EXPECT_EQ(model.rowOf(9), 1);
    // An id not in the list gives -1.
    EXPECT_EQ(model.rowOf(4), -1);
    EXPECT_EQ(model.certificateAt(1)->name, QStringLiteral("张三"));
    // Rows 2 and -1 are out of range and give an empty optional.
    EXPECT_FALSE(model.certificateAt(2).has_value());
    EXPECT_FALSE(model.certificateAt(-1).has_value());
    // The password is never shown by the list.
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::EditRole)})
        EXPECT_NE(first.data(role).toString(), QStringLiteral("secret"));

    model.setCertificates({});
    EXPECT_EQ(model.rowCount(), 0);
    // One reset per setCertificates call, the empty list included.
    EXPECT_EQ(resets.count(), 2);
}

} // namespace
