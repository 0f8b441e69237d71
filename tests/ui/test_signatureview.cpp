/*
 * Drives the handwritten-signature dialog from drawing to saving. Strokes are drawn on its canvas
 * with mouse events and confirmed into a PNG in the seal folder under the home directory, plus a
 * seal record in the shared database. Before each test the fixture clears the dialog's settings
 * keys and the folder. It also installs a recording presenter, so message boxes are captured
 * rather than shown. Saved images are checked pixel by pixel by mapping canvas points back through
 * the canvas scale, and the remembered choices are checked both in settings and on reopening.
 */
#include "ui/dialogs/signatureview.h"

#include "platform/settings.h"
#include "store/databasemanager.h"
#include "support/recordingpresenter.h"
#include "support/sealprinting.h"
#include "support/widgetdriving.h"
#include "ui/dialogs/penbuttons.h"
#include "ui/dialogs/signaturecanvas.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Every settings key the dialog remembers; SetUp removes each one so every test starts from the
// defaults.
const QStringList kKeys{QStringLiteral("signatureWidth"), QStringLiteral("signatureHeight"),
                        QStringLiteral("signaturePenSize"), QStringLiteral("signaturePenColor"),
                        QStringLiteral("signatureCertificateId")};

QString sealFolder()
{
    return QDir::homePath() + QStringLiteral("/Documents/seals");
}

// One stroke through `points` (canvas pixels), pressed at the first and
// released at the last.
void drawStroke(SignatureCanvas *canvas, const QList<QPoint> &points)
{
    // Press at the first point, move through the rest and release at the last, so each call makes
    // exactly one stroke.
    QTest::mousePress(canvas, Qt::LeftButton, {}, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(canvas, points[i]);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, points.last());
}

bool isInk(const QColor &pixel, const QColor &pen)
{
    // Each channel must lie within 59 of the pen's channel for the pixel to count as ink.
    return std::abs(pixel.red() - pen.red()) < 60 && std::abs(pixel.green() - pen.green()) < 60 &&
           std::abs(pixel.blue() - pen.blue()) < 60;
}

// Rows of column `x` whose pixels are mostly the pen colour.
QList<int> inkRows(const QImage &image, int x, const QColor &pen)
{
    // Listing the ink rows of one column measures how thick a horizontal stroke is where it
    // crosses that column.
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (isInk(image.pixelColor(x, y), pen))
            rows.append(y);
    }
    return rows;
}

class SignatureViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &key : kKeys)
            Settings::remove(key);
        // Removes the folder, and also a plain file of the same name such as the blocked-folder
        // test creates.
        QDir(sealFolder()).removeRecursively();
        QFile::remove(sealFolder());
    }

    std::unique_ptr<SignatureView> openView()
    {
        auto view = std::make_unique<SignatureView>();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    static SignatureCanvas *canvasOf(SignatureView &view)
    {
        return child<SignatureCanvas>(&view, QStringLiteral("signatureCanvas"));
    }
    static void confirm(SignatureView &view)
    {
        QTest::mouseClick(child<QPushButton>(&view, QStringLiteral("confirmButton")), Qt::LeftButton);
    }
    static std::optional<Seal> newestSignature()
    {
        std::optional<Seal> newest;
        for (const Seal &seal : DatabaseManager::shared().getAllSeals()) {
            // Keeps the highest id among signature seals, which is the one added last; the result
            // is empty when there is none.
            if (seal.name.startsWith(QStringLiteral("手写签名_")) && (!newest || seal.id > newest->id))
                newest = seal;
        }
        return newest;
    }

    // Held for the fixture's whole life, so every message box a test triggers lands in
    // presenter->boxes().
    RecordingPresenterGuard presenter = installRecordingPresenter();
};

TEST_F(SignatureViewTest, firstUseSavesA168By70PngWhoseInkIsWhereItWasDrawnAndMakesTheSeal)
{
    auto view = openView();
    QSignalSpy completed(view.get(), &SheetDialog::completed);
    SignatureCanvas *canvas = canvasOf(*view);
    // The default 168 by 70 image is shown at 3 canvas pixels per image pixel, which gives 504 by
    // 210.
    ASSERT_EQ(canvas->size(), QSize(504, 210));
    EXPECT_EQ(child<QDoubleSpinBox>(view.get(), QStringLiteral("widthSpin"))->value(), 168);
    EXPECT_EQ(child<QDoubleSpinBox>(view.get(), QStringLiteral("heightSpin"))->value(), 70);
    EXPECT_TRUE(child<ColorButton>(view.get(), QStringLiteral("colorButton_black"))->isSelected());
    EXPECT_TRUE(child<PenSizeButton>(view.get(), QStringLiteral("penSizeButton_2"))->isSelected());

    // An L from (30,30) right to (300,30) and down to (300,150); a second stroke lower right.
    drawStroke(canvas, {{30, 30}, {165, 30}, {300, 30}, {300, 150}});
    drawStroke(canvas, {{390, 180}, {480, 180}});
    const QList<QPointF> points = canvas->points();
    // Every stroke begins with a marker in the point list, so two strokes give two markers and the
    // list opens with one.
    EXPECT_EQ(points.count(SignatureCanvas::kStrokeMarker), 2);
    EXPECT_EQ(points.first(), SignatureCanvas::kStrokeMarker);

    // Read before confirming, so addedTime, counted in seconds, must be at least this value.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    confirm(*view);
    ASSERT_EQ(presenter->boxes().size(), 1);
    EXPECT_EQ(presenter->boxes().first().title, QStringLiteral("手写签名已保存到印章库"));
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(completed.count(), 1);

    const std::optional<Seal> seal = newestSignature();
    ASSERT_TRUE(seal.has_value());
    Seal expected;
    expected.id = seal->id;
    expected.addedTime = seal->addedTime;
    expected.name = QStringLiteral("手写签名_%1").arg(seal->addedTime);
    // Both the seal name and the file name carry addedTime, which ties the record to its file.
    expected.path = sealFolder() + QStringLiteral("/signature_%1.png").arg(seal->addedTime);
    expected.width = 168;
    expected.height = 70;
    // Whole-record equality means every field not set here must keep its default, so no
    // certificate is attached.
    EXPECT_EQ(*seal, expected);
    EXPECT_GE(seal->addedTime, before);

    const QImage png(seal->path);
    ASSERT_EQ(png.size(), QSize(168, 70));
    // Canvas pixels / 3: the bar runs along row 10 from x 10 to 100, the post down x 100 to row 50.
    EXPECT_TRUE(isInk(png.pixelColor(55, 10), Qt::black));
    // Dividing by 3: (165,30) maps to (55,10) on the bar, (300,90) to (100,30) on the post, and
    // (435,180) to (145,60) on the second stroke.
    EXPECT_TRUE(isInk(png.pixelColor(100, 30), Qt::black));
    EXPECT_TRUE(isInk(png.pixelColor(145, 60), Qt::black)) << "second stroke";
    // Spots just off the ink: inside the L's corner, before the bar starts, past its end, below
    // the post's end at row 50, and above the second stroke.
    for (const QPoint blank : {QPoint(55, 30), QPoint(5, 10), QPoint(120, 10), QPoint(100, 58), QPoint(160, 20)})
        EXPECT_EQ(png.pixelColor(blank), QColor(Qt::white)) << blank.x() << "," << blank.y();
    // Pen size 2 is measured in image pixels, not canvas pixels, so column 55 crosses exactly two
    // ink rows.
    EXPECT_EQ(inkRows(png, 55, Qt::black).size(), 2) << "a 2-pixel pen in image pixels";
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 255) << "opaque background";
}

TEST_F(SignatureViewTest, emptyCanvasOnlyAsksForASignatureAndClearEmptiesTheCanvas)
{
    auto view = openView();
    // Counted before drawing, so any unwanted save would show up as a change.
    const int sealsBefore = DatabaseManager::shared().getAllSeals().size();
    SignatureCanvas *canvas = canvasOf(*view);
    drawStroke(canvas, {{20, 20}, {200, 100}});
    QTest::mouseClick(child<QPushButton>(view.get(), QStringLiteral("clearButton")), Qt::LeftButton);
    // Clear empties the points and repaints, so the spot at (110, 60) is white again.
    EXPECT_TRUE(canvas->points().isEmpty());
    EXPECT_EQ(canvas->grab().toImage().pixelColor(110, 60), QColor(Qt::white));
    confirm(*view);
    ASSERT_EQ(presenter->boxes().size(), 1);
    EXPECT_EQ(presenter->boxes().first().title, QStringLiteral("请先手写签名"));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(DatabaseManager::shared().getAllSeals().size(), sealsBefore);
    // Because nothing was saved, the seal folder is not even created.
    EXPECT_FALSE(QDir(sealFolder()).exists());

    // Esc closes like the close button: no seal, the choices remembered.
    QSignalSpy completed(view.get(), &SheetDialog::completed);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(completed.count(), 0);
    // Closing without saving still stores the width; 168 is the default.
    EXPECT_EQ(Settings::value(QStringLiteral("signatureWidth")).toDouble(), 168);
}

TEST_F(SignatureViewTest, chosenSizePenAndCertificateAreUsedRememberedAndReadBack)
{
    Certificate certificate;
    certificate.name = QStringLiteral("签名证书");
    certificate.path = QStringLiteral("/certs/sign.pfx");
    certificate.password = QStringLiteral("pw");
    const int64_t certificateId = DatabaseManager::shared().addCertificate(certificate);
    {
        auto view = openView();
        // Typing into the spin boxes' line edits goes through the same path a user's typing would.
        typeOver(child<QDoubleSpinBox>(view.get(), QStringLiteral("widthSpin"))->findChild<QLineEdit *>(),
                 QStringLiteral("300"));
        typeOver(child<QDoubleSpinBox>(view.get(), QStringLiteral("heightSpin"))->findChild<QLineEdit *>(),
                 QStringLiteral("100"));
        ASSERT_TRUE(pickEntry(child<QComboBox>(view.get(), QStringLiteral("certificateCombo")),
                              QStringLiteral("签名证书")));
        QTest::mouseClick(child<ColorButton>(view.get(), QStringLiteral("colorButton_red")), Qt::LeftButton);
        QTest::mouseClick(child<PenSizeButton>(view.get(), QStringLiteral("penSizeButton_4")), Qt::LeftButton);
        EXPECT_FALSE(child<ColorButton>(view.get(), QStringLiteral("colorButton_black"))->isSelected());

        // 300 × 100 px fits the canvas at 2 canvas px per image px, with the image's aspect.
        SignatureCanvas *canvas = canvasOf(*view);
        // 300 by 100 at scale 2 fills 600 by 200.
        ASSERT_EQ(canvas->size(), QSize(600, 200));
        // A stroke that leaves the canvas and comes back keeps only the points inside.
        drawStroke(canvas, {{10, 100}, {300, 100}, {300, 260}, {590, 100}});
        // (300,260) lies below the 200-pixel-high canvas and is dropped, leaving the marker and
        // three points, 4 in all.
        EXPECT_EQ(canvas->points().size(), 4);
        confirm(*view);
    }
    EXPECT_EQ(Settings::value(QStringLiteral("signatureWidth")).toDouble(), 300);
    EXPECT_EQ(Settings::value(QStringLiteral("signatureHeight")).toDouble(), 100);
    EXPECT_EQ(Settings::value(QStringLiteral("signaturePenSize")).toDouble(), 4);
    EXPECT_EQ(Settings::value(QStringLiteral("signatureCertificateId")).toLongLong(), certificateId);
    EXPECT_EQ(Settings::value(QStringLiteral("signaturePenColor")).toByteArray(), QByteArray("\xff\x00\x00\xff", 4));

    const std::optional<Seal> seal = newestSignature();
    ASSERT_TRUE(seal.has_value());
    EXPECT_EQ(seal->certificateId, certificateId);
    EXPECT_EQ(seal->width, 300);
    EXPECT_EQ(seal->height, 100);
    const QImage png(seal->path);
    // The kept points map to row 50, and the stroke runs straight from (150,50) to (295,50)
    // because the outside point is gone; so columns 10, 150 and 290 each cross exactly 4 red rows.
    ASSERT_EQ(png.size(), QSize(300, 100));
    // Ink across the whole image width at row 50, 4 image pixels thick, red.
    for (int x : {10, 150, 290})
        EXPECT_EQ(inkRows(png, x, Qt::red).size(), 4) << "column " << x;

    // The next opening reads the remembered choices back.
    auto again = openView();
    // A freshly opened dialog reads width, certificate, colour and pen size back from settings.
    EXPECT_EQ(child<QDoubleSpinBox>(again.get(), QStringLiteral("widthSpin"))->value(), 300);
    EXPECT_EQ(child<QComboBox>(again.get(), QStringLiteral("certificateCombo"))->currentText(),
              QStringLiteral("签名证书"));
    EXPECT_TRUE(child<ColorButton>(again.get(), QStringLiteral("colorButton_red"))->isSelected());
    EXPECT_TRUE(child<PenSizeButton>(again.get(), QStringLiteral("penSizeButton_4"))->isSelected());
    EXPECT_EQ(canvasOf(*again)->penColor(), QColor(Qt::red));
}

TEST_F(SignatureViewTest, aSecondSignatureInTheSameSecondGetsItsOwnFile)
{
    // The names of the next seconds are taken already.
    ASSERT_TRUE(QDir().mkpath(sealFolder()));
    // Files already exist for this second and the next two, so the plain name is taken whichever
    // of those seconds the save falls in.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (qint64 t = now; t <= now + 2; ++t) {
        QFile taken(sealFolder() + QStringLiteral("/signature_%1.png").arg(t));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("earlier signature");
    }
    auto view = openView();
    drawStroke(canvasOf(*view), {{30, 30}, {300, 30}});
    confirm(*view);
    const std::optional<Seal> seal = newestSignature();
    ASSERT_TRUE(seal.has_value());
    // The taken name is saved with the suffix _2 and the same addedTime, and the earlier file is
    // left untouched.
    EXPECT_EQ(seal->path, sealFolder() + QStringLiteral("/signature_%1_2.png").arg(seal->addedTime));
    EXPECT_EQ(QImage(seal->path).size(), QSize(168, 70));
    QFile earlier(sealFolder() + QStringLiteral("/signature_%1.png").arg(seal->addedTime));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier signature"));
}

TEST_F(SignatureViewTest, sealFolderThatCannotBeMadeIsReportedAndTheDialogStaysOpen)
{
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents")));
    // A plain file where the folder belongs makes creating the folder fail.
    QFile blocker(sealFolder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int sealsBefore = DatabaseManager::shared().getAllSeals().size();

    auto view = openView();
    drawStroke(canvasOf(*view), {{30, 30}, {300, 30}});
    confirm(*view);
    ASSERT_EQ(presenter->boxes().size(), 1);
    EXPECT_TRUE(presenter->boxes().first().title.startsWith(QStringLiteral("保存失败: ")));
    // The title must carry a reason after the prefix, not the prefix alone.
    EXPECT_GT(presenter->boxes().first().title.size(), QStringLiteral("保存失败: ").size());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(DatabaseManager::shared().getAllSeals().size(), sealsBefore);
}

TEST(SignatureCanvasScale, canvasKeepsTheImageAspectWithinItsLimits)
{
    struct Case {
        QSizeF image;
        QSizeF canvas;
    };
    // Worked scales: 168 by 70 uses 3, 300 by 70 uses 2, 100 by 200 uses 1.5, 20 by 10 uses 5, and
    // 10 by 40 uses 7.5, where the height reaches 300 while the width stays at 75.
    const Case cases[] = {
        {{168, 70}, {504, 210}}, // three canvas pixels per image pixel
        {{300, 70}, {600, 140}}, // too wide: shrinks
        {{100, 200}, {150, 300}}, // too high: shrinks
        {{20, 10}, {100, 50}},   // too small: grows
        {{10, 40}, {75, 300}},   // grows towards the minimum width, stopped by the maximum height
    };
    for (const Case &c : cases) {
        // Only the scale is tested; width and height are both multiplied by it, so every case
        // keeps the image's aspect.
        const qreal scale = SignatureView::canvasScale(c.image);
        EXPECT_NEAR(c.image.width() * scale, c.canvas.width(), 0.01) << c.image.width() << "x" << c.image.height();
        EXPECT_NEAR(c.image.height() * scale, c.canvas.height(), 0.01) << c.image.width() << "x" << c.image.height();
    }
}

} // namespace
