// Main-window workloads for bench/mainwindow.sh (offscreen):
//   benchmainwindow import FILE.pdf   import one document (page count by QPDF)
//   benchmainwindow load DOCS SEALS   fill a store, then show the window:
//                                      load both lists and paint both tabs
// Uses the store under $HOME like the application.
#include "models/documentlistmodel.h"
#include "store/databasemanager.h"
#include "ui/main/documentimport.h"
#include "ui/main/mainview.h"
#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// Draws a red disc inset 10 px on a transparent 400 x 400 canvas and saves it as bench-seal.png in
// `folder`; every seal made by load shares this one file.
QString sealImage(const QString &folder)
{
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.drawEllipse(image.rect().adjusted(10, 10, -10, -10));
    painter.end();
    const QString path = folder + QStringLiteral("/bench-seal.png");
    image.save(path);
    return path;
}

// Seeds the store only when it holds fewer documents than asked for, so repeated runs reuse the
// same data; the seeding then adds `documents` new records and `seals` seals, with batchSeal
// alternating false, true.
int load(int documents, int seals)
{
    DatabaseManager &store = DatabaseManager::shared();
    if (store.getAllPdfFiles().size() < documents) {
        for (int i = 0; i < documents; ++i) {
            PdfFile file;
            file.path = QStringLiteral("/bench/document-%1.pdf").arg(i);
            file.fileName = QStringLiteral("document-%1.pdf").arg(i);
            file.fileSize = 1000 * i;
            // Page counts cycle through 1 to 40, e.g. i = 41 gives 2.
            file.pageCount = 1 + i % 40;
            file.addedTime = QDateTime::currentSecsSinceEpoch();
            store.addPdfFile(file);
        }
        const QString image = sealImage(QDir::homePath());
        for (int i = 0; i < seals; ++i) {
            Seal seal;
            seal.name = QStringLiteral("印章 %1").arg(i);
            seal.path = image;
            seal.batchSeal = i % 2;
            store.addSeal(seal);
        }
    }
    MainWindow window(store);
    window.show();
    // grab() paints the window synchronously, so the first tab is painted before the switch and
    // the second grab paints tab 1.
    window.grab();
    window.view()->setSelectedTab(1);
    window.grab();
    std::printf("%lld documents shown\n", static_cast<long long>(window.view()->documentModel()->rowCount()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("import")) {
        const QList<PdfFile> added = importPdfFiles({args[2]}, DatabaseManager::shared());
        // Success needs exactly one added record with a positive page count, so a file the
        // importer rejects or cannot count gives status 1.
        return added.size() == 1 && added[0].pageCount > 0 ? 0 : 1;
    }
    if (args.size() == 4 && args[1] == QLatin1String("load"))
        return load(args[2].toInt(), args[3].toInt());
    std::fputs("usage: benchmainwindow import FILE.pdf | load DOCS SEALS\n", stderr);
    return 2;
}
