/*
 * Drives EditSealView against the shared DatabaseManager. Each test stores a seal whose values
 * differ from a new record's, opens the editor on it, and types or picks through widgets found by
 * object name. It then saves through the save button and rereads the record from getAllSeals. A
 * parameterised suite traces how typed number text is stored, falling back to 124 for sizes and 0
 * for margins and page counts, and how it is shown when reopened. Other tests cover the
 * certificate picker, and every tab's fields surviving a save while Escape writes nothing.
 */
#include "ui/dialogs/editsealview.h"

#include "store/databasemanager.h"
#include "support/sealprinting.h"
#include "support/widgetdriving.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <functional>

namespace {

// A stored seal with values that differ from the new-record ones.
Seal storeSeal(int64_t certificateId = 0)
{
    // The fractional width 130.7 and margin 12.5 let tests see the editor show them truncated to
    // whole numbers.
    Seal seal;
    seal.name = QStringLiteral("合同章");
    seal.path = QStringLiteral("/seals/contract.png");
    seal.addedTime = 1700000000;
    seal.width = 130.7;
    seal.height = 90;
    seal.leftMargin = 12.5;
    seal.topMargin = 30;
    seal.certificateId = certificateId;
    seal.minPages = 4;
    seal.continuousMinPages = 2;
    seal.continuousPagesPerSeal = 5;
    seal.sortOrder = 3;
    // addSeal returns the new id, which must be positive.
    seal.id = DatabaseManager::shared().addSeal(seal);
    EXPECT_GT(seal.id, 0);
    return seal;
}

// Searches every stored seal. A missing id records a test failure and returns a default Seal so
// the test can go on.
Seal reread(int64_t id)
{
    for (const Seal &seal : DatabaseManager::shared().getAllSeals()) {
        if (seal.id == id)
            return seal;
    }
    ADD_FAILURE() << "seal " << id << " not stored";
    return {};
}

int64_t storeCertificate(const QString &name)
{
    Certificate certificate;
    certificate.name = name;
    certificate.path = QStringLiteral("/certs/") + name + QStringLiteral(".pfx");
    certificate.password = QStringLiteral("pw");
    // Returns the id addCertificate gives the new record.
    return DatabaseManager::shared().addCertificate(certificate);
}

void saveThrough(EditSealView &view)
{
    QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("saveButton")), Qt::LeftButton);
}

// One typed-number case: the field's object name, the text typed, how to read the stored value
// back, and the value expected.
struct NumberCase {
    const char *field;
    const char *typed;
    std::function<double(const Seal &)> stored;
    double expected;
    const char *shownAgain; // the field's text when the editor opens on the stored seal
};

void PrintTo(const NumberCase &c, std::ostream *out)
{
    *out << c.field << " typed '" << c.typed << "'";
}

class SealEditorNumber : public ::testing::TestWithParam<NumberCase> {};

// The first editor lives in its own scope, so it is gone before the record is reread and reopened.
TEST_P(SealEditorNumber, typedTextIsStoredAsTheNumberOrItsFallbackAndShownTruncated)
{
    const NumberCase &c = GetParam();
    const Seal seal = storeSeal();
    {
        EditSealView view(seal);
        view.show();
        auto *edit = child<QLineEdit>(&view, QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        typeOver(edit, QString::fromUtf8(c.typed));
        saveThrough(view);
    }
    const Seal stored = reread(seal.id);
    EXPECT_DOUBLE_EQ(c.stored(stored), c.expected) << c.field << " typed '" << c.typed << "'";
    EditSealView again(stored);
    EXPECT_EQ(child<QLineEdit>(&again, QString::fromLatin1(c.field))->text(), QString::fromLatin1(c.shownAgain));
}

const auto width = [](const Seal &s) { return s.width; };
const auto height = [](const Seal &s) { return s.height; };
const auto left = [](const Seal &s) { return s.leftMargin; };
const auto top = [](const Seal &s) { return s.topMargin; };
// Page counts are turned into double so every case can compare with EXPECT_DOUBLE_EQ.
const auto minPages = [](const Seal &s) { return double(s.minPages); };
const auto continuousMinPages = [](const Seal &s) { return double(s.continuousMinPages); };

// "200.5" is stored as typed but shown as "200", and "-7.9" as "-7", truncated toward zero. "abc",
// "0", "-40" and empty all give the 124 size fallback, while " 61 " is trimmed to 61. "12,5",
// "nan" and "inf" give 0 for margins, and page counts accept only whole in-range numbers, so "2.5"
// and "99999999999" give 0.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, SealEditorNumber,
    ::testing::Values(NumberCase{"widthEdit", "200.5", width, 200.5, "200"},
                      NumberCase{"widthEdit", "abc", width, 124.0, "124"},
                      NumberCase{"widthEdit", "0", width, 124.0, "124"},
                      NumberCase{"widthEdit", "-40", width, 124.0, "124"},
                      NumberCase{"heightEdit", "", height, 124.0, "124"},
                      NumberCase{"heightEdit", " 61 ", height, 61.0, "61"},
                      NumberCase{"leftMarginEdit", "12.5", left, 12.5, "12"},
                      NumberCase{"leftMarginEdit", "12,5", left, 0.0, "0"},
                      NumberCase{"leftMarginEdit", "nan", left, 0.0, "0"},
                      NumberCase{"topMarginEdit", "-7.9", top, -7.9, "-7"},
                      NumberCase{"topMarginEdit", "inf", top, 0.0, "0"},
                      NumberCase{"minPagesEdit", "3", minPages, 3, "3"},
                      NumberCase{"minPagesEdit", "2.5", minPages, 0, "0"},
                      NumberCase{"minPagesEdit", "99999999999", minPages, 0, "0"},
                      NumberCase{"continuousMinPagesEdit", "页", continuousMinPages, 0, "0"},
                      NumberCase{"continuousMinPagesEdit", "10", continuousMinPages, 10, "10"}));

TEST(EditSealView, certificatePickerKeepsADeletedCertificateUntilTheUserPicksAndNoCertificateStoresZero)
{
    const int64_t kept = storeCertificate(QStringLiteral("保留证书"));
    const int64_t deleted = storeCertificate(QStringLiteral("已删证书"));
    const Seal seal = storeSeal(deleted);
    // Deleted after storing, so the seal points at a certificate id that no longer exists.
    DatabaseManager::shared().deleteCertificate(deleted);

    {
        EditSealView view(seal);
        view.show();
        auto *picker = child<QComboBox>(&view, QStringLiteral("certificateCombo"));
        // With no current entry, saving without picking keeps the deleted id, as checked below.
        EXPECT_EQ(picker->currentIndex(), -1) << "no entry matches the stored id";
        EXPECT_EQ(picker->itemText(0), QStringLiteral("不使用证书"));
        EXPECT_EQ(picker->findText(QStringLiteral("保留证书")), 1);
        EXPECT_EQ(picker->findText(QStringLiteral("已删证书")), -1);
        saveThrough(view);
    }
    EXPECT_EQ(reread(seal.id).certificateId, deleted);

    // Picking a listed certificate stores its id; picking "不使用证书" stores 0.
    for (const auto &[entry, expected] :
         {std::pair{QStringLiteral("保留证书"), kept}, std::pair{QStringLiteral("不使用证书"), int64_t(0)}}) {
        EditSealView view(reread(seal.id));
        view.show();
        ASSERT_TRUE(pickEntry(child<QComboBox>(&view, QStringLiteral("certificateCombo")), entry));
        saveThrough(view);
        EXPECT_EQ(reread(seal.id).certificateId, expected) << entry.toStdString();
    }
}

TEST(EditSealView, everyTabWritesItsFieldsBackAndKeepsIdentityWhileCancelWritesNothing)
{
    const Seal seal = storeSeal();
    EditSealView view(seal);
    QSignalSpy completed(&view, &SheetDialog::completed);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.size(), QSize(800, 600));
    auto *tabs = child<QTabWidget>(&view, QStringLiteral("tabs"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("基本设置"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("批量章设置"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("骑缝章设置"));

    // The scripted chooser answers the choose-image click with this path; the label shows only the
    // file name.
    ScriptedFileChooser chooser({QStringLiteral("/seals/new image.png")});
    QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("chooseImageButton")), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&view, QStringLiteral("chosenImageLabel"))->text(), QStringLiteral("已选择: new image.png"));
    typeOver(child<QLineEdit>(&view, QStringLiteral("nameEdit")), QStringLiteral("财务章"));
    clickCheckBox(child<QCheckBox>(&view, QStringLiteral("randomRotationCheck")));

    tabs->setCurrentIndex(1);
    clickCheckBox(child<QCheckBox>(&view, QStringLiteral("batchSealCheck")));
    typeOver(child<QLineEdit>(&view, QStringLiteral("pageRangeEdit")), QStringLiteral("1,3-5"));
    ASSERT_TRUE(pickEntry(child<QComboBox>(&view, QStringLiteral("printModeCombo")), kDoubleSided));
    clickCheckBox(child<QCheckBox>(&view, QStringLiteral("randomPositionCheck")));

    tabs->setCurrentIndex(2);
    clickCheckBox(child<QCheckBox>(&view, QStringLiteral("continuousBatchSealCheck")));
    typeOver(child<QLineEdit>(&view, QStringLiteral("continuousTopMarginEdit")), QStringLiteral("30%"));
    typeOver(child<QLineEdit>(&view, QStringLiteral("continuousPageRangeEdit")), QStringLiteral("2-9"));
    ASSERT_TRUE(pickEntry(child<QComboBox>(&view, QStringLiteral("continuousPrintModeCombo")), kDoubleSided));
    auto *pagesPerSeal = child<QComboBox>(&view, QStringLiteral("pagesPerSealCombo"));
    // 36 entries, with the stored 5 preselected.
    EXPECT_EQ(pagesPerSeal->count(), 36);
    EXPECT_EQ(pagesPerSeal->currentText(), QStringLiteral("5"));
    ASSERT_TRUE(pickEntry(pagesPerSeal, QStringLiteral("12")));
    typeOver(child<QLineEdit>(&view, QStringLiteral("firstPageExtraWidthEdit")), QStringLiteral("8"));

    // Cancel first: nothing written.
    EditSealView cancelled(seal);
    cancelled.show();
    typeOver(child<QLineEdit>(&cancelled, QStringLiteral("nameEdit")), QStringLiteral("不要保存"));
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(reread(seal.id), seal);

    saveThrough(view);
    EXPECT_FALSE(view.isVisible());
    // completed is emitted once, on save.
    EXPECT_EQ(completed.count(), 1);
    // Fields left untouched keep their stored values, including id and addedTime, except width and
    // left margin, which are saved as shown.
    Seal expected = seal;
    expected.name = QStringLiteral("财务章");
    expected.path = QStringLiteral("/seals/new image.png");
    expected.width = 130; // shown truncated, saved as shown
    expected.leftMargin = 12;
    expected.randomRotation = true;
    expected.batchSeal = true;
    expected.pageRange = QStringLiteral("1,3-5");
    expected.printMode = kDoubleSided;
    expected.randomPosition = true;
    expected.continuousBatchSeal = true;
    expected.continuousTopMargin = QStringLiteral("30%");
    expected.continuousPageRange = QStringLiteral("2-9");
    expected.continuousPrintMode = kDoubleSided;
    expected.continuousPagesPerSeal = 12;
    expected.continuousFirstPageExtraWidth = QStringLiteral("8");
    EXPECT_EQ(reread(seal.id), expected);
}

} // namespace
