/*
 * Drives the seal-adding dialog as a user would, against the shared database: picking an image
 * through a scripted file chooser, typing a name, saving, and closing with Escape. Each test gets
 * a fresh, shown dialog, a temporary directory for generated PNG files and a spy on the completed
 * signal. It then checks the fields, the dialog's result and what DatabaseManager stored. The
 * images are written on the fly, so their size, and with it the expected seal proportions, is
 * known.
 */
#include "ui/dialogs/addsealview.h"

#include "store/databasemanager.h"
#include "support/recordingpresenter.h"
#include "support/sealprinting.h"
#include "support/widgetdriving.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Writes a solid red PNG of the given pixel size into the temporary directory and returns its
// path; a failed save is reported, but the path is still returned.
QString writeImage(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Finds a stored seal by exact path with a linear scan of all seals; returns nullopt when none
// matches, which the Escape test uses to show that nothing was stored.
std::optional<Seal> storedSeal(const QString &path)
{
    for (const Seal &seal : DatabaseManager::shared().getAllSeals()) {
        if (seal.path == path)
            return seal;
    }
    return std::nullopt;
}

class AddSealViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QTemporaryDir dir;
    AddSealView view;
    // Declared after view, so the spy connects to an existing dialog and is destroyed before it.
    QSignalSpy completed{&view, &SheetDialog::completed};
};

TEST_F(AddSealViewTest, pickedImageNamesTheSealWhichKeepsTheImageAspectAndNewRecordValues)
{
    // The space and the inner dot in the file name show that only the last suffix is dropped when
    // the seal name is derived.
    const QString path = writeImage(dir, QStringLiteral("公司 公章.v2.png"), {400, 200});
    ScriptedFileChooser chooser({path});
    auto *name = child<QLineEdit>(&view, QStringLiteral("nameEdit"));
    QTest::keyClicks(name, QStringLiteral("typed first"));
    QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("chooseImageButton")), Qt::LeftButton);

    ASSERT_EQ(chooser.requests().size(), 1);
    EXPECT_TRUE(chooser.requests().first().filter.contains(QStringLiteral("*.png")));
    EXPECT_FALSE(chooser.requests().first().multiple);
    EXPECT_EQ(name->text(), QStringLiteral("公司 公章.v2")) << "the picked file's name replaces what was typed";
    EXPECT_EQ(child<QLabel>(&view, QStringLiteral("chosenImageLabel"))->text(),
              QStringLiteral("已选择: 公司 公章.v2.png"));

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("saveButton")), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(completed.count(), 1);

    const std::optional<Seal> seal = storedSeal(path);
    ASSERT_TRUE(seal.has_value());
    // Id and addedTime are copied from the stored record because they cannot be predicted; the
    // equality then checks every other field against a new record's values.
    Seal expected; // new-record values
    expected.id = seal->id;
    expected.name = QStringLiteral("公司 公章.v2");
    expected.path = path;
    expected.addedTime = seal->addedTime;
    // The stored size keeps the picture's proportions: 124 / 62 = 2, as 400 / 200.
    expected.width = 124.0;
    expected.height = 62.0; // 400 × 200 image
    EXPECT_EQ(*seal, expected);
    // addedTime is in whole seconds, bounded by the clock read before the click and the clock read
    // after the save.
    EXPECT_GE(seal->addedTime, before);
    EXPECT_LE(seal->addedTime, QDateTime::currentSecsSinceEpoch());
}

TEST_F(AddSealViewTest, savingWithoutAnImageOrNameDoesNothingAndKeepsTheDialogOpen)
{
    const int sealsBefore = DatabaseManager::shared().getAllSeals().size();
    auto *save = child<QPushButton>(&view, QStringLiteral("saveButton"));
    auto *name = child<QLineEdit>(&view, QStringLiteral("nameEdit"));
    typeText(name, QStringLiteral("没有图片"));
    // While no image is set, neither the save button nor Return in the name field closes the
    // dialog.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_Return);

    // A cancelled chooser and an unreadable file leave the image unset, with no box.
    auto presenter = installRecordingPresenter();
    // An empty list answers the chooser as a cancelled pick.
    ScriptedFileChooser cancelled(QStringList{});
    QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("chooseImageButton")), Qt::LeftButton);
    // A path to a file that was never written leaves the image path empty and the typed name
    // unchanged, and shows no message box.
    view.setImagePath(dir.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(view.imagePath().isEmpty());
    EXPECT_EQ(name->text(), QStringLiteral("没有图片"));
    EXPECT_TRUE(presenter->boxes().isEmpty());
    QTest::mouseClick(save, Qt::LeftButton);

    // An image with the name emptied again.
    view.setImagePath(writeImage(dir, QStringLiteral("seal.png"), {50, 50}));
    name->clear();
    QTest::mouseClick(save, Qt::LeftButton);

    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(DatabaseManager::shared().getAllSeals().size(), sealsBefore);
}

TEST_F(AddSealViewTest, droppedImageActsLikeAPickedOneAndEscapeClosesWithoutStoring)
{
    const QString path = writeImage(dir, QStringLiteral("tall.png"), {100, 300});
    view.setImagePath(path);
    EXPECT_EQ(child<QLineEdit>(&view, QStringLiteral("nameEdit"))->text(), QStringLiteral("tall"));
    EXPECT_FALSE(child<QLabel>(&view, QStringLiteral("imagePreview"))->pixmap().isNull());

    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_EQ(completed.count(), 0);
    EXPECT_FALSE(storedSeal(path).has_value());
}

} // namespace
