// Batch mode: batch seals and batch continuous seals on every document, the
// summary and the progress reports.
#include "generation/stampingrun.h"
#include "support/recordingpresenter.h"
#include "support/stampingfixtures.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets its own temporary folder, a seal PNG written into it by SetUp, and a recording
// presenter. The presenter collects message boxes instead of showing them, so tests can check
// their titles, texts and buttons.
class BatchGeneration : public ::testing::Test {
protected:
    void SetUp() override { m_sealPath = makeSealPng(m_dir.filePath("seal.png")); }

    // A batch seal with id 11 at 60 pt from the left and 80 pt from the top;
    // batchSealsArePlainAndContinuousSealsAreSliced derives its pixel centre from these margins.
    Seal batchSeal() const
    {
        Seal seal = sealRecord(11, m_sealPath, QStringLiteral("batch"));
        seal.batchSeal = true;
        seal.leftMargin = 60;
        seal.topMargin = 80;
        return seal;
    }

    BatchGenerationResult stamp(const QList<PdfFile> &files, const QList<Seal> &seals, ShowMessages show,
                                RunObserver *observer = nullptr)
    {
        // The run is in batch mode, with the other RunOptions fields left empty or false; observer
        // may be null when progress is not being checked.
        StampingRun run(RunOptions{RunMode::Batch, {}, false, {}}, observer);
        return run.stampDocuments(files, seals, show);
    }

    QTemporaryDir m_dir;
    QString m_sealPath;
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

TEST_F(BatchGeneration, summaryCountsFailuresAndProgressIsReported)
{
    const QString good1 = makeA4Pdf(m_dir.filePath("good1.pdf"), 2);
    const QString good2 = makeA4Pdf(m_dir.filePath("good2.pdf"), 1);
    const QString bad = m_dir.filePath("bad.pdf");
    {
        QFile f(bad);
        f.open(QIODevice::WriteOnly);
        // The file starts with a PDF header, so it is rejected by parsing rather than by its name
        // or extension.
        f.write("%PDF-1.7\nthis is not really a PDF\n");
    }
    RecordingObserver observer;
    const BatchGenerationResult result =
        stamp({pdfRecord(good1), pdfRecord(bad), pdfRecord(good2)}, {batchSeal()}, ShowMessages::Yes, &observer);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.successCount, 2);
    EXPECT_EQ(result.failCount, 1);
    ASSERT_TRUE(result.timeString);
    QList<std::pair<int, int>> documents;
    for (const auto &report : observer.reports()) {
        if (report.phase == RunPhase::Documents)
            documents.append({report.done, report.total});
    }
    // One Documents report comes before the first file and one after each file, including the
    // failed middle one, so three files give 0, 1, 2 and 3 out of 3.
    EXPECT_EQ(documents, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    ASSERT_EQ(result.documents.size(), 3);
    EXPECT_EQ(result.documents[1].outcome, RunOutcome::Failed);
    EXPECT_EQ(result.documents[1].failureReason, QStringLiteral("文件已损坏，无法修复"));

    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("批量生成完成"));
    // The summary box carries the time string from the result, the counts 2, 1 and 3, and the
    // failed file with its reason.
    EXPECT_EQ(boxes[0].text, QStringLiteral("生成时间：") + *result.timeString +
                                 QStringLiteral("\n\n成功: 2 个，失败: 1 个，总计: 3 个") +
                                 QStringLiteral("\n\n失败的文件：\nbad.pdf: 文件已损坏，无法修复"));
    EXPECT_EQ(boxes[0].buttons, QStringList({"确定", "打开文件夹"}));
    EXPECT_TRUE(qpdfCheck(outputFolder() + "/good1.pdf"));
    EXPECT_TRUE(qpdfCheck(outputFolder() + "/good2.pdf"));
    // The failed document leaves no output file; only the two good ones are written and must pass
    // qpdf's check.
    EXPECT_FALSE(QFileInfo::exists(outputFolder() + "/bad.pdf"));
}

TEST_F(BatchGeneration, oneDocumentShowsTheSingleSuccessBox)
{
    const QString in = makeA4Pdf(m_dir.filePath("single_batch.pdf"), 1);
    // With a single document, batch mode shows the same success box as a single-document run,
    // naming the saved output path.
    const BatchGenerationResult result = stamp({pdfRecord(in)}, {batchSeal()}, ShowMessages::Yes);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.successCount, 1);
    const auto boxes = m_boxes->boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, QStringLiteral("生成成功"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("生成时间：") + *result.timeString +
                                 QStringLiteral("\n\n盖章文件已保存到: ") + outputFolder() +
                                 QStringLiteral("/single_batch.pdf"));
}

TEST_F(BatchGeneration, emptyListAsksForDocuments)
{
    // An empty document list fails at once: no time string is set, and only the prompt box asking
    // for PDFs is recorded.
    const BatchGenerationResult result = stamp({}, {batchSeal()}, ShowMessages::Yes);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.successCount + result.failCount, 0);
    EXPECT_FALSE(result.timeString);
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes->boxes()[0].text, QStringLiteral("请先选择要生成盖章文件的PDF文件"));
}

// In batch mode a batch seal goes on every listed page at its exact margins,
// unrotated, also when it is bound to a certificate or asks for randomness;
// a page text without pages means every page, and the double-sided rule is
// not applied.
TEST_F(BatchGeneration, batchSealsArePlainAndContinuousSealsAreSliced)
{
    // The page text "abc" contains no page numbers, and double-sided mode, random rotation, random
    // position and a certificate id are set to show that none of them changes the plain batch
    // placement.
    const QString in = makeA4Pdf(m_dir.filePath("plain_rules.pdf"), 4);
    Seal seal = batchSeal();
    seal.pageRange = QStringLiteral("abc");
    seal.printMode = kDoubleSided;
    seal.randomRotation = true;
    seal.randomPosition = true;
    seal.certificateId = 3;
    Seal continuous = sealRecord(12, m_sealPath, QStringLiteral("continuous"));
    continuous.continuousBatchSeal = true;
    continuous.continuousPageRange = QStringLiteral("1-4");
    const BatchGenerationResult result = stamp({pdfRecord(in)}, {seal, continuous}, ShowMessages::No);
    ASSERT_TRUE(result.success);
    const QString out = outputFolder() + "/plain_rules.pdf";
    EXPECT_TRUE(qpdfCheck(out));
    // The seal centre is given in PDF points on an A4 page (595x842) with y counted from the
    // bottom: (60+62, 842-80-62) = (122, 700), where 62 is half the seal's 124-point size.
    const QPointF centre(60 + 62, 842 - 80 - 62);
    for (int page = 1; page <= 4; ++page) {
        const QImage image = renderPage(out, page);
        // Bluish on the left and reddish on the right of the centre means the image was placed in
        // its own orientation; a rotation would move these colours.
        EXPECT_TRUE(isBluish(pixelAt(image, centre.x() - 28, centre.y()))) << "page " << page;
        EXPECT_TRUE(isReddish(pixelAt(image, centre.x() + 28, centre.y()))) << "page " << page;
        // The continuous seal over pages 1-4 leaves a 31-point slice on each page (124/4) at the
        // right edge, vertically centred at 421 = 842/2.
        EXPECT_TRUE(anyReddish(image, QRectF(595 - 31, 421 - 62, 31, 124))) << "page " << page;
    }
    EXPECT_TRUE(m_boxes->boxes().isEmpty());
}

// Two documents of one name from different folders: neither output is
// lost; the second gets the collision name.
TEST_F(BatchGeneration, sameFileNameFromTwoFoldersKeepsBothOutputs)
{
    // Two files named twin.pdf in different folders; their page counts of 1 and 3 show which
    // output came from which input.
    QDir().mkpath(m_dir.filePath("a"));
    QDir().mkpath(m_dir.filePath("b"));
    const QString first = makeA4Pdf(m_dir.filePath("a/twin.pdf"), 1);
    const QString second = makeA4Pdf(m_dir.filePath("b/twin.pdf"), 3);
    const BatchGenerationResult result =
        stamp({pdfRecord(first), pdfRecord(second)}, {batchSeal()}, ShowMessages::No);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.successCount, 2);
    ASSERT_EQ(result.documents.size(), 2);
    EXPECT_EQ(*result.documents[0].outputPath, outputFolder() + "/twin.pdf");
    EXPECT_TRUE(QFileInfo(*result.documents[1].outputPath).fileName().startsWith(QStringLiteral("twin_")));
    // qpdf --show-npages prints the page count as text, and the result is trimmed before it is
    // compared.
    const auto pagesOf = [](const QString &path) {
        QString pages;
        runTool("qpdf", {"--show-npages", path}, &pages);
        return pages.trimmed();
    };
    EXPECT_EQ(pagesOf(*result.documents[0].outputPath), QStringLiteral("1"));
    EXPECT_EQ(pagesOf(*result.documents[1].outputPath), QStringLiteral("3"));
}

} // namespace
