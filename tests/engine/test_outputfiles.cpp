// Output folder choice, names, replacing the output and the messages.
#include "engine/outputfiles.h"
#include "engine/sealgenerator.h"
#include "support/recordingpresenter.h"
#include "support/stampingfixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray readText(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct NameCase {
    QString fileName;
    QString expected;
};

TEST(OutputFiles, collisionNameKeepsTheExtension)
{
    const QDateTime time(QDate(2025, 1, 1), QTime(9, 30, 0));
    const NameCase cases[] = {
        {"contract.pdf", "contract_20250101_093000.pdf"},
        {"a.b.PDF", "a.b_20250101_093000.PDF"},
        {"noext", "noext_20250101_093000"},
        {"合同.pdf", "合同_20250101_093000.pdf"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(OutputFiles::collisionName(c.fileName, time), c.expected) << c.fileName.toStdString();
}

TEST(OutputFiles, temporaryStampedFilesAreUnique)
{
    const QString a = OutputFiles::newTemporaryStampedPath();
    const QString b = OutputFiles::newTemporaryStampedPath();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("temp_sealed_")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".pdf")));
}

TEST(OutputFiles, installReplacesAWholeFileOrFallsBackToTheCollisionName)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.pdf");
    writeText(source, "new content");

    // An existing file is replaced by the complete new one, 0644.
    const QString target = dir.filePath("out.pdf");
    writeText(target, "old content");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OutputFiles::Installed installed = OutputFiles::installOutput(source, target, true);
    ASSERT_TRUE(installed.ok);
    EXPECT_EQ(installed.path, target);
    EXPECT_EQ(readText(target), "new content");
    EXPECT_EQ(QFile::permissions(target) & 0x7077, // owner, group, other (not the "user" bits)
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // A folder in the way: the collision name, the folder left alone.
    const QString blocked = dir.filePath("blocked.pdf");
    QDir().mkpath(blocked + "/inside");
    installed = OutputFiles::installOutput(source, blocked, true);
    ASSERT_TRUE(installed.ok);
    EXPECT_NE(installed.path, blocked);
    EXPECT_TRUE(QFileInfo(installed.path).fileName().startsWith(QStringLiteral("blocked_")));
    EXPECT_EQ(readText(installed.path), "new content");
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());

    // Without the fallback (batch mode) the copy fails and leaves nothing behind.
    const QString other = dir.filePath("other.pdf");
    QDir().mkpath(other + "/inside");
    installed = OutputFiles::installOutput(source, other, false);
    EXPECT_FALSE(installed.ok);
    EXPECT_FALSE(installed.error.isEmpty());
    EXPECT_TRUE(filesStartingWith(dir.path(), QStringLiteral(".other")).isEmpty());

    // A source that cannot be read.
    installed = OutputFiles::installOutput(dir.filePath("missing.pdf"), dir.filePath("x.pdf"), true);
    EXPECT_FALSE(installed.ok);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.pdf")));
    EXPECT_TRUE(filesStartingWith(dir.path(), QStringLiteral(".x.pdf")).isEmpty());
}

TEST(OutputFiles, targetPathAvoidsOnlyWhatCannotBeReplaced)
{
    QTemporaryDir dir;
    EXPECT_EQ(OutputFiles::chooseTargetPath(dir.path(), "a.pdf"), dir.filePath("a.pdf"));
    writeText(dir.filePath("b.pdf"), "x");
    EXPECT_EQ(OutputFiles::chooseTargetPath(dir.path(), "b.pdf"), dir.filePath("b.pdf"));
    EXPECT_EQ(readText(dir.filePath("b.pdf")), "x"); // kept until the new file is complete
    QDir().mkpath(dir.filePath("c.pdf"));
    const QString c = OutputFiles::chooseTargetPath(dir.path(), "c.pdf");
    EXPECT_TRUE(QFileInfo(c).fileName().startsWith("c_"));
}

struct HintCase {
    QString error;
    bool hint;
};

TEST(OutputFiles, copyFailureTextAddsTheHintForPermissionErrors)
{
    const HintCase cases[] = {
        {"Permission denied", true},
        {"You don't have permission to save", true},
        {"Operation not permitted", true},
        {"没有权限", true},
        {"No space left on device", false},
    };
    for (const HintCase &c : cases) {
        const QString text = OutputFiles::copyFailureText(c.error);
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存盖章文件: ") + c.error));
        EXPECT_EQ(text.contains(QStringLiteral("\n\n请检查应用权限设置：\n1. 打开 系统设置 > 隐私与安全性 > 文件和文件夹\n"
                                               "2. 找到 Tessaro 应用\n3. 确保已开启 桌面 和 文档 的访问权限")),
                  c.hint)
            << c.error.toStdString();
    }
}

// The stamping pass with the output folder and file in various states.
class OutputThroughPass : public ::testing::Test {
protected:
    void SetUp() override { m_seal = makeSealPng(m_dir.filePath("seal.png")); }
    void TearDown() override
    {
        // Put the user's folders back as they were.
        for (const QString &folder : {Folders::desktop(), Folders::documents()}) {
            if (QFileInfo(folder).isFile())
                QFile::remove(folder);
        }
        if (!m_savedTmp.isNull())
            qputenv("TMPDIR", m_savedTmp);
    }
    GenerationResult stamp(const QString &pdf)
    {
        return SealGenerator::generateSealedFile(pdfRecord(pdf), {placedItem(1, 7, 1, 50, 50)},
                                                 {sealRecord(7, m_seal)}, true);
    }
    // Replaces `folder` (which must not exist yet or be empty) with a regular file.
    static void blockFolder(const QString &folder)
    {
        QDir(folder).removeRecursively();
        writeText(folder, "not a folder");
    }

    QTemporaryDir m_dir;
    QString m_seal;
    QByteArray m_savedTmp;
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

TEST_F(OutputThroughPass, existingOutputIsReplacedAndABlockedNameGetsTheCollisionName)
{
    const QString in = makeA4Pdf(m_dir.filePath("replace_me.pdf"), 1);
    QDir().mkpath(outputFolder());
    const QString target = outputFolder() + QStringLiteral("/replace_me.pdf");
    writeText(target, "an older output");
    GenerationResult result = stamp(in);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(*result.outputPath, target);
    EXPECT_TRUE(qpdfCheck(target));
    EXPECT_TRUE(filesStartingWith(outputFolder(), QStringLiteral("replace_me_")).isEmpty());

    const QString blockedIn = makeA4Pdf(m_dir.filePath("blocked_name.pdf"), 1);
    QDir().mkpath(outputFolder() + QStringLiteral("/blocked_name.pdf"));
    result = stamp(blockedIn);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(QFileInfo(*result.outputPath).fileName().startsWith(QStringLiteral("blocked_name_")));
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    EXPECT_TRUE(QFileInfo(outputFolder() + QStringLiteral("/blocked_name.pdf")).isDir());
    ASSERT_FALSE(m_boxes->boxes().isEmpty());
    EXPECT_TRUE(m_boxes->boxes().last().text.endsWith(*result.outputPath));
}

TEST_F(OutputThroughPass, unusableDesktopSendsTheOutputToDocuments)
{
    QDir(Folders::desktop()).removeRecursively();
    blockFolder(Folders::desktop());
    const QString in = makeA4Pdf(m_dir.filePath("to_documents.pdf"), 1);
    const GenerationResult result = stamp(in);
    ASSERT_TRUE(result.success);
    const QString expected = Folders::documents() + QStringLiteral("/Tessaro盖章文件/to_documents.pdf");
    EXPECT_EQ(*result.outputPath, expected);
    EXPECT_TRUE(qpdfCheck(expected));
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("生成成功"));
    EXPECT_TRUE(m_boxes->boxes()[0].text.endsWith(QStringLiteral("盖章文件已保存到: ") + expected));
}

TEST_F(OutputThroughPass, noUsableFolderFailsWithTheFolderMessage)
{
    QTemporaryDir tmp;
    QDir(Folders::desktop()).removeRecursively();
    QDir(Folders::documents()).removeRecursively();
    blockFolder(Folders::desktop());
    blockFolder(Folders::documents());
    const QString blockedTmp = tmp.filePath("tmpfile");
    writeText(blockedTmp, "x");
    m_savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", blockedTmp.toUtf8());
    const QString in = makeA4Pdf(m_dir.filePath("nowhere.pdf"), 1);
    const GenerationResult result = stamp(in);
    EXPECT_FALSE(result.success);
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("生成失败"));
    EXPECT_TRUE(m_boxes->boxes()[0].text.startsWith(QStringLiteral("无法创建输出文件夹: ")));
    EXPECT_TRUE(m_boxes->boxes()[0].text.endsWith(
        QStringLiteral("\n\n请检查应用权限设置：\n系统设置 > 隐私与安全性 > 文件和文件夹")));
}

} // namespace
