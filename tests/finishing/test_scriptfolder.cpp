/*
 * Tests ScriptFolder. Constructing one creates a new folder directly inside Folders::temporary()
 * with owner-only permissions, and isValid and errorText report whether that worked. writeFile
 * puts a named file in the folder and returns its path, or returns an empty result and fills the
 * error text without throwing. Destroying the object removes the folder together with everything
 * in it, including files it did not write itself.
 */
#include "finishing/scriptfolder.h"

#include "platform/folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(ScriptFolder, isPrivateInTheTemporaryFolderAndRemovedWithItsContents)
{
    QString path;
    QString script;
    {
        ScriptFolder folder;
        ASSERT_TRUE(folder.isValid()) << folder.errorText().toStdString();
        path = folder.path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), Folders::temporary());
        // Masking with 0x7777 keeps the permission bits. Only the owner and current-user flags may
        // be set, so group and others get no access at all.
        EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                      QFile::WriteUser | QFile::ExeUser);

        QString error;
        const auto written = folder.writeFile(QStringLiteral("set_password_x.py"),
                                              QStringLiteral("print(\"密码设置成功\")\n"), &error);
        ASSERT_TRUE(written) << error.toStdString();
        script = *written;
        EXPECT_EQ(QFileInfo(script).absolutePath(), path);
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("print(\"密码设置成功\")\n"));
        // The written script must not be readable by group or others.
        EXPECT_FALSE(QFileInfo(script).permissions() & (QFile::ReadOther | QFile::ReadGroup));
        // Whatever else lands there goes too.
        QDir(path).mkpath(QStringLiteral("sub/dir"));
        // This file is made directly, not through writeFile, so the later checks prove that
        // removal is recursive. Opening it WriteOnly creates it.
        QFile extra(path + QStringLiteral("/sub/dir/image.png"));
        ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    }
    // The folder went out of scope at the closing brace, so its destructor has already run here.
    EXPECT_FALSE(QFileInfo::exists(script));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ScriptFolder, eachFolderIsNew)
{
    ScriptFolder first;
    ScriptFolder second;
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    // Two folders alive at the same time must not share a path.
    EXPECT_NE(first.path(), second.path());
}

TEST(ScriptFolder, aFileThatCannotBeWrittenIsReportedNotThrown)
{
    ScriptFolder folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    // The subfolder path does not exist, so the write fails. The failure comes back as a false
    // result plus error text.
    EXPECT_FALSE(folder.writeFile(QStringLiteral("no/such/folder/a.py"), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}
