// Runs one finishing step on a document, for timing from bench/finishing.sh:
//   benchfinishing watermark IN OUT          text watermark (内部资料 仅供参考)
//   benchfinishing password  IN OUT          owner password, script route
//   benchfinishing sign IN N PFX SEAL.png    N visible signatures, pages 1..N
// The PKCS#12 password is read from TESSARO_BENCH_PFX_PASSWORD.
#include "engine/runcontext.h"
#include "finishing/digitalsigning.h"
#include "finishing/editpassword.h"
#include "finishing/watermark.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString step = args.value(0);
    if ((step == QLatin1String("watermark") || step == QLatin1String("password")) && args.size() == 3)
        QFile::remove(args[2]); // the steps write new files only
    if (step == QLatin1String("watermark") && args.size() == 3) {
        WatermarkOptions options;
        options.type = WatermarkType::Text;
        options.text = QStringLiteral("内部资料 仅供参考");
        return Watermark::apply(args[1], args[2], options, RunContext::detached()).isApplied() ? 0 : 1;
    }
    if (step == QLatin1String("password") && args.size() == 3)
        return EditPassword::apply(args[1], args[2], QStringLiteral("Bench-Owner-1"), RunContext::detached()).isApplied()
                   ? 0
                   : 1;
    if (step == QLatin1String("sign") && args.size() == 5) {
        Certificate certificate;
        certificate.name = QStringLiteral("bench");
        certificate.path = args[3];
        certificate.password = qEnvironmentVariable("TESSARO_BENCH_PFX_PASSWORD");
        Seal seal;
        seal.id = 1;
        seal.name = QStringLiteral("bench");
        seal.path = args[4];
        certificate.id = 1;
        seal.certificateId = certificate.id;
        QList<SealedItem> items;
        for (int page = 1; page <= args[2].toInt(); ++page) {
            SealedItem item;
            item.sealId = seal.id;
            item.pageNumber = page;
            item.xPercentage = 60;
            item.yPercentage = 70;
            items.append(item);
        }
        const SigningOutcome outcome = DigitalSigning::signPdf(args[1], {seal}, items, SigningMode::PlacedAndBatch,
                                                               QString(), {certificate}, RunContext::detached());
        if (!outcome.signedFile || !outcome.missing.isEmpty())
            return 1;
        QFile::remove(*outcome.signedFile);
        return 0;
    }
    std::fprintf(stderr, "usage: benchfinishing watermark|password IN OUT | sign IN N PFX SEAL.png\n");
    return 2;
}
