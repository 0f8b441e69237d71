/*
 * Drives the certificate manager dialog end to end against the shared database. It adds, edits and
 * deletes through the list's row buttons and the Delete key, and creates a certificate that is
 * then opened with the openssl command. Every test starts with all stored certificates deleted and
 * a recording presenter that captures message boxes and gives the answer a test sets. Validation
 * prompts and delete questions are therefore checked by their text and order. Sheets opened by the
 * manager are found as its visible children, and the list is read through its model and clicked
 * where the item delegate places its buttons.
 */
#include "ui/dialogs/certificatemanagerview.h"

#include "models/certificatelistmodel.h"
#include "store/databasemanager.h"
#include "support/recordingpresenter.h"
#include "support/widgetdriving.h"
#include "ui/dialogs/addcertificateview.h"
#include "ui/dialogs/certificateitemdelegate.h"
#include "ui/dialogs/createcertificateview.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

namespace {

using Button = CertificateItemDelegate::Button;

class CertificateManagerTest : public ::testing::Test {
protected:
    // Deleting every stored certificate first makes each test open on the empty page.
    void SetUp() override
    {
        for (const Certificate &certificate : DatabaseManager::shared().getAllCertificates())
            DatabaseManager::shared().deleteCertificate(certificate.id);
    }

    // The manager, shown.
    std::unique_ptr<CertificateManagerView> openManager()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        auto manager = std::make_unique<CertificateManagerView>();
        manager->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(manager.get()));
        return manager;
    }

    static QString shownPage(CertificateManagerView &manager)
    {
        // Object name of the page currently shown by the stacked body, such as emptyPage or
        // certificateList.
        return child<QStackedWidget>(&manager, QStringLiteral("body"))->currentWidget()->objectName();
    }

    static QStringList shownNames(CertificateManagerView &manager)
    {
        QStringList names;
        // Names are read from the model's display data in column 0, one per row, in list order.
        const QAbstractItemModel *model = child<QListView>(&manager, QStringLiteral("certificateList"))->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    static void clickRowButton(CertificateManagerView &manager, int row, Button button)
    {
        auto *list = child<QListView>(&manager, QStringLiteral("certificateList"));
        // The delegate computes its Edit and Delete button rects from the item rect, so the click
        // lands on the painted button.
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          CertificateItemDelegate::buttonRect(item, button).center());
    }

    template <class Sheet>
    static Sheet *openSheet(const CertificateManagerView &manager)
    {
        // Only a visible sheet counts, so a sheet hidden after saving reads as null even if the
        // object still exists.
        for (Sheet *sheet : manager.findChildren<Sheet *>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    static void trigger(const CertificateManagerView &manager, const QString &actionName)
    {
        // The action is looked up by object name among the manager's children and triggered
        // directly, as a menu choice would be.
        manager.findChild<QAction *>(actionName)->trigger();
    }

    // Held for the fixture's life; tests read its recorded boxes and set its answers.
    RecordingPresenterGuard presenter = installRecordingPresenter();
};

TEST_F(CertificateManagerTest, addEditAndDeleteThroughTheListWithTheQuestionsAnswered)
{
    auto manager = openManager();
    QSignalSpy completed(manager.get(), &SheetDialog::completed);
    EXPECT_EQ(shownPage(*manager), QStringLiteral("emptyPage"));

    // Add: each missing value is asked for in turn.
    trigger(*manager, QStringLiteral("addCertificateAction"));
    auto *add = openSheet<AddCertificateView>(*manager);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->windowTitle(), QStringLiteral("添加证书"));
    auto *save = child<QPushButton>(add, QStringLiteral("saveButton"));
    // This first save has nothing filled, and each later save has one more field set, so the three
    // prompts come in the order name, file, password, and the fourth save succeeds.
    QTest::mouseClick(save, Qt::LeftButton);
    typeText(child<QLineEdit>(add, QStringLiteral("nameEdit")), QStringLiteral("公司证书"));
    QTest::mouseClick(save, Qt::LeftButton);
    // The chooser returns this path as given, and the test expects it stored as is.
    ScriptedFileChooser chooser({QStringLiteral("/certs/company.pfx")});
    QTest::mouseClick(child<QPushButton>(add, QStringLiteral("chooseFileButton")), Qt::LeftButton);
    EXPECT_TRUE(chooser.requests().first().filter.contains(QStringLiteral("*.pfx")));
    QTest::mouseClick(save, Qt::LeftButton);
    auto *password = child<QLineEdit>(add, QStringLiteral("passwordEdit"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The password contains a space to show that it is stored verbatim.
    QTest::keyClicks(password, QStringLiteral("p w"));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QTest::mouseClick(save, Qt::LeftButton);

    QStringList asked;
    for (const MessageBoxRequest &box : presenter->boxes())
        asked.append(box.title + QLatin1Char('/') + box.text);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("提示/请输入证书名称"), QStringLiteral("提示/请选择证书文件"),
                                  QStringLiteral("提示/请输入证书密码")}));
    EXPECT_EQ(openSheet<AddCertificateView>(*manager), nullptr);
    ASSERT_EQ(shownNames(*manager), QStringList{QStringLiteral("公司证书")});
    EXPECT_EQ(shownPage(*manager), QStringLiteral("certificateList"));
    const Certificate added = DatabaseManager::shared().getAllCertificates().first();
    EXPECT_EQ(added.path, QStringLiteral("/certs/company.pfx"));
    EXPECT_EQ(added.password, QStringLiteral("p w"));
    EXPECT_FALSE(added.isDefault);
    EXPECT_GE(added.addedTime, before);

    // Edit from the row's pencil: the fields start from the record; identity is kept.
    clickRowButton(*manager, 0, Button::Edit);
    auto *edit = openSheet<AddCertificateView>(*manager);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("编辑证书"));
    EXPECT_EQ(child<QLineEdit>(edit, QStringLiteral("pathEdit"))->text(), added.path);
    typeOver(child<QLineEdit>(edit, QStringLiteral("nameEdit")), QStringLiteral("财务证书"));
    QTest::mouseClick(child<QPushButton>(edit, QStringLiteral("saveButton")), Qt::LeftButton);
    EXPECT_EQ(shownNames(*manager), QStringList{QStringLiteral("财务证书")});
    // Only the name changes; id, path, password, the default flag and the added time must equal
    // the first record's.
    Certificate expected = added;
    expected.name = QStringLiteral("财务证书");
    EXPECT_EQ(DatabaseManager::shared().getAllCertificates(), QList<Certificate>{expected});

    // Delete from the row's trash: "取消" keeps it, "删除" removes it.
    presenter->answerWith(QStringLiteral("取消"));
    clickRowButton(*manager, 0, Button::Delete);
    // The question is the last recorded box; its buttons are compared in the order listed.
    const MessageBoxRequest question = presenter->boxes().last();
    EXPECT_EQ(question.title, QStringLiteral("删除证书"));
    EXPECT_EQ(question.text, QStringLiteral("确定要删除证书 \"财务证书\" 吗？"));
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("删除")}));
    EXPECT_EQ(shownNames(*manager), QStringList{QStringLiteral("财务证书")});
    presenter->answerWith(QStringLiteral("删除"));
    clickRowButton(*manager, 0, Button::Delete);
    EXPECT_TRUE(shownNames(*manager).isEmpty());
    EXPECT_TRUE(DatabaseManager::shared().getAllCertificates().isEmpty());
    EXPECT_EQ(shownPage(*manager), QStringLiteral("emptyPage"));

    EXPECT_EQ(completed.count(), 0) << "the main window re-reads once, when the manager closes";
    // Escape closes the manager, which emits completed once, after all the changes above.
    QTest::keyClick(manager.get(), Qt::Key_Escape);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(completed.count(), 1);
}

TEST_F(CertificateManagerTest, deleteKeyAsksForTheCurrentRowAndClosingWithoutChangesCompletesNothing)
{
    Certificate certificate;
    certificate.name = QStringLiteral("留下");
    certificate.path = QStringLiteral("/certs/keep.pfx");
    certificate.password = QStringLiteral("x");
    // Inserted directly through the database, where a result above zero is taken as success.
    ASSERT_GT(DatabaseManager::shared().addCertificate(certificate), 0);
    auto manager = openManager();
    QSignalSpy completed(manager.get(), &SheetDialog::completed);
    auto *list = child<QListView>(manager.get(), QStringLiteral("certificateList"));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Delete); // answered "取消"
    ASSERT_EQ(presenter->boxes().size(), 1);
    EXPECT_EQ(presenter->boxes().first().text, QStringLiteral("确定要删除证书 \"留下\" 吗？"));
    EXPECT_EQ(shownNames(*manager), QStringList{QStringLiteral("留下")});

    // Nothing changed in this session, so closing with the close button emits no completed signal,
    // unlike the first test.
    QTest::mouseClick(child<QToolButton>(manager.get(), QStringLiteral("closeButton")), Qt::LeftButton);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(completed.count(), 0);
}

TEST_F(CertificateManagerTest, createdCertificateIsMadeWithOpensslStoredAndListed)
{
    auto manager = openManager();
    trigger(*manager, QStringLiteral("createCertificateAction"));
    auto *create = openSheet<CreateCertificateView>(*manager);
    ASSERT_NE(create, nullptr);
    auto *confirm = child<QPushButton>(create, QStringLiteral("confirmButton"));
    // Confirming with empty fields prompts for the common name, then for the password, before
    // generating.
    QTest::mouseClick(confirm, Qt::LeftButton);
    typeText(child<QLineEdit>(create, QStringLiteral("commonNameEdit")), QStringLiteral("测试 公司"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(create, QStringLiteral("passwordEdit")), QStringLiteral("s3cret pw"));
    QTest::mouseClick(confirm, Qt::LeftButton);

    QStringList shown;
    for (const MessageBoxRequest &box : presenter->boxes())
        shown.append(box.text);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("请输入通用名称"), QStringLiteral("请输入证书密码"),
                                  QStringLiteral("证书生成成功")}));
    EXPECT_EQ(openSheet<CreateCertificateView>(*manager), nullptr);
    ASSERT_EQ(shownNames(*manager), QStringList{QStringLiteral("测试 公司")});

    const Certificate made = DatabaseManager::shared().getAllCertificates().first();
    EXPECT_EQ(made.password, QStringLiteral("s3cret pw"));
    // Generated files go under a folder in the home Documents directory with a cert_ prefix; the
    // rest of the name is not checked.
    EXPECT_TRUE(made.path.startsWith(QDir::homePath() + QStringLiteral("/Documents/Tessaro数字证书/cert_")));
    EXPECT_GT(QFileInfo(made.path).size(), 0);
    // The file opens with the stored password, and not with another.
    for (const auto &[password, opens] : {std::pair{made.password, true}, std::pair{QStringLiteral("wrong"), false}}) {
        QProcess openssl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password reaches openssl through the PW environment variable, read by -passin
        // env:PW, rather than through the command line.
        environment.insert(QStringLiteral("PW"), password);
        openssl.setProcessEnvironment(environment);
        // pkcs12 with -noout only parses the file, so the exit code alone tells whether the
        // password was accepted.
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("pkcs12"), QStringLiteral("-in"), made.path,
                                                  QStringLiteral("-passin"), QStringLiteral("env:PW"),
                                                  QStringLiteral("-noout")});
        // Fails the test if openssl cannot be started or runs longer than 30 seconds.
        ASSERT_TRUE(openssl.waitForFinished(30000));
        EXPECT_EQ(openssl.exitCode() == 0, opens) << password.toStdString();
    }
}

} // namespace
