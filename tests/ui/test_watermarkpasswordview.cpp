/*
 * Widget tests for WatermarkPasswordView that find its parts by object name and check both what it
 * shows and what it writes to Settings. SetUp removes the six watermark and password keys so each
 * test starts from absent values. storedValues reads the keys back in kKeys order, so whole
 * snapshots can be compared. The tests cover the defaults for absent keys, loading stored choices,
 * editing then 保存 (which writes every key with its type and emits completed once), and leaving by
 * close button or Escape, which must leave all six values as they were.
 */
#include "ui/dialogs/watermarkpasswordview.h"

#include "platform/settings.h"
#include "support/widgetdriving.h"
#include "ui/widgets/radiobuttongroup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// Every key the view reads or writes. The order matters because storedValues follows it, so its
// first entry is watermarkType.
const QStringList kKeys{QStringLiteral("watermarkType"),      QStringLiteral("watermarkText"),
                        QStringLiteral("watermarkImagePath"), QStringLiteral("watermarkFrequency"),
                        QStringLiteral("enablePassword"),     QStringLiteral("password")};

class WatermarkPasswordViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing every key here is what lets the first test expect the defaults for absent
        // values.
        for (const QString &key : kKeys)
            Settings::remove(key);
    }

    static RadioButtonGroup *group(QWidget &view, const char *name)
    {
        return child<RadioButtonGroup>(&view, QString::fromLatin1(name));
    }
    // Clicks the group's button for option `key`, so the choice goes through the same click
    // handling a user triggers.
    static void pressOption(QWidget &view, const char *groupName, int key)
    {
        QTest::mouseClick(group(view, groupName)->button(key), Qt::LeftButton);
    }
    static QVariantList storedValues()
    {
        QVariantList values;
        // One entry per key in kKeys order, absent keys included, so comparing two snapshots
        // checks all six keys at once.
        for (const QString &key : kKeys)
            values.append(Settings::value(key));
        return values;
    }
};

TEST_F(WatermarkPasswordViewTest, absentKeysShowNoWatermarkEveryPageAndNoPassword)
{
    WatermarkPasswordView view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Absent keys must give option 0 in both groups, with its radio button checked, and the
    // password switch off. With type 0, neither the text edit nor the image button is visible.
    EXPECT_EQ(group(view, "watermarkTypeGroup")->selection(), 0);
    EXPECT_TRUE(group(view, "watermarkTypeGroup")->button(0)->isChecked());
    EXPECT_EQ(group(view, "watermarkFrequencyGroup")->selection(), 0);
    EXPECT_FALSE(child<QCheckBox>(&view, QStringLiteral("enablePasswordCheck"))->isChecked());
    EXPECT_FALSE(child<QLineEdit>(&view, QStringLiteral("passwordEdit"))->isVisible());
    EXPECT_FALSE(child<QLineEdit>(&view, QStringLiteral("watermarkTextEdit"))->isVisible());
    EXPECT_FALSE(child<QPushButton>(&view, QStringLiteral("chooseWatermarkImageButton"))->isVisible());
}

TEST_F(WatermarkPasswordViewTest, storedChoicesAreShownAndSaveWritesTheEditedOnesWithTheirTypes)
{
    // Stored type 2, frequency 1 and an enabled password must show up in the view before anything
    // is edited. The assertions below check that.
    Settings::setValue(QStringLiteral("watermarkType"), 2);
    Settings::setValue(QStringLiteral("watermarkText"), QStringLiteral("机密"));
    Settings::setValue(QStringLiteral("watermarkImagePath"), QStringLiteral("/pictures/wm.png"));
    Settings::setValue(QStringLiteral("watermarkFrequency"), 1);
    Settings::setValue(QStringLiteral("enablePassword"), true);
    Settings::setValue(QStringLiteral("password"), QStringLiteral("abc 123"));

    WatermarkPasswordView view;
    QSignalSpy completed(&view, &SheetDialog::completed);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(group(view, "watermarkTypeGroup")->button(2)->isChecked());
    EXPECT_TRUE(child<QPushButton>(&view, QStringLiteral("chooseWatermarkImageButton"))->isVisible());
    // The label shows only the file name of the stored path, after the 已选择 prefix.
    EXPECT_EQ(child<QLabel>(&view, QStringLiteral("chosenImageLabel"))->text(), QStringLiteral("已选择: wm.png"));
    EXPECT_TRUE(group(view, "watermarkFrequencyGroup")->button(1)->isChecked());
    auto *password = child<QLineEdit>(&view, QStringLiteral("passwordEdit"));
    EXPECT_TRUE(password->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), QStringLiteral("abc 123"));

    // A cancelled chooser keeps the image; a picked one replaces it.
    ScriptedFileChooser chooser(QStringList{});
    auto *choose = child<QPushButton>(&view, QStringLiteral("chooseWatermarkImageButton"));
    QTest::mouseClick(choose, Qt::LeftButton);
    // The label is unchanged after the cancelled pick.
    EXPECT_EQ(child<QLabel>(&view, QStringLiteral("chosenImageLabel"))->text(), QStringLiteral("已选择: wm.png"));
    // The next click picks a path containing a space. Its effect is checked only after saving,
    // through watermarkImagePath.
    chooser.answer({QStringLiteral("/pictures/logo 2.png")});
    QTest::mouseClick(choose, Qt::LeftButton);

    // Switching to type 1 shows the text edit and hides the image button. The image path picked
    // above is still saved below.
    pressOption(view, "watermarkTypeGroup", 1);
    auto *text = child<QLineEdit>(&view, QStringLiteral("watermarkTextEdit"));
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(choose->isVisible());
    typeOver(text, QStringLiteral("内部资料"));
    pressOption(view, "watermarkFrequencyGroup", 2);
    // The password was stored as enabled, so this click turns it off and hides the password edit.
    clickCheckBox(child<QCheckBox>(&view, QStringLiteral("enablePasswordCheck")));
    EXPECT_FALSE(password->isVisible());
    // The first snapshot entry is watermarkType, still the stored 2 although option 1 is now
    // pressed.
    EXPECT_EQ(storedValues().first(), QVariant(2)) << "nothing is written before 保存";

    QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("saveButton")), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(Settings::intValue(QStringLiteral("watermarkType")), 1);
    EXPECT_EQ(Settings::stringValue(QStringLiteral("watermarkText")), QStringLiteral("内部资料"));
    EXPECT_EQ(Settings::stringValue(QStringLiteral("watermarkImagePath")), QStringLiteral("/pictures/logo 2.png"));
    EXPECT_EQ(Settings::intValue(QStringLiteral("watermarkFrequency")), 2);
    // The default of true would make this check fail if the key were absent, so it proves that
    // false was written.
    EXPECT_FALSE(Settings::boolValue(QStringLiteral("enablePassword"), true));
    EXPECT_EQ(Settings::stringValue(QStringLiteral("password")), QStringLiteral("abc 123"))
        << "switching the password off keeps what was typed";
}

TEST_F(WatermarkPasswordViewTest, closeButtonAndEscapeWriteNothing)
{
    Settings::setValue(QStringLiteral("watermarkType"), 1);
    const QVariantList before = storedValues();
    // Each pass builds a fresh view, changes type, frequency and the password switch, then leaves
    // by the close button (first pass) or Escape (second). Both passes compare against the one
    // snapshot taken before the loop.
    for (bool useEscape : {false, true}) {
        WatermarkPasswordView view;
        QSignalSpy completed(&view, &SheetDialog::completed);
        view.show();
        pressOption(view, "watermarkTypeGroup", 2);
        pressOption(view, "watermarkFrequencyGroup", 1);
        clickCheckBox(child<QCheckBox>(&view, QStringLiteral("enablePasswordCheck")));
        if (useEscape)
            QTest::keyClick(&view, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("closeButton")), Qt::LeftButton);
        EXPECT_FALSE(view.isVisible());
        // Neither exit emits completed, unlike 保存.
        EXPECT_EQ(completed.count(), 0);
        EXPECT_EQ(storedValues(), before);
    }
}

} // namespace
