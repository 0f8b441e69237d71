// Runs one finishing step on a document, for timing from bench/finishing.sh:
//   benchfinishing watermark IN OUT          text watermark (内部资料 仅供参考)
//   benchfinishing password  IN OUT          owner password, script route
//   benchfinishing sign IN N PFX SEAL.png    N visible signatures, pages 1..N
// The PKCS#12 password is read from TESSARO_BENCH_PFX_PASSWORD.
#include "engine/sealgenerator.h"
#include "platform/settings.h"
#include "store/databasemanager.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString step = args.value(0);
    if (step == QLatin1String("watermark") && args.size() == 3) {
        Settings::setValue(QStringLiteral("watermarkType"), 1);
        Settings::setValue(QStringLiteral("watermarkText"), QStringLiteral("内部资料 仅供参考"));
        return SealGenerator::applyWatermarkOnly(args[1], args[2]) ? 0 : 1;
    }
    if (step == QLatin1String("password") && args.size() == 3)
        return SealGenerator::applyPasswordOnly(args[1], args[2], QStringLiteral("Bench-Owner-1")) ? 0 : 1;
    if (step == QLatin1String("sign") && args.size() == 5) {
        Certificate certificate;
        certificate.name = QStringLiteral("bench");
        certificate.path = args[3];
        certificate.password = qEnvironmentVariable("TESSARO_BENCH_PFX_PASSWORD");
        Seal seal;
        seal.id = 1;
        seal.name = QStringLiteral("bench");
        seal.path = args[4];
        seal.certificateId = DatabaseManager::shared().addCertificate(certificate);
        QList<SealedItem> items;
        for (int page = 1; page <= args[2].toInt(); ++page) {
            SealedItem item;
            item.sealId = seal.id;
            item.pageNumber = page;
            item.xPercentage = 60;
            item.yPercentage = 70;
            items.append(item);
        }
        const auto signedFile = SealGenerator::signPDF(args[1], {seal}, items, false, QString());
        if (!signedFile)
            return 1;
        QFile::remove(*signedFile);
        return 0;
    }
    std::fprintf(stderr, "usage: benchfinishing watermark|password IN OUT | sign IN N PFX SEAL.png\n");
    return 2;
}
