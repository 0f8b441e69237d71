/*
 * Checks three things about the radio group. When its selection matches none of its keys, no ring
 * is filled. A mouse click or a Space key press selects one option. selectionChanged fires only on
 * a real change. Each test reads the selection three ways: the group's selection(), the buttons'
 * checked state through checkedKeys, and the painted dot through dotShown.
 */
#include "ui/widgets/radiobuttongroup.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

const QList<RadioButtonGroup::Option> kOptions = {
    {0, QStringLiteral("无水印")}, {1, QStringLiteral("文字水印")}, {2, QStringLiteral("图片水印")}};

// Collects the keys of checked buttons in option order, so one selected option gives a one-element
// list; it relies on every option key having a button.
QList<int> checkedKeys(const RadioButtonGroup &group)
{
    QList<int> keys;
    for (const auto &option : group.options()) {
        if (group.button(option.first)->isChecked())
            keys.append(option.first);
    }
    return keys;
}

// Whether the centre of the option's ring is painted in the accent colour (the dot).
bool dotShown(RadioButtonGroup &group, int key)
{
    QAbstractButton *button = group.button(key);
    const QImage image = button->grab().toImage();
    const QColor accent = button->palette().color(QPalette::Active, QPalette::Highlight);
    // Samples the pixel at x 11 on the button's middle row and compares only its RGB with the
    // active Highlight colour, so alpha is ignored.
    const QColor centre = image.pixelColor(11, image.height() / 2);
    return centre.rgb() == accent.rgb();
}

TEST(RadioButtonGroup, selectionMatchingNoKeyShowsEveryRingEmptyAndAClickFillsExactlyOne)
{
    RadioButtonGroup group(kOptions);
    // Key 7 is not among the keys 0, 1 and 2, so no button may end up checked.
    group.setSelection(7);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    EXPECT_TRUE(checkedKeys(group).isEmpty());
    EXPECT_FALSE(dotShown(group, 0));

    QSignalSpy changed(&group, &RadioButtonGroup::selectionChanged);
    // Finds the button by its object name option_<key>, so the click reaches the real child widget
    // rather than going through the key lookup.
    auto *option = group.findChild<QAbstractButton *>(QStringLiteral("option_1"));
    ASSERT_NE(option, nullptr);
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(group.selection(), 1);
    EXPECT_EQ(checkedKeys(group), QList<int>{1});
    EXPECT_TRUE(dotShown(group, 1));
    EXPECT_FALSE(dotShown(group, 2));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);

    // Pressing the chosen option again keeps it chosen and says nothing.
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(checkedKeys(group), QList<int>{1});
    EXPECT_EQ(changed.count(), 1);
}

TEST(RadioButtonGroup, keyboardSpaceOnAFocusedOptionSelectsItAndProgrammaticChangesShow)
{
    RadioButtonGroup group(kOptions);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    QAbstractButton *last = group.button(2);
    last->setFocus();
    // Space on the focused button acts as a click, so the selection follows the keyboard as well
    // as the mouse.
    QTest::keyClick(last, Qt::Key_Space);
    EXPECT_EQ(group.selection(), 2);

    group.setSelection(0);
    EXPECT_EQ(checkedKeys(group), QList<int>{0});
    EXPECT_TRUE(dotShown(group, 0));
}

} // namespace
