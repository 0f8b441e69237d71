#include "engine/sealgenerator.h"
#include "finishing/pythonenvironment.h"
#include "platform/settings.h"
#include "support/generationlogtext.h"
#include "support/pdftools.h"
#include "support/privatetemporaryfolder.h"
#include "support/scriptedprocessrunner.h"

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

const QList<PasswordCase> kPasswords = {
    {QStringLiteral("p\"a'ss\\ word"), QStringLiteral("R = 4"), QStringLiteral("stream encryption method: AESv2")},
    {QStringLiteral("中文密码"), QStringLiteral("R = 6"), QStringLiteral("stream encryption method: AESv3")},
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
        SealGenerator::resetPythonCache();
        m_input = makeA4Pdf(m_work.filePath(QStringLiteral("stamped 文件.pdf")), 2,
                            FixtureOptions{.withLink = true, .withOutline = true});
        m_output = m_work.filePath(QStringLiteral("temp_password_1.pdf"));
        Settings::remove(QStringLiteral("enablePassword"));
        Settings::remove(QStringLiteral("password"));
    }
    QStringList temporaryLeftovers() const
    {
        return m_temporary.entries();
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
        auto runner = installScriptedRunner();
        ASSERT_TRUE(SealGenerator::applyPasswordOnly(m_input, m_output, c.password)) << c.password.toStdString();
        expectProtected(c);

        const QString log = generationLogText();
        EXPECT_FALSE(log.contains(c.password));
        EXPECT_TRUE(log.contains(QStringLiteral("使用传入的密码设置编辑密码")));
        EXPECT_TRUE(log.contains(QStringLiteral("执行Python密码设置脚本: ")));
        EXPECT_TRUE(log.contains(QStringLiteral("密码设置脚本输出: 密码设置成功")));
        EXPECT_TRUE(log.contains(QStringLiteral("PDF已保存并设置编辑密码到: ") + m_output));
        for (const ProcessRequest &request : runner->requests())
            EXPECT_FALSE(requestMentions(request, c.password));
        // The script ran with the verified interpreter, not "python3" from the search path.
        const QStringList scriptRuns = [&] {
            QStringList lines;
            for (const ProcessRequest &request : runner->requests())
                if (requestMentions(request, QStringLiteral("set_password_")))
                    lines << ScriptedProcessRunner::commandLineOf(request);
            return lines;
        }();
        ASSERT_EQ(scriptRuns.size(), 1);
        EXPECT_TRUE(scriptRuns.first().startsWith(QLatin1Char('\'') + pythonForScripts(QStringLiteral("pypdf")).value()));
        EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(' ').toStdString();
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
            return std::nullopt;
        });
        ASSERT_TRUE(SealGenerator::applyPasswordOnly(m_input, m_output, c.password));
        expectProtected(c);
        const QString log = generationLogText();
        EXPECT_TRUE(log.contains(QStringLiteral("执行密码设置脚本失败: ")));
        EXPECT_TRUE(log.contains(QStringLiteral("applyPasswordUsingPDFKit 被调用")));
        EXPECT_FALSE(log.contains(c.password));
        EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(' ').toStdString();
    }
}

TEST_F(EditPasswordTest, scriptWithoutSuccessMarkerIsAFailureWithoutFallback)
{
    auto runner = installScriptedRunner([](const ProcessRequest &request) -> std::optional<ProcessResult> {
        if (requestMentions(request, QStringLiteral("set_password_")))
            return ScriptedProcessRunner::answer(0, "something else\n");
        return std::nullopt;
    });
    EXPECT_FALSE(SealGenerator::applyPasswordUsingCGPDF(m_input, m_output, QStringLiteral("secret")));
    EXPECT_FALSE(QFile::exists(m_output));
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("设置密码失败\n")));
    EXPECT_TRUE(temporaryLeftovers().isEmpty());
}

TEST_F(EditPasswordTest, unreadableInputFailsOnBothRoutes)
{
    QFile broken(m_work.filePath(QStringLiteral("broken.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a pdf");
    broken.close();
    EXPECT_FALSE(SealGenerator::applyPasswordOnly(broken.fileName(), m_output, QStringLiteral("secret")));
    EXPECT_FALSE(QFile::exists(m_output));
    const QString log = generationLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("设置密码失败: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("无法读取原始PDF文件")));
    EXPECT_TRUE(temporaryLeftovers().isEmpty());
}

struct SwitchCase {
    const char *name;
    std::optional<bool> enablePassword;   // nullopt: not set
    std::optional<QString> storedPassword;
    std::optional<QString> passedPassword;
    bool protects;
};

TEST_F(EditPasswordTest, settingsDecideWhenNoPasswordIsPassedIn)
{
    const QList<SwitchCase> cases = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, false},
        {"switched off", false, QStringLiteral("abc"), std::nullopt, false},
        {"switched on, empty", true, QString(), std::nullopt, false},
        {"switched on, empty passed", true, QString(), QString(), false},
        {"switched on", true, QStringLiteral("abc"), std::nullopt, true},
        {"passed while off", false, std::nullopt, QStringLiteral("xyz"), true},
    };
    for (const SwitchCase &c : cases) {
        QFile::remove(m_output);
        Settings::remove(QStringLiteral("enablePassword"));
        Settings::remove(QStringLiteral("password"));
        if (c.enablePassword)
            Settings::setValue(QStringLiteral("enablePassword"), *c.enablePassword);
        if (c.storedPassword)
            Settings::setValue(QStringLiteral("password"), *c.storedPassword);
        const qsizetype logBefore = generationLogText().size();
        EXPECT_EQ(SealGenerator::applyPasswordOnly(m_input, m_output, c.passedPassword), c.protects) << c.name;
        EXPECT_EQ(QFile::exists(m_output), c.protects) << c.name;
        const QString newLines = generationLogText().mid(logBefore);
        EXPECT_EQ(newLines.contains(QStringLiteral("不需要设置密码")), !c.protects) << c.name;
        if (c.protects) {
            const QString owner = showEncryption(m_output, c.passedPassword.value_or(c.storedPassword.value_or(QString())));
            EXPECT_TRUE(owner.contains(QStringLiteral("Supplied password is owner password"))) << c.name;
        }
    }
}

TEST_F(EditPasswordTest, noInterpreterGoesStraightToTheLibraryRoute)
{
    auto runner = installScriptedRunner([](const ProcessRequest &request) -> std::optional<ProcessResult> {
        if (ScriptedProcessRunner::commandLineOf(request).startsWith(QStringLiteral("which ")))
            return ScriptedProcessRunner::answer(1, "not found\n");
        ADD_FAILURE() << "unexpected command: " << ScriptedProcessRunner::commandLineOf(request).toStdString();
        return ScriptedProcessRunner::answer(127);
    });
    ASSERT_TRUE(SealGenerator::applyPasswordUsingCGPDF(m_input, m_output, QStringLiteral("p\"a'ss\\ word")));
    expectProtected(kPasswords.first());
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("执行密码设置脚本失败: 未找到可用的Python环境")));
}
