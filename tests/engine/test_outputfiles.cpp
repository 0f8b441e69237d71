// Output folder choice, names, replacing the output and the messages.
#include "engine/outputfiles.h"
#include "generation/stampingrun.h"
#include "support/privatetemporaryfolder.h"
#include "support/recordingpresenter.h"
#include "support/stampingfixtures.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An ASSERT here ends only this helper; a failed open leaves the file unwritten and the caller's
// own checks then fail.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The open is not checked, so a missing path reads as empty.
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
    // The time stamp, date digits then time digits, goes before the last dot only, so a.b.PDF
    // keeps a.b and its upper-case extension, and a name without a dot gets it at the end.
    const NameCase cases[] = {
        {"contract.pdf", "contract_20250101_093000.pdf"},
        {"a.b.PDF", "a.b_20250101_093000.PDF"},
        {"noext", "noext_20250101_093000"},
        {"合同.pdf", "合同_20250101_093000.pdf"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(OutputFiles::collisionName(c.fileName, time), c.expected) << c.fileName.toStdString();
}

TEST(OutputFiles, installReplacesAWholeFileOrFallsBackToTheCollisionName)
{
    TestRun run;
    RunLog &log = run.log();
    QTemporaryDir dir;
    const QString source = dir.filePath("source.pdf");
    writeText(source, "new content");

    // An existing file is replaced by the complete new one, 0644.
    const QString target = dir.filePath("out.pdf");
    writeText(target, "old content");
    // The target is 0600 before the install; the replaced file must come out 0644, not keep the
    // old mode.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OutputFiles::Installed installed = OutputFiles::installOutput(source, target, OutputFiles::WhenBlocked::UseCollisionName, log);
    ASSERT_TRUE(installed.ok);
    EXPECT_EQ(installed.path, target);
    EXPECT_EQ(readText(target), "new content");
    EXPECT_EQ(QFile::permissions(target) & 0x7077, // owner, group, other (not the "user" bits)
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // A folder in the way: the collision name, the folder left alone.
    const QString blocked = dir.filePath("blocked.pdf");
    // A non-empty folder at the target name cannot be replaced by a file.
    QDir().mkpath(blocked + "/inside");
    installed = OutputFiles::installOutput(source, blocked, OutputFiles::WhenBlocked::UseCollisionName, log);
    ASSERT_TRUE(installed.ok);
    EXPECT_NE(installed.path, blocked);
    // The fallback name is the collision name, so it starts with the base name and an underscore.
    EXPECT_TRUE(QFileInfo(installed.path).fileName().startsWith(QStringLiteral("blocked_")));
    EXPECT_EQ(readText(installed.path), "new content");
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());

    // Without the fallback (batch mode) the copy fails and leaves nothing behind.
    const QString other = dir.filePath("other.pdf");
    QDir().mkpath(other + "/inside");
    // Fail mode offers no fallback name.
    installed = OutputFiles::installOutput(source, other, OutputFiles::WhenBlocked::Fail, log);
    EXPECT_FALSE(installed.ok);
    EXPECT_FALSE(installed.error.isEmpty());
    // No leftover part file: nothing whose name starts with a dot and the target's name may
    // remain.
    EXPECT_TRUE(filesStartingWith(dir.path(), QStringLiteral(".other")).isEmpty());

    // A source that cannot be read.
    installed = OutputFiles::installOutput(dir.filePath("missing.pdf"), dir.filePath("x.pdf"), OutputFiles::WhenBlocked::UseCollisionName, log);
    EXPECT_FALSE(installed.ok);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.pdf")));
    // After the failed read, neither the target nor a dot-prefixed part file may exist.
    EXPECT_TRUE(filesStartingWith(dir.path(), QStringLiteral(".x.pdf")).isEmpty());
}

TEST(OutputFiles, targetPathAvoidsOnlyWhatCannotBeReplaced)
{
    TestRun run;
    QTemporaryDir dir;
    // Wraps chooseTargetPath for the temporary folder; the source path and the set of paths
    // already used in this run default to empty.
    const auto choose = [&](const QString &name, const QString &source = {}, const QSet<QString> &taken = {}) {
        return OutputFiles::chooseTargetPath(dir.path(), name, source, taken, run.log());
    };
    EXPECT_EQ(choose("a.pdf"), dir.filePath("a.pdf"));
    writeText(dir.filePath("b.pdf"), "x");
    // An existing regular file is chosen as it stands; its contents stay until installOutput
    // replaces it.
    EXPECT_EQ(choose("b.pdf"), dir.filePath("b.pdf"));
    EXPECT_EQ(readText(dir.filePath("b.pdf")), "x"); // kept until the new file is complete
    QDir().mkpath(dir.filePath("c.pdf"));
    // A folder cannot be replaced, so a collision name is chosen.
    EXPECT_TRUE(QFileInfo(choose("c.pdf")).fileName().startsWith("c_"));

    // The source itself is never the target: stamping a copy that lies in
    // the output folder must not overwrite it.
    EXPECT_TRUE(QFileInfo(choose("b.pdf", dir.filePath("b.pdf"))).fileName().startsWith("b_"));
    // A name this run already wrote (two documents of one name in a batch).
    const QString first = choose("d.pdf", {}, {});
    // With the first path marked as taken, the same name yields a collision name.
    const QString second = choose("d.pdf", {}, {first});
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(second).fileName().startsWith("d_"));
    // With both taken, the third choice must differ from the second as well.
    EXPECT_NE(choose("d.pdf", {}, {first, second}), second);
}

// A full output folder (a file-size limit fails write() the same way) gives
// the system's reason, keeps the previous output and leaves no part file.
TEST(OutputFiles, fullFolderGivesTheSystemsReasonAndKeepsThePreviousOutput)
{
    TestRun run;
    QTemporaryDir dir;
    const QString source = dir.filePath("source.pdf");
    // 64 KiB of data, far over the 1024-byte limit set below, so writing the copy must fail.
    writeText(source, QByteArray(64 * 1024, 'x'));
    const QString target = dir.filePath("out.pdf");
    writeText(target, "the previous output");
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ turns going over the file-size limit from killing the process into write()
    // failing with EFBIG.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so the previous limits can be set back afterwards without
    // privileges.
    struct rlimit tiny = previous;
    tiny.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The install runs under the tiny limit; the next two lines restore the limit and the signal
    // handler before any check, so later writes in this process are not cut short.
    const OutputFiles::Installed installed = OutputFiles::installOutput(source, target, OutputFiles::WhenBlocked::UseCollisionName, run.log());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(installed.ok);
    // The error text is the system's own message for EFBIG, decoded from the local encoding.
    EXPECT_EQ(installed.error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(readText(target), "the previous output");
    EXPECT_TRUE(filesStartingWith(dir.path(), QStringLiteral(".out.pdf")).isEmpty());
}

// The output folder must be this user's own: one another user made (in
// the shared temporary folder, say) could have its files swapped.
TEST(OutputFiles, outputFolderMustBelongToTheUser)
{
    // Giving a folder to another user needs root, so other users skip the test.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    TestRun run;
    const QString folder = Folders::desktop() + QStringLiteral("/Tessaro盖章文件");
    QDir().mkpath(folder);
    // The folder is handed to another user id and opened to everyone.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    QString error;
    // The interactive choice refuses the desktop folder and uses the documents folder instead,
    // writing to the run log that the desktop folder belongs to another user and is not used.
    const auto chosen = OutputFiles::chooseOutputFolder(run.log(), &error);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, Folders::documents() + QStringLiteral("/Tessaro盖章文件"));
    EXPECT_TRUE(run.text().contains(QStringLiteral("无法创建桌面文件夹: 文件夹属于其他用户，不安全")));
    QString batchError;
    // The batch variant has no fallback and fails with a reason.
    EXPECT_FALSE(OutputFiles::desktopOutputFolder(&batchError));
    EXPECT_FALSE(batchError.isEmpty());

    // A folder of the user's own that others may write to is made private.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // An own folder that is world-writable is accepted after its group and other write bits are
    // removed, which the stat check below reads as mode & 0022 == 0.
    ASSERT_TRUE(OutputFiles::desktopOutputFolder(&batchError));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0022, 0u);
}

struct HintCase {
    QString error;
    bool hint;
};

TEST(OutputFiles, copyFailureTextAddsTheFolderHintForPermissionErrors)
{
    // Permission-like texts in English or Chinese and a read-only file system earn the folder
    // hint; a full disk does not.
    const HintCase cases[] = {
        {"Permission denied", true},
        {"You don't have permission to save", true},
        {"Operation not permitted", true},
        {"没有权限", true},
        {"Read-only file system", true},
        {"No space left on device", false},
    };
    for (const HintCase &c : cases) {
        const QString text = OutputFiles::copyFailureText(c.error);
        // The text always begins with the fixed prefix and the system's error, and never refers to
        // system settings.
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存盖章文件: ") + c.error));
        EXPECT_EQ(text.contains(QStringLiteral("\n\n请检查文件夹权限：\n桌面文件夹 ") + Folders::desktop()), c.hint)
            << c.error.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("系统设置")));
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
    }
    // Runs one stamping pass with a single placed seal and messages on, so the boxes the pass
    // shows can be read afterwards.
    GenerationResult stamp(const QString &pdf)
    {
        StampingRun run(RunOptions{});
        return run.stampDocument(pdfRecord(pdf), {placedItem(1, 7, 1, 50, 50)}, {sealRecord(7, m_seal)},
                                 ShowMessages::Yes);
    }
    // Replaces `folder` (which must not exist yet or be empty) with a regular file.
    static void blockFolder(const QString &folder)
    {
        QDir(folder).removeRecursively();
        // A regular file at the folder's path makes creating the folder there fail.
        writeText(folder, "not a folder");
    }

    QTemporaryDir m_dir;
    QString m_seal;
    // Tests read the boxes a pass showed through m_boxes->boxes(), each with a title and a text.
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

TEST_F(OutputThroughPass, existingOutputIsReplacedAndABlockedNameGetsTheCollisionName)
{
    const QString in = makeA4Pdf(m_dir.filePath("replace_me.pdf"), 1);
    QDir().mkpath(outputFolder());
    const QString target = outputFolder() + QStringLiteral("/replace_me.pdf");
    // An older output of the same name must be replaced in place.
    writeText(target, "an older output");
    GenerationResult result = stamp(in);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(*result.outputPath, target);
    EXPECT_TRUE(qpdfCheck(target));
    // No collision-named copy: a regular file in the way is replaced, not sidestepped.
    EXPECT_TRUE(filesStartingWith(outputFolder(), QStringLiteral("replace_me_")).isEmpty());

    const QString blockedIn = makeA4Pdf(m_dir.filePath("blocked_name.pdf"), 1);
    // A folder with the output's name forces the collision name.
    QDir().mkpath(outputFolder() + QStringLiteral("/blocked_name.pdf"));
    result = stamp(blockedIn);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(QFileInfo(*result.outputPath).fileName().startsWith(QStringLiteral("blocked_name_")));
    EXPECT_TRUE(qpdfCheck(*result.outputPath));
    EXPECT_TRUE(QFileInfo(outputFolder() + QStringLiteral("/blocked_name.pdf")).isDir());
    ASSERT_FALSE(m_boxes->boxes().isEmpty());
    // The last box ends with where the file went, here the collision path.
    EXPECT_TRUE(m_boxes->boxes().last().text.endsWith(*result.outputPath));
}

TEST_F(OutputThroughPass, unusableDesktopSendsTheOutputToDocuments)
{
    QDir(Folders::desktop()).removeRecursively();
    // The desktop path becomes a regular file, so no output folder can be made under it.
    blockFolder(Folders::desktop());
    const QString in = makeA4Pdf(m_dir.filePath("to_documents.pdf"), 1);
    const GenerationResult result = stamp(in);
    ASSERT_TRUE(result.success);
    const QString expected = Folders::documents() + QStringLiteral("/Tessaro盖章文件/to_documents.pdf");
    EXPECT_EQ(*result.outputPath, expected);
    EXPECT_TRUE(qpdfCheck(expected));
    // A single box, titled as a success, whose text ends with the saved-to line and the documents
    // path.
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("生成成功"));
    EXPECT_TRUE(m_boxes->boxes()[0].text.endsWith(QStringLiteral("盖章文件已保存到: ") + expected));
}

TEST_F(OutputThroughPass, noUsableFolderFailsWithTheFolderMessage)
{
    PrivateTemporaryFolder tmp;
    QDir(Folders::desktop()).removeRecursively();
    QDir(Folders::documents()).removeRecursively();
    blockFolder(Folders::desktop());
    blockFolder(Folders::documents());
    // The same folder name under the private temporary folder is taken by a file too, so no
    // candidate output folder can be made.
    writeText(tmp.filePath(QStringLiteral("Tessaro盖章文件")), "x");
    const QString in = makeA4Pdf(m_dir.filePath("nowhere.pdf"), 1);
    const GenerationResult result = stamp(in);
    EXPECT_FALSE(result.success);
    // The failure reason starts with the cannot-create-output-folder text, and the one box, titled
    // as a failure, repeats it with the folder-permissions hint.
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_TRUE(result.failureReason.startsWith(QStringLiteral("无法创建输出文件夹: ")));
    ASSERT_EQ(m_boxes->boxes().size(), 1);
    EXPECT_EQ(m_boxes->boxes()[0].title, QStringLiteral("生成失败"));
    EXPECT_TRUE(m_boxes->boxes()[0].text.startsWith(QStringLiteral("无法创建输出文件夹: ")));
    EXPECT_TRUE(m_boxes->boxes()[0].text.contains(QStringLiteral("\n\n请检查文件夹权限：\n桌面文件夹 ")));
}

} // namespace
