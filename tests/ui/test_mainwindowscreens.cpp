// Pictures of the main window with sample data, for people to look at:
// written to <build>/tests/screens/*.png. The checks here are the ones a
// picture makes easy to miss: labels that do not fit their buttons.
#include "models/documentlistmodel.h"
#include "support/mainwindowfixture.h"
#include "support/pdftools.h"
#include "ui/main/toast.h"
#include "ui/widgets/busyoverlay.h"

#include <QDir>
#include <QPushButton>
#include <QToolButton>

namespace {

// SetUp fills the store with one certificate, three seals and three documents, so the pictures
// show varied rows.
class MainWindowScreens : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Creates the screens folder before any picture is saved into it.
        QDir().mkpath(m_folder);
        Certificate cert;
        cert.name = QStringLiteral("公司证书");
        // The certificate file does not exist; only the stored name and id are used.
        cert.path = QStringLiteral("/nowhere.pfx");
        const int64_t certId = store().addCertificate(cert);
        const QString image = makeSealPng(m_dir.filePath("seal.png"));
        Seal a;
        a.name = QStringLiteral("公司公章");
        a.path = image;
        a.batchSeal = true;
        a.continuousBatchSeal = true;
        a.certificateId = certId;
        storeSeal(a);
        Seal b = a;
        b.name = QStringLiteral("合同专用章");
        b.batchSeal = false;
        // certId + 9 refers to no stored certificate, so seal b's certificate id is dangling.
        b.certificateId = certId + 9;
        b.width = 160;
        storeSeal(b);
        Seal c;
        c.name = QStringLiteral("手写签名（图片已移走）");
        // Nothing is ever written to gone.png, so seal c's image is missing.
        c.path = m_dir.filePath("gone.png");
        storeSeal(c);
        // A 12-page, a 2-page and a 1-page PDF; the last has a very long name.
        for (const auto &[name, pages] : {std::pair{"采购合同2024-最终版.pdf", 12}, std::pair{"报价单.pdf", 2},
                                          std::pair{"一个名字非常非常长的保密协议文件用来检查省略号是否正常显示.pdf", 1}})
            storeDocument(makeA4Pdf(m_dir.filePath(QString::fromUtf8(name)), pages), pages);
    }

    void save(const QString &name)
    {
        // Processes pending events first, so layout and painting are done before the grab.
        QApplication::processEvents();
        const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // A failed save is reported together with the path.
        EXPECT_TRUE(window().grab().save(path)) << path.toStdString();
    }

    void expectLabelsFit()
    {
        // Each visible button with text must be at least as wide as its size hint; a narrower one
        // clips its label.
        for (QPushButton *button : window().findChildren<QPushButton *>())
            if (button->isVisible() && !button->text().isEmpty())
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        // moreButton is a QToolButton, which the QPushButton loop above does not find.
        auto *more = child<QToolButton>(&view(), "moreButton");
        EXPECT_GE(more->width(), more->sizeHint().width());
    }

    QString m_folder = QStringLiteral(QT_TESTCASE_BUILDDIR "/screens");
};

TEST_F(MainWindowScreens, bothTabsAtDefaultAndEnlargedSize)
{
    for (const QSize size : {QSize(900, 600), QSize(1400, 900)}) {
        window().resize(size);
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        view().setSelectedTab(0);
        // Ticks row 0 for the picture and unticks it after the save. The seals pass and the next
        // size then start from the same state.
        view().documentModel()->toggleTicked(0);
        expectLabelsFit();
        save(QStringLiteral("main-documents") + suffix);
        view().documentModel()->toggleTicked(0);
        view().setSelectedTab(1);
        // Selects the first seal row so the seals picture shows a chosen row.
        view().chooseSealRow(0);
        expectLabelsFit();
        save(QStringLiteral("main-seals") + suffix);
    }
}

TEST_F(MainWindowScreens, overlayAndToast)
{
    window().resize(900, 600);
    auto *overlay = child<BusyOverlay>(&view(), "busyOverlay");
    overlay->setMessage(QStringLiteral("正在生成 1/3 个盖章文件..."));
    overlay->setProgress(1, 3);
    // Sets the overlay's message and progress (1 of 3) before making it busy, so the picture shows
    // them.
    overlay->setBusy(true);
    save(QStringLiteral("main-busy"));
    overlay->setBusy(false);
    view().toast()->showMessage(QStringLiteral("检查软件升级..."));
    // Waits 400 ms so that the toast is on screen when it is grabbed.
    QTest::qWait(400);
    save(QStringLiteral("main-toast"));
}

} // namespace
