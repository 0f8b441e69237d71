// Grabs every dialog and the shared widgets to PNG files for looking at:
//   tessaro-dialog-gallery OUTPUT_FOLDER
// Runs on whatever platform Qt is given (offscreen, or a real X server such
// as Xvfb: there the windows are grabbed from the screen). Works in a fresh
// HOME of its own, so the user's seals, certificates and settings are not
// touched.

#include "platform/messagebox.h"
#include "platform/settings.h"
#include "store/databasemanager.h"
#include "ui/dialogs/addcertificateview.h"
#include "ui/dialogs/addsealview.h"
#include "ui/dialogs/certificatemanagerview.h"
#include "ui/dialogs/createcertificateview.h"
#include "ui/dialogs/editsealview.h"
#include "ui/dialogs/signaturecanvas.h"
#include "ui/dialogs/signatureview.h"
#include "ui/dialogs/watermarkpasswordview.h"
#include "ui/widgets/circularbuttonstyle.h"
#include "ui/widgets/generationcontroller.h"
#include "ui/widgets/greenbuttonstyle.h"
#include "ui/widgets/radiobuttongroup.h"
#include "ui/widgets/symbolicons.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Folder the PNGs are written to; main sets it from argv[1] before any grab, and grab joins it
// with the name, e.g. "/tmp/out" and "signature" give "/tmp/out/signature.png".
QString g_output;
// Number of grabs or modal-box lookups that failed; main turns any nonzero count into exit status
// 1.
int g_failures = 0;

// Shows, raises and activates the widget, then waits for it to be exposed. A window that is never
// exposed only prints a warning and is still grabbed. Failures to capture or save are counted in
// g_failures instead of stopping the run, so one bad dialog does not hide the others.
void grab(QWidget *widget, const QString &name)
{
    widget->show();
    widget->raise();
    widget->activateWindow();
    if (!QTest::qWaitForWindowExposed(widget))
        std::fprintf(stderr, "not exposed: %s\n", qPrintable(name));
    // qWait keeps processing events for 150 ms, so layout and painting that follow the show can
    // finish before the pixels are taken.
    QTest::qWait(150);
    QPixmap pixmap;
    // Only on xcb is the window read back from the screen by its window id; if that gives a null
    // pixmap, or on any other platform, the widget renders itself with grab().
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        pixmap = widget->screen()->grabWindow(widget->winId());
    if (pixmap.isNull())
        pixmap = widget->grab();
    const QString path = g_output + QLatin1Char('/') + name + QStringLiteral(".png");
    // A null pixmap or a failed save is counted as a failure and prints nothing on stdout; a
    // success prints the path and the pixel size.
    if (pixmap.isNull() || !pixmap.save(path)) {
        std::fprintf(stderr, "could not grab %s\n", qPrintable(name));
        ++g_failures;
        return;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), pixmap.width(), pixmap.height());
}

// Draws a red ring inset 10 px and centred red text on a transparent ARGB image, then saves it as
// folder/name. The pen width is width/20 and the font size height/5, so 300x300 gives a 15 px ring
// and 60 px text. The return value of save is ignored, and the path is returned either way.
QString writeSealImage(const QString &folder, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), size.width() / 20.0));
    painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(10, 10, -10, -10));
    QFont font = painter.font();
    font.setPixelSize(size.height() / 5);
    painter.setFont(font);
    painter.setPen(QColor(200, 30, 30));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("合同专用章"));
    // Painting is ended before saving, so the save happens only after the painter has been ended
    // on this image.
    painter.end();
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Stores two certificate records in the database under the temporary HOME. Only the records are
// written; no .pfx file is created here. sheets later reads the first of them, so this must run
// before it.
void sampleCertificates()
{
    for (const QString &name : {QStringLiteral("上海某某科技有限公司"), QStringLiteral("张三 个人签名证书")}) {
        Certificate certificate;
        certificate.name = name;
        certificate.path = QDir::homePath() + QStringLiteral("/") + name + QStringLiteral(".pfx");
        certificate.password = QStringLiteral("secret");
        DatabaseManager::shared().addCertificate(certificate);
    }
}

// The dialogs show state read from the database and Settings, so the order matters here. The seal
// is added before EditSealView is built, and the settings for each watermark variant are written
// before that WatermarkPasswordView is constructed.
void sheets(const QString &imageFolder)
{
    {
        // Each view lives in its own block, so it is destroyed and its window closed before the
        // next dialog is shown and grabbed.
        AddSealView view;
        grab(&view, QStringLiteral("addseal-empty"));
        // The same view is grabbed before and after an image is chosen; the 300x300 image written
        // here is also the file the seal record below points to.
        view.setImagePath(writeSealImage(imageFolder, QStringLiteral("合同专用章.png"), {300, 300}));
        grab(&view, QStringLiteral("addseal-chosen"));
    }
    Seal seal;
    seal.name = QStringLiteral("合同专用章");
    seal.path = imageFolder + QStringLiteral("/合同专用章.png");
    // Relies on sampleCertificates having run, so the certificate list is not empty when first()
    // is taken.
    seal.certificateId = DatabaseManager::shared().getAllCertificates().first().id;
    seal.leftMargin = 400;
    seal.topMargin = 650.5;
    // The id returned by addSeal is stored back, so EditSealView receives a seal that matches its
    // database row.
    seal.id = DatabaseManager::shared().addSeal(seal);
    {
        EditSealView view(seal);
        // The tab widget is found by its object name "tabs" and used without a null check; each
        // tab index is selected in turn and grabbed as editseal-tab0, editseal-tab1, and so on.
        auto *tabs = view.findChild<QTabWidget *>(QStringLiteral("tabs"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            grab(&view, QStringLiteral("editseal-tab%1").arg(tab));
        }
        view.resize(1100, 800);
        grab(&view, QStringLiteral("editseal-enlarged"));
    }
    {
        CertificateManagerView view;
        grab(&view, QStringLiteral("certificates-list"));
        view.resize(700, 560);
        grab(&view, QStringLiteral("certificates-enlarged"));
    }
    {
        // std::nullopt opens the view with no certificate; passing the stored first certificate
        // gives the same view with an existing certificate.
        AddCertificateView add(std::nullopt);
        grab(&add, QStringLiteral("certificate-add"));
        AddCertificateView edit(DatabaseManager::shared().getAllCertificates().first());
        grab(&edit, QStringLiteral("certificate-edit"));
        CreateCertificateView create;
        grab(&create, QStringLiteral("certificate-create"));
    }
    // Type 1 with text and an enabled password is the first variant; type 2 below switches to an
    // image and turns the password off for the second grab.
    Settings::setValue(QStringLiteral("watermarkType"), 1);
    Settings::setValue(QStringLiteral("watermarkText"), QStringLiteral("内部资料 请勿外传"));
    Settings::setValue(QStringLiteral("enablePassword"), true);
    Settings::setValue(QStringLiteral("password"), QStringLiteral("secret"));
    {
        WatermarkPasswordView view;
        grab(&view, QStringLiteral("watermark-text"));
    }
    Settings::setValue(QStringLiteral("watermarkType"), 2);
    // This path names the 200x200 image that main writes into the same temporary folder before
    // anything is grabbed.
    Settings::setValue(QStringLiteral("watermarkImagePath"), imageFolder + QStringLiteral("/公司水印.png"));
    Settings::setValue(QStringLiteral("enablePassword"), false);
    {
        WatermarkPasswordView view;
        grab(&view, QStringLiteral("watermark-image"));
    }
    {
        SignatureView view;
        // The first SignatureCanvas child is found by type. Each stroke is replayed as a press at
        // its first point, moves through every point and a release at its last point, using
        // canvas-local coordinates.
        auto *canvas = view.findChild<SignatureCanvas *>();
        const QList<QList<QPoint>> strokes{{{60, 150}, {90, 60}, {120, 150}, {150, 60}, {180, 150}},
                                           {{220, 70}, {230, 150}, {300, 100}, {380, 120}, {440, 80}}};
        for (const QList<QPoint> &stroke : strokes) {
            QTest::mousePress(canvas, Qt::LeftButton, {}, stroke.first());
            for (const QPoint &point : stroke)
                QTest::mouseMove(canvas, point);
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, stroke.last());
        }
        grab(&view, QStringLiteral("signature"));
    }
}

// Builds one unparented sheet holding a radio group with index 1 selected, three styled buttons
// and a grid of every symbol icon at 24x24. The layouts reparent the children to the sheet, which
// frees them when it goes out of scope.
void widgets()
{
    QWidget sheet;
    auto *layout = new QVBoxLayout(&sheet);
    auto *radios = new RadioButtonGroup(
        {{0, QStringLiteral("无水印")}, {1, QStringLiteral("文字水印")}, {2, QStringLiteral("图片水印")}});
    radios->setSelection(1);
    layout->addWidget(radios);
    auto *row = new QHBoxLayout;
    auto *green = new QPushButton(QStringLiteral("保存"));
    GreenButtonStyle::apply(green);
    auto *greenIcon = new QPushButton(SymbolIcons::icon(QStringLiteral("square.and.arrow.down")),
                                      QStringLiteral("生成盖章文件"));
    GreenButtonStyle::apply(greenIcon);
    auto *circle = new QPushButton(SymbolIcons::icon(QStringLiteral("plus")), QString());
    CircularButtonStyle::apply(circle);
    row->addWidget(green);
    row->addWidget(greenIcon);
    row->addWidget(circle);
    row->addStretch(1);
    layout->addLayout(row);
    auto *icons = new QGridLayout;
    const QStringList names = SymbolIcons::symbolNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *label = new QLabel;
        label->setPixmap(SymbolIcons::icon(names[i]).pixmap(QSize(24, 24)));
        label->setToolTip(names[i]);
        // Thirteen icons fill each row: icon i goes to row i/13 and column i%13, so icon 27 lands
        // in row 2, column 1.
        icons->addWidget(label, i / 13, i % 13);
    }
    layout->addLayout(icons);
    grab(&sheet, QStringLiteral("widgets"));
}

// The open-password box of a run, first and later tries: it runs its own
// loop, so it is grabbed from a timer and then cancelled.
void passwordBoxes()
{
    // The timer is queued before askOpenPassword, so it fires inside the box's own loop. The
    // capture of attempt by value tags the file as try1 or try2, and reject lets askOpenPassword
    // return before the next pass.
    for (const int attempt : {1, 2}) {
        QTimer::singleShot(0, [attempt] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                grab(box, QStringLiteral("open-password-try%1").arg(attempt));
                box->reject();
            } else {
                std::fprintf(stderr, "no open-password box\n");
                ++g_failures;
            }
        });
        GenerationController::askOpenPassword(QStringLiteral("采购合同（加密）.pdf"), attempt);
    }
}

} // namespace

// HOME is replaced, and the XDG variables are cleared, before QApplication exists or any Settings
// or database call runs. The temporary home is removed when main returns.
int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tessaro-gallery-home-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QApplication app(argc, argv);
    // The organisation and application names are set before any Settings or database use in this
    // program.
    QApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    // Missing output folder: the usage message is printed and the program exits with status 2
    // before anything is written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_output);
    std::printf("platform %s, font %s\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(QApplication::font().family()));

    // This folder must outlive every grab, because the seal path and the watermarkImagePath
    // setting both point into it.
    QTemporaryDir images;
    writeSealImage(images.path(), QStringLiteral("公司水印.png"), {200, 200});
    {
        CertificateManagerView empty;
        grab(&empty, QStringLiteral("certificates-empty"));
    }
    sampleCertificates();
    widgets();
    sheets(images.path());
    passwordBoxes();
    // The exit status is 0 only if every grab and every lookup of a password box succeeded.
    return g_failures == 0 ? 0 : 1;
}
