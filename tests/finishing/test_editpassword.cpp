// The edit-password step: owner password only, AES-256 for every password,
// the pypdf script with its QPDF fallback, secrets out of sight.
#include "finishing/editpassword.h"
#include "finishing/pythonenvironment.h"
#include "support/pdftools.h"
#include "support/privatetemporaryfolder.h"
#include "support/scriptedprocessrunner.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct PasswordCase {
    QString password;
    QString revision;       // as qpdf --show-encryption prints it
    QString streamMethod;
};

// Every password gets AES-256 (R6): older revisions would cut a Latin-1
// password to 32 bytes.
const QList<PasswordCase> kPasswords = {
    {QStringLiteral("p\"a'ss\\ word"), QStringLiteral("R = 6"), QStringLiteral("stream encryption method: AESv3")},
    {QStringLiteral("中文密码"), QStringLiteral("R = 6"), QStringLiteral("stream encryption method: AESv3")},
    {QStringLiteral("Latin-1 password longer than thirty-two bytes: é"), QStringLiteral("R = 6"),
     QStringLiteral("stream encryption method: AESv3")},
};

QString showEncryption(const QString &pdf, const QString &password = {})
{
    QStringList arguments{QStringLiteral("--show-encryption")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    arguments << pdf;
    QString output;
    runTool(QStringLiteral("qpdf"), arguments, &output);
    return output;
}

// Opens the file without a password; the outline's first title, or "" when
// it has none; nullopt when it cannot be opened.
std::optional<QString> firstOutlineTitle(const QString &pdfPath)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(pdfPath).constData());
        QPDFOutlineDocumentHelper outlines(pdf);
        if (!outlines.hasOutlines())
            return QString();
        return QString::fromStdString(outlines.getTopLevelOutlines().front().getTitle());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Every test runs with a temporary folder of its own, so that leftovers of
// the script folder can be seen, and with a fresh Python cache.
class EditPasswordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_temporary.isValid());
        PythonEnvironment::resetCache();
        m_input = makeA4Pdf(m_work.filePath(QStringLiteral("stamped 文件.pdf")), 2,
                            FixtureOptions{.withLink = true, .withOutline = true});
        m_output = m_work.filePath(QStringLiteral("temp_password_1.pdf"));
    }
    // Runs the step in a run of its own; `log` gets its lines and
    // `leftovers` what stayed in the run's private folder.
    StepResult protect(const QString &input, const QString &password, QString *log = nullptr,
                       QStringList *leftovers = nullptr)
    {
        TestRun run;
        const StepResult result = EditPassword::apply(input, m_output, password, run.context());
        if (log)
            *log = run.text();
        if (leftovers)
            *leftovers = QDir(run.workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return result;
    }

    void expectProtected(const PasswordCase &c) const
    {
        const QString plain = showEncryption(m_output);
        EXPECT_TRUE(plain.contains(c.revision)) << plain.toStdString();
        EXPECT_TRUE(plain.contains(c.streamMethod)) << plain.toStdString();
        EXPECT_TRUE(plain.contains(QStringLiteral("User password = \n"))) << plain.toStdString();
        EXPECT_TRUE(plain.contains(QStringLiteral("modify other: not allowed"))) << plain.toStdString();
        EXPECT_TRUE(plain.contains(QStringLiteral("print high resolution: allowed"))) << plain.toStdString();
        const QString owner = showEncryption(m_output, c.password);
        EXPECT_TRUE(owner.contains(QStringLiteral("Supplied password is owner password"))) << owner.toStdString();
        if (c.password.size() > 32) { // the whole password counts, not its first 32 bytes
            const QString cut = showEncryption(m_output, c.password.left(32));
            EXPECT_FALSE(cut.contains(QStringLiteral("Supplied password is owner password"))) << cut.toStdString();
        }
        EXPECT_TRUE(qpdfCheck(m_output));
        EXPECT_FALSE(renderPage(m_output, 2).isNull()); // a reader opens it without a password
        EXPECT_EQ(firstOutlineTitle(m_output), QStringLiteral("Chapter 1"));
    }

    QTemporaryDir m_work{QDir::homePath() + QStringLiteral("/edit-password-XXXXXX")};
    PrivateTemporaryFolder m_temporary;
    QString m_input;
    QString m_output;
};

bool requestMentions(const ProcessRequest &request, const QString &text)
{
    return request.program.contains(text) || request.arguments.join(QLatin1Char(' ')).contains(text);
}

} // namespace

TEST_F(EditPasswordTest, scriptProtectsWithOwnerPasswordOnlyAndKeepsTheSecretOutOfSight)
{
    for (const PasswordCase &c : kPasswords) {
        QFile::remove(m_output);
        auto runner = installScriptedRunner([](const ProcessRequest &r) { return ScriptedProcessRunner::runReal(r); });
        QString log;
        QStringList leftovers;
        ASSERT_TRUE(protect(m_input, c.password, &log, &leftovers).isApplied()) << c.password.toStdString();
        expectProtected(c);

        EXPECT_FALSE(log.contains(c.password));
        EXPECT_TRUE(log.contains(QStringLiteral("使用传入的密码设置编辑密码")));
        EXPECT_TRUE(log.contains(QStringLiteral("执行Python密码设置脚本: ")));
        EXPECT_TRUE(log.contains(QStringLiteral("密码设置脚本输出: 密码设置成功")));
        EXPECT_TRUE(log.contains(QStringLiteral("PDF已保存并设置编辑密码到: ") + m_output));
        for (const ProcessRequest &request : runner->requests())
            EXPECT_FALSE(requestMentions(request, c.password));
        // The script ran isolated with the interpreter that has pypdf, not
        // "python3" from the search path through a shell.
        QList<ProcessRequest> scriptRuns;
        for (const ProcessRequest &request : runner->requests())
            if (requestMentions(request, QStringLiteral("set_password_")))
                scriptRuns << request;
        ASSERT_EQ(scriptRuns.size(), 1);
        TestRun probe;
        EXPECT_EQ(scriptRuns.first().program, PythonEnvironment::pythonForScripts(QStringLiteral("pypdf"), probe.log()));
        EXPECT_EQ(scriptRuns.first().arguments.value(0), QStringLiteral("-I"));
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    }
}

TEST_F(EditPasswordTest, failingScriptFallsBackToQpdfAndKeepsTheOutline)
{
    for (const PasswordCase &c : kPasswords) {
        QFile::remove(m_output);
        // The script's interpreter exits with status 1, as it does when pypdf is missing.
        auto runner = installScriptedRunner([](const ProcessRequest &request) -> std::optional<ProcessResult> {
            if (requestMentions(request, QStringLiteral("set_password_")))
                return ScriptedProcessRunner::answer(1, {}, "ModuleNotFoundError: No module named 'pypdf'\n");
            return ScriptedProcessRunner::runReal(request);
        });
        QString log;
        QStringList leftovers;
        ASSERT_TRUE(protect(m_input, c.password, &log, &leftovers).isApplied());
        expectProtected(c);
        EXPECT_TRUE(log.contains(QStringLiteral("执行密码设置脚本失败: ")));
        EXPECT_TRUE(log.contains(QStringLiteral("使用QPDF设置编辑密码")));
        EXPECT_FALSE(log.contains(c.password));
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    }
}

TEST_F(EditPasswordTest, scriptWithoutSuccessMarkerIsAFailureWithoutFallback)
{
    auto runner = installScriptedRunner([](const ProcessRequest &request) -> std::optional<ProcessResult> {
        if (requestMentions(request, QStringLiteral("set_password_")))
            return ScriptedProcessRunner::answer(0, "something else\n");
        return ScriptedProcessRunner::runReal(request);
    });
    QString log;
    const StepResult result = protect(m_input, QStringLiteral("secret"), &log);
    EXPECT_TRUE(result.isFailed());
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_FALSE(QFile::exists(m_output));
    EXPECT_TRUE(log.contains(QStringLiteral("设置密码失败\n")));
}

TEST_F(EditPasswordTest, unreadableInputFailsOnBothRoutes)
{
    QFile broken(m_work.filePath(QStringLiteral("broken.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a pdf");
    broken.close();
    QString log;
    EXPECT_TRUE(protect(broken.fileName(), QStringLiteral("secret"), &log).isFailed());
    EXPECT_FALSE(QFile::exists(m_output));
    EXPECT_TRUE(log.contains(QStringLiteral("设置密码失败: ")));
}

// An empty password is nothing to do; a password with a NUL in it cannot be
// represented and is refused with a message rather than cut short.
TEST_F(EditPasswordTest, emptyAndUnrepresentablePasswords)
{
    QString log;
    const StepResult empty = protect(m_input, QString(), &log);
    EXPECT_TRUE(empty.isSkipped());
    EXPECT_TRUE(log.contains(QStringLiteral("不需要设置密码")));
    const StepResult withNul = protect(m_input, QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), &log);
    EXPECT_TRUE(withNul.isFailed());
    EXPECT_TRUE(withNul.reason.contains(QStringLiteral("空字符")));
    EXPECT_FALSE(QFile::exists(m_output));
}

TEST_F(EditPasswordTest, noInterpreterGoesStraightToTheLibraryRoute)
{
    auto runner = installScriptedRunner([](const ProcessRequest &request) -> std::optional<ProcessResult> {
        if (ScriptedProcessRunner::commandLineOf(request).startsWith(QStringLiteral("which ")))
            return ScriptedProcessRunner::answer(1, "not found\n");
        return std::nullopt;
    });
    QString log;
    ASSERT_TRUE(protect(m_input, kPasswords.first().password, &log).isApplied());
    expectProtected(kPasswords.first());
    EXPECT_TRUE(log.contains(QStringLiteral("执行密码设置脚本失败: 未找到可用的Python环境")));
}
