#include "engine/sealgenerator.h"
#include "finishing/commandrunner.h"
#include "support/generationlogtext.h"
#include "support/scriptedprocessrunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString expectedShell()
{
    return QFileInfo(QStringLiteral("/bin/zsh")).isExecutable() ? QStringLiteral("/bin/zsh")
                                                                 : QStringLiteral("/bin/sh");
}

} // namespace

TEST(CommandRunner, returnsStandardOutputOfTheCommand)
{
    const CommandOutcome outcome = SealGenerator::runCommand(QStringLiteral("printf 'hello\\n世界'"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, QStringLiteral("hello\n世界"));
    EXPECT_TRUE(outcome.errorDomain.isEmpty());
}

TEST(CommandRunner, runsThroughZshWhenPresentElseSh)
{
    auto runner = installScriptedRunner();
    SealGenerator::runCommand(QStringLiteral("true"));
    ASSERT_EQ(runner->requests().size(), 1);
    const ProcessRequest request = runner->requests().first();
    EXPECT_EQ(CommandShell::shellPath(), expectedShell());
    EXPECT_EQ(request.program, expectedShell());
    EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("true")}));
}

TEST(CommandRunner, nonZeroStatusIsCommandErrorWithThatCode)
{
    for (const int status : {1, 3, 42, 255}) {
        const CommandOutcome outcome = SealGenerator::runCommand(
            QStringLiteral("echo out; echo err >&2; exit %1").arg(status));
        EXPECT_FALSE(outcome.ok) << status;
        EXPECT_EQ(outcome.errorDomain, QStringLiteral("CommandError"));
        EXPECT_EQ(outcome.errorCode, status);
        EXPECT_EQ(outcome.errorDescription, QStringLiteral("out\n\nerr\n"));
        EXPECT_TRUE(generationLogText().contains(QStringLiteral("命令执行失败，退出码: %1").arg(status)));
    }
}

TEST(CommandRunner, standardErrorWithStatusZeroIsOnlyLogged)
{
    const CommandOutcome outcome =
        SealGenerator::runCommand(QStringLiteral("echo result; echo 'warning-7f3a' >&2"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, QStringLiteral("result\n"));
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("命令错误: warning-7f3a")));
}

TEST(CommandRunner, severalMegabytesOnBothPipesDoNotBlock)
{
    // Interleaved writes: a runner that drained only one pipe before the end
    // would leave the child stuck on the other one.
    const CommandOutcome outcome = SealGenerator::runCommand(QStringLiteral(
        "i=0; while [ $i -lt 40 ]; do head -c 100000 /dev/zero | tr '\\0' a; "
        "head -c 100000 /dev/zero | tr '\\0' b >&2; i=$((i+1)); done"));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output.size(), 4000000);
    EXPECT_EQ(outcome.output.count(QLatin1Char('a')), 4000000);
}

TEST(CommandRunner, secretsReachTheChildButNeitherTheCommandLineNorTheLog)
{
    auto runner = installScriptedRunner();
    const QString secret = QStringLiteral("s3cr3t \"密码\" '$HOME'");
    const CommandOutcome outcome = SealGenerator::runCommand(
        QStringLiteral("printf '%s' \"$TESSARO_TEST_SECRET\"; printf '%s' \"$TESSARO_TEST_SECRET\" >&2; exit 2"),
        {{QStringLiteral("TESSARO_TEST_SECRET"), secret}});
    EXPECT_EQ(outcome.output, secret);
    EXPECT_FALSE(outcome.errorDescription.contains(secret));
    EXPECT_FALSE(generationLogText().contains(secret));
    ASSERT_EQ(runner->requests().size(), 1);
    EXPECT_FALSE(runner->requests().first().arguments.join(QLatin1Char(' ')).contains(secret));
    EXPECT_EQ(runner->requests().first().extraEnvironment.value(QStringLiteral("TESSARO_TEST_SECRET")), secret);
}

TEST(CommandRunner, quotedWordsReachTheCommandUnchanged)
{
    const QStringList words = {QStringLiteral("plain"), QStringLiteral("with space"),
                               QStringLiteral("it's"), QStringLiteral("$HOME `id` $(id)"),
                               QStringLiteral("pyhanko[pkcs12]"), QStringLiteral("*"),
                               QStringLiteral("back\\slash \"dq\""), QStringLiteral("中文 路径"),
                               QStringLiteral("line\nbreak"), QString()};
    for (const QString &word : words) {
        const CommandOutcome outcome =
            SealGenerator::runCommand(QStringLiteral("printf '%s' ") + CommandShell::quote(word));
        EXPECT_TRUE(outcome.ok) << word.toStdString();
        EXPECT_EQ(outcome.output, word);
    }
}

struct WhichCase {
    const char *output;
    std::optional<QString> expected;
};

TEST(CommandRunner, whichProbeNeedsASlashInTheTrimmedOutput)
{
    const QList<WhichCase> cases = {
        {"/usr/bin/python3\n", QStringLiteral("/usr/bin/python3")},
        {"  /opt/py/bin/python3 \n\n", QStringLiteral("/opt/py/bin/python3")},
        {"python3 not found\n", std::nullopt},
        {"python3: aliased to python3.11\n", std::nullopt},
        {"", std::nullopt},
        {"\n  \n", std::nullopt},
    };
    for (const WhichCase &c : cases) {
        auto runner = installScriptedRunner([&](const ProcessRequest &) {
            return ScriptedProcessRunner::answer(1, c.output);
        });
        EXPECT_EQ(CommandShell::which(QStringLiteral("python3")), c.expected) << c.output;
        ASSERT_EQ(runner->requests().size(), 1);
        const ProcessRequest request = runner->requests().first();
        EXPECT_EQ(request.program, expectedShell());
        EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("which python3")}));
        EXPECT_TRUE(request.mergeChannels);
    }
}

TEST(CommandRunner, whichProbeFindsRealProgramsOnly)
{
    EXPECT_EQ(CommandShell::which(QStringLiteral("sh")).value_or(QString()).endsWith(QStringLiteral("/sh")),
              true);
    EXPECT_FALSE(CommandShell::which(QStringLiteral("tessaro-no-such-program-5d1c")));
}

TEST(CommandRunner, cleanTempFilesRemovesExistingFilesAndSkipsMissingOnesSilently)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("temp_watermark_a1.pdf"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QString missing = dir.filePath(QStringLiteral("temp_password_missing-9b2e.pdf"));

    SealGenerator::cleanTempFiles({present, missing});
    EXPECT_FALSE(QFileInfo::exists(present));
    const QString log = generationLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("清理临时文件: temp_watermark_a1.pdf")));
    EXPECT_FALSE(log.contains(QStringLiteral("temp_password_missing-9b2e.pdf")));
}
