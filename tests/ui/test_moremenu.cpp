// The "更多" menu: its entries in order, the dialogs they open, and what
// the site commands do while no site is configured.
#include "platform/settings.h"
#include "support/mainwindowfixture.h"
#include "ui/main/makersite.h"

#include <QMenu>
#include <QTextBrowser>
#include <QToolButton>

namespace {

class MoreMenu : public MainWindowTest {
protected:
    // Finds an action anywhere under the main view by its object name.
    QAction *entry(const char *name) { return child<QAction>(&view(), QString::fromLatin1(name)); }
};

TEST_F(MoreMenu, entriesInOrderEachOpeningItsDialog)
{
    auto *menu = child<QToolButton>(&view(), "moreButton")->menu();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *action : menu->actions()) {
        texts << action->text();
        // Each menu entry must carry an icon; the entry's text is printed on failure.
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    // The order of the texts is part of the check, not just the set.
    EXPECT_EQ(texts, QStringList({"入门使用方法", "数字证书", "水印密码", "手写签名", "官方网站", "软件升级"}));

    // Pairs each action's object name with the object name of the dialog it must open.
    const QList<std::pair<const char *, const char *>> dialogs = {{"certificatesAction", "certificateManagerView"},
                                                                  {"watermarkAction", "watermarkPasswordView"},
                                                                  {"signatureAction", "signatureView"}};
    for (const auto &[action, dialogName] : dialogs) {
        entry(action)->trigger();
        auto *dialog = visibleTopLevel<QDialog>(QString::fromLatin1(dialogName));
        ASSERT_TRUE(dialog) << dialogName;
        // Each dialog must be window-modal, and Escape must close it before the next entry is
        // tried.
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !visibleTopLevel<QDialog>(QString::fromLatin1(dialogName)); })) << dialogName;
    }
}

TEST_F(MoreMenu, withoutASiteTheShippedHelpIsShownAndNothingIsSent)
{
    // Removing the site setting leaves no site configured for this test.
    Settings::remove(MakerSite::kSettingKey);
    entry("helpAction")->trigger();
    auto *help = visibleTopLevel<QDialog>(QStringLiteral("helpPage"));
    ASSERT_TRUE(help);
    const QString text = child<QTextBrowser>(help, "helpText")->toPlainText();
    // The shipped help must mention each of these topics.
    for (const char *topic : {"添加印章", "骑缝章", "批量盖章", "水印和密码", "数字证书"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
    // Saves a picture of the help page for people to look at. The save result is not checked.
    help->grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/screens/help-page.png"));
    help->reject();

    entry("websiteAction")->trigger();
    entry("updateAction")->trigger();
    // With no site, the website and update entries each raise one box, two in all, and both carry
    // the not-configured message.
    ASSERT_EQ(m_boxes->boxes().size(), 2);
    for (const MessageBoxRequest &box : m_boxes->boxes())
        EXPECT_EQ(box.text, MakerSite::notConfiguredMessage());
}

} // namespace
