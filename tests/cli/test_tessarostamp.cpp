// The tessaro-stamp command: usage, the single-document pass with the
// store's placed seals, batch mode, message lines and exit status.
#include "store/databasemanager.h"
#include "support/stampingfixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the command with the test's HOME (so the same store, settings and
// Desktop as this process).
CommandRun runStamp(const QStringList &arguments, const QString &workingDirectory = {})
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(TESSARO_STAMP_BINARY), arguments);
    CommandRun run;
    if (!process.waitForStarted(-1))
        return run;
    process.waitForFinished(-1);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

TEST(TessaroStamp, usageAndHelp)
{
    const CommandRun help = runStamp({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("用法: tessaro-stamp")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("Exit status")));

    const CommandRun none = runStamp({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("用法: tessaro-stamp")));

    const CommandRun unknown = runStamp({"--frobnicate", "a.pdf"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("--frobnicate")));
}

TEST(TessaroStamp, singleDocumentUsesThePlacedSealsOfTheStore)
{
    QTemporaryDir dir;
    const QString seal = makeSealPng(dir.filePath("seal.png"));
    const QString in = makeA4Pdf(dir.filePath("cli_single.pdf"), 2);
    DatabaseManager &store = DatabaseManager::shared();
    Seal record = sealRecord(0, seal, QStringLiteral("cli seal"));
    const int64_t sealId = store.addSeal(record);
    ASSERT_GT(sealId, 0);
    SealedItem item = placedItem(0, sealId, 2, 50, 50, 90);
    item.pdfPath = in;
    ASSERT_GT(store.addSealedItem(item), 0);

    // A relative path is the document at that path from the working folder.
    const CommandRun run = runStamp({"cli_single.pdf"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QString out = outputFolder() + QStringLiteral("/cli_single.pdf");
    EXPECT_TRUE(run.out.contains(QStringLiteral("[生成成功] 生成时间：")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("盖章文件已保存到: ") + out));
    EXPECT_TRUE(qpdfCheck(out));
    const QImage page = renderPage(out, 2);
    EXPECT_TRUE(isBluish(pixelAt(page, 297.5, 421 - 28))); // turned 90°: bar below the centre
    EXPECT_FALSE(anyReddish(renderPage(out, 1), QRectF(0, 0, 595, 842)));
}

TEST(TessaroStamp, unreadableSingleDocumentFails)
{
    QTemporaryDir dir;
    writeText(dir.filePath("junk.pdf"), "no pdf here");
    const CommandRun run = runStamp({dir.filePath("junk.pdf")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("[生成失败] 无法读取原始PDF文件")));
}

TEST(TessaroStamp, batchReportsProgressAndTheSummary)
{
    QTemporaryDir dir;
    const QString a = makeA4Pdf(dir.filePath("cli_a.pdf"), 1);
    const QString b = makeA4Pdf(dir.filePath("cli_b.pdf"), 2);
    writeText(dir.filePath("cli_bad.pdf"), "%PDF-1.4\nbroken\n");

    CommandRun run = runStamp({a, dir.filePath("cli_bad.pdf"), b});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("进度: 1/3 ") + a));
    EXPECT_TRUE(run.out.contains(QStringLiteral("进度: 3/3 ") + b));
    EXPECT_TRUE(run.out.contains(QStringLiteral("[批量生成完成] 生成时间：")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("成功: 2 个，失败: 1 个，总计: 3 个")));
    EXPECT_TRUE(qpdfCheck(outputFolder() + QStringLiteral("/cli_b.pdf")));

    run = runStamp({a, b});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("成功: 2 个，失败: 0 个，总计: 2 个")));
}

} // namespace
