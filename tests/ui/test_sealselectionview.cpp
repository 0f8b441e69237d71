// The seal picker: what each row says, and that only a pressed row chooses.
#include "store/databasemanager.h"
#include "support/viewerfixtures.h"
#include "ui/viewer/sealselectionview.h"

#include <QLabel>
#include <QListWidget>

namespace {

// Gathers the non-empty texts of every label inside the row's item widget, in findChildren order,
// so blank labels drop out and the expected lists hold only visible lines.
QStringList rowTexts(QListWidget *list, int row)
{
    QStringList texts;
    for (QLabel *label : list->itemWidget(list->item(row))->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

TEST(SealSelectionView, rowsShowNameBadgesCertificateAndWholeNumberSize)
{
    Certificate certificate;
    certificate.name = QStringLiteral("张三的证书");
    certificate.path = QStringLiteral("/nowhere/cert.pfx");
    // The certificate goes into the shared database so the picker can show its name; the test
    // deletes it again at the end.
    const int64_t certificateId = DatabaseManager::shared().addCertificate(certificate);
    ASSERT_GT(certificateId, 0);

    Seal both;
    both.id = 1;
    both.name = QStringLiteral("两种批量");
    both.batchSeal = both.continuousBatchSeal = true;
    both.width = 124.9;
    both.height = 60.2;
    Seal known = both;
    known.id = 2;
    known.name = QStringLiteral("有证书");
    known.batchSeal = known.continuousBatchSeal = false;
    known.certificateId = certificateId;
    Seal unknown = known;
    unknown.id = 3;
    unknown.name = QStringLiteral("证书已删");
    // An id 100 past the one just added names no stored certificate, which is what produces the
    // unknown-certificate line.
    unknown.certificateId = certificateId + 100;

    int chosen = 0;
    SealSelectionView picker({both, known, unknown}, [&](const Seal &seal) { chosen = int(seal.id); });
    picker.show();
    auto *list = picker.findChild<QListWidget *>(QStringLiteral("sealSelectionList"));
    ASSERT_EQ(list->count(), 3);
    // Width 124.9 and height 60.2 show as 124x60, so the size is cut to whole numbers rather than
    // rounded.
    EXPECT_EQ(rowTexts(list, 0), QStringList({QStringLiteral("两种批量"), QStringLiteral("批量章"),
                                              QStringLiteral("批量骑缝章"), QStringLiteral("尺寸: 124x60")}));
    EXPECT_EQ(rowTexts(list, 1), QStringList({QStringLiteral("有证书"), QStringLiteral("证书: 张三的证书"),
                                              QStringLiteral("尺寸: 124x60")}));
    EXPECT_EQ(rowTexts(list, 2), QStringList({QStringLiteral("证书已删"), QStringLiteral("证书: 未知"),
                                              QStringLiteral("尺寸: 124x60")}));
    auto *unknownLine = list->itemWidget(list->item(2))->findChild<QLabel *>(QStringLiteral("sealCertificate"));
    // The unknown-certificate line is tinted; only its red channel is checked, and it must exceed
    // 150.
    EXPECT_EQ(unknownLine->palette().color(QPalette::WindowText).red() > 150, true);

    const QRect row = list->visualItemRect(list->item(1));
    // Clicking the centre of row 1 must hand the seal with id 2 to the callback and close the
    // picker.
    clickOn(list->viewport(), row.center());
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(picker.isVisible());
    DatabaseManager::shared().deleteCertificate(certificateId);
}
