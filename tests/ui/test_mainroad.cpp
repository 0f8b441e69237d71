// The main road through the widgets only: add a seal from an image, make a
// certificate, bind it to the seal and make the seal a batch and cross-page
// seal, import two PDFs, tick both and generate; then read the two copies
// as a user would (seal on every page) and validate their signatures.
#include "models/documentlistmodel.h"
#include "models/seallistmodel.h"
#include "support/mainwindowfixture.h"
#include "support/stampingfixtures.h"
#include "support/testcertificates.h"
#include "ui/main/documentrowdelegate.h"
#include "ui/widgets/generationcontroller.h"
#include "ui/widgets/filechooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Adds to the main-window fixture a way to wait for a dialog by object name and to click a button
// by object name.
class MainRoad : public MainWindowTest {
protected:
    void TearDown() override
    {
        // Clears the global file-chooser handler so that later tests do not receive this test's
        // files.
        FileChooser::setHandler({});
        MainWindowTest::TearDown();
    }

    // Polls for up to 5000 ms for a visible top-level T with the given object name. On timeout it
    // records a non-fatal failure and returns null, so callers still ASSERT_TRUE the result.
    template <typename T = QDialog>
    T *dialog(const char *name)
    {
        T *found = nullptr;
        waitUntil([&] { return (found = visibleTopLevel<T>(QString::fromLatin1(name))) != nullptr; }, 5000);
        if (!found)
            ADD_FAILURE() << "no dialog " << name;
        return found;
    }
    // The ASSERT_TRUE inside this void helper leaves only the helper. If the button is missing,
    // the test goes on.
    void click(QWidget *root, const char *name)
    {
        auto *button = child<QAbstractButton>(root, QString::fromLatin1(name));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(MainRoad, aCertificateBoundBatchSealStampsAndSignsTwoDocuments)
{
    const QString image = makeSealPng(m_dir.filePath("合同章.png"));
    const QString first = makeA4Pdf(m_dir.filePath("road-first.pdf"), 3);
    const QString second = makeA4Pdf(m_dir.filePath("road-second.pdf"), 2);
    // Stands in for the native file dialog. A request whose filter mentions *.pdf gets both PDFs;
    // any other request gets the seal image.
    FileChooser::setHandler([&](const FileChooserRequest &request) {
        return request.filter.contains(QStringLiteral("*.pdf")) ? QStringList{first, second} : QStringList{image};
    });
    // Every message box raised from here on is answered with its 确定 button.
    m_boxes->answerWith(QStringLiteral("确定"));
    window();

    // 1. The seal, from its image (named after the file).
    click(&view(), "sealsTab");
    click(&view(), "addButton");
    QDialog *add = dialog("addSealView");
    ASSERT_TRUE(add);
    click(add, "chooseImageButton");
    // The name field is filled from the image's base name, 合同章.
    EXPECT_EQ(child<QLineEdit>(add, "nameEdit")->text(), QStringLiteral("合同章"));
    click(add, "saveButton");
    // The seal counts as saved once the seal model shows one row.
    ASSERT_TRUE(waitUntil([&] { return view().sealModel()->rowCount() == 1; }));

    // 2. A certificate made with openssl.
    child<QAction>(&view(), "certificatesAction")->trigger();
    QDialog *manager = dialog("certificateManagerView");
    ASSERT_TRUE(manager);
    child<QAction>(manager, "createCertificateAction")->trigger();
    QDialog *create = dialog("createCertificateView");
    ASSERT_TRUE(create);
    QTest::keyClicks(child<QLineEdit>(create, "commonNameEdit"), QStringLiteral("Tessaro Road"));
    QTest::keyClicks(child<QLineEdit>(create, "passwordEdit"), QStringLiteral("road-pass-1"));
    click(create, "confirmButton");
    // Creating the certificate can take a while, hence the 60-second wait for the store to hold
    // exactly one.
    ASSERT_TRUE(waitUntil([&] { return store().getAllCertificates().size() == 1; }, 60000));
    const Certificate certificate = store().getAllCertificates().first();
    click(manager, "closeButton");
    // Waits until the certificate manager is no longer visible before the seal list is driven.
    ASSERT_TRUE(waitUntil([] { return !visibleTopLevel<QDialog>(QStringLiteral("certificateManagerView")); }));

    // 3. Bound to the seal, which becomes a batch and a cross-page seal.
    const QRect row = child<QListView>(&view(), "sealList")->visualRect(view().sealModel()->index(0));
    // The context-menu signal is emitted directly at the row's centre instead of a right-click.
    // The menu is then found by its object name.
    emit child<QListView>(&view(), "sealList")->customContextMenuRequested(row.center());
    auto *menu = view().findChild<QMenu *>(QStringLiteral("sealContextMenu"));
    ASSERT_TRUE(menu);
    // The menu is closed, and its edit action is triggered directly rather than clicked.
    menu->close();
    child<QAction>(menu, "editSealAction")->trigger();
    QDialog *editor = dialog("editSealView");
    ASSERT_TRUE(editor);
    auto *certificates = child<QComboBox>(editor, "certificateCombo");
    // The combo stores certificate ids as qint64. findData gives -1 when this certificate is not
    // offered, which the next check rejects.
    const int certificateIndex = certificates->findData(QVariant::fromValue<qint64>(certificate.id));
    ASSERT_GE(certificateIndex, 0);
    // Chosen with the keyboard, as a user would.
    while (certificates->currentIndex() < certificateIndex)
        QTest::keyClick(certificates, Qt::Key_Down);
    child<QCheckBox>(editor, "batchSealCheck")->setChecked(true);
    child<QCheckBox>(editor, "continuousBatchSealCheck")->setChecked(true);
    click(editor, "saveButton");
    // The edit counts as saved once row 0 carries the certificate's id.
    ASSERT_TRUE(waitUntil([&] { return view().sealModel()->sealAt(0).certificateId == certificate.id; }));
    const Seal seal = view().sealModel()->sealAt(0);
    EXPECT_TRUE(seal.batchSeal && seal.continuousBatchSeal);
    EXPECT_EQ(view().sealModel()->index(0).data(SealListModel::CertificateLineRole).toString(),
              QStringLiteral("证书: Tessaro Road"));

    // 4. Two documents imported, both ticked, generated.
    click(&view(), "documentsTab");
    click(&view(), "addButton");
    // A single click on addButton imports both PDFs, because the handler returns two paths.
    ASSERT_EQ(view().documentModel()->rowCount(), 2);
    auto *documents = child<QListView>(&view(), "documentList");
    for (int r = 0; r < 2; ++r)
        clickInView(documents, DocumentRowDelegate::tickRect(documents->visualRect(view().documentModel()->index(r))).center());
    ASSERT_EQ(view().documentModel()->tickedCount(), 2);
    // The spy is created before generate is clicked so the finished signal cannot be missed. The
    // wait then allows up to 300 seconds.
    QSignalSpy finished(view().generationController(), &GenerationController::finished);
    click(&view(), "generateButton");
    ASSERT_TRUE(finished.wait(300000));
    ASSERT_TRUE(view().generationController()->batchResult());
    EXPECT_EQ(view().generationController()->batchResult()->successCount, 2);

    // 5. The copies: batch seal at the top-left corner and a cross-page
    // slice at the right edge of every page; valid signatures.
    const QString pem = m_dir.filePath("road.pem");
    // Exports only the certificate from the PKCS#12 file to PEM, using the password chosen at
    // creation. The signatures are then validated against that PEM.
    ASSERT_EQ(runTool("openssl", {"pkcs12", "-in", certificate.path, "-nokeys", "-passin", "pass:road-pass-1", "-out", pem}), 0);
    for (const auto &[name, pages] : {std::pair{"road-first.pdf", 3}, std::pair{"road-second.pdf", 2}}) {
        SCOPED_TRACE(name);
        const QString output = outputFolder() + "/" + name;
        ASSERT_TRUE(QFileInfo::exists(output));
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(page);
            const QImage shown = renderPage(output, page);
            // The batch seal must leave red in the 124 by 124 pixel square at the image's left
            // edge and bottom rows.
            EXPECT_TRUE(anyReddish(shown, QRectF(0, shown.height() - 124, 124, 124)));
            // The cross-page slice must leave red in the rightmost 60 pixels, over the full
            // height.
            EXPECT_TRUE(anyReddish(shown, QRectF(shown.width() - 60, 0, 60, shown.height())));
            // A region in the page body must stay free of red, so a seal smeared over the page
            // fails.
            EXPECT_FALSE(anyReddish(shown, QRectF(200, 100, 200, 300)));
        }
        const ValidationReport report = validateSignatures(output, pem);
        ASSERT_TRUE(report.readable);
        ASSERT_FALSE(report.signatures.isEmpty());
        // Each signature must be both intact and valid. Its name is printed on failure.
        for (const SignatureReport &signature : report.signatures)
            EXPECT_TRUE(signature.intact && signature.valid) << signature.name.toStdString();
    }
}

} // namespace
