// Prepares the seal library of a benchmark run in the current HOME:
//   benchlibrary SEAL.png DOC.pdf PAGES
// adds one seal placed on every page of DOC.pdf, a continuous batch seal over
// all pages and a batch seal on every page.
#include "store/databasemanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: benchlibrary SEAL.png DOC.pdf PAGES\n");
        return 2;
    }
    const QString sealPath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString docPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int pages = QString::fromLocal8Bit(argv[3]).toInt();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    DatabaseManager &store = DatabaseManager::shared();

    Seal placed;
    placed.name = QStringLiteral("placed");
    placed.path = sealPath;
    placed.addedTime = now;
    const int64_t placedId = store.addSeal(placed);

    Seal continuous = placed;
    continuous.name = QStringLiteral("continuous");
    continuous.continuousBatchSeal = true;
    store.addSeal(continuous);

    Seal batch = placed;
    batch.name = QStringLiteral("batch");
    batch.batchSeal = true;
    batch.leftMargin = 60;
    batch.topMargin = 60;
    store.addSeal(batch);

    for (int p = 1; p <= pages; ++p) {
        SealedItem item;
        item.pdfPath = docPath;
        item.sealId = placedId;
        item.pageNumber = p;
        item.xPercentage = 50;
        item.yPercentage = 70;
        item.rotation = 15;
        item.addedTime = now;
        store.addSealedItem(item);
    }
    return 0;
}
