// The facade keeps the documented names working: each one hands over to the
// unit that does the work, reading the user defaults where documented.
#include "generation/sealgenerator.h"
#include "platform/settings.h"
#include "support/recordingpresenter.h"
#include "support/stampingfixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(SealGeneratorFacade, passesAndStepsReadTheUserDefaults)
{
    QTemporaryDir dir;
    auto boxes = installRecordingPresenter();
    const QString in = makeA4Pdf(dir.filePath(QStringLiteral("facade.pdf")), 2);
    Seal seal = sealRecord(7, makeSealPng(dir.filePath(QStringLiteral("seal.png"))));
    seal.batchSeal = true;

    Settings::setValue(QStringLiteral("enablePassword"), true);
    Settings::setValue(QStringLiteral("password"), QStringLiteral("facade-owner"));
    // With enablePassword on, the file is encrypted with the stored value as owner password, which
    // the qpdf check below confirms; the recorder must hold exactly one success box.
    const GenerationResult result = SealGenerator::generateSealedFile(pdfRecord(in), {}, {seal}, true);
    ASSERT_TRUE(result.success);
    QString encryption;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=facade-owner"),
                                     *result.outputPath},
            &encryption);
    EXPECT_TRUE(encryption.contains(QStringLiteral("Supplied password is owner password")));
    ASSERT_EQ(boxes->boxes().size(), 1);
    EXPECT_EQ(boxes->boxes().first().title, QStringLiteral("生成成功"));

    QList<std::pair<int, int>> progress;
    const BatchGenerationResult batch = SealGenerator::generateSealedFilesForBatch(
        {pdfRecord(in)}, {seal}, false, [&](int done, int total) { progress.append({done, total}); });
    EXPECT_TRUE(batch.success);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 1}}));

    // A password passed in wins; without one the switch decides.
    const QString out = dir.filePath(QStringLiteral("protected.pdf"));
    // A passed password is applied; once the switch is off and none is passed, applyPasswordOnly
    // reports false.
    EXPECT_TRUE(SealGenerator::applyPasswordOnly(in, out, QStringLiteral("passed")));
    Settings::setValue(QStringLiteral("enablePassword"), false);
    EXPECT_FALSE(SealGenerator::applyPasswordOnly(in, dir.filePath(QStringLiteral("none.pdf")), std::nullopt));
    // Nothing else resets the defaults in this test, so both keys are removed by hand.
    Settings::remove(QStringLiteral("enablePassword"));
    Settings::remove(QStringLiteral("password"));

    // "2-3" lies inside the limit of 5 pages, so it comes back unchanged as the pair (2, 3).
    EXPECT_EQ(SealGenerator::parsePageRange(QStringLiteral("2-3"), MaxPage{5}), std::make_pair(2, 3));
    // 60.0 seconds is written as minutes, seconds and milliseconds: 1, 0 and 0.
    EXPECT_EQ(SealGenerator::formatTimeInterval(60.0), QStringLiteral("1分0秒0毫秒"));
    // The A4 fixture page measures 595 by 842 points.
    EXPECT_EQ(SealGenerator::getPDFPageSize(in), QSizeF(595, 842));
}

} // namespace
