#include "engine/sealgenerator.h"
#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "support/generationlogtext.h"
#include "support/recordingpresenter.h"
#include "support/scriptedprocessrunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// The case tables name only the fields that differ from FakeMachine's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

const QString kRefusal = QStringLiteral(
    "error: externally-managed-environment\n\n× This environment is externally managed\n");

// A machine as the shell commands see it: which programs are on the search
// path, whether pip works, where pyHanko is importable, how pip install ends.
struct FakeMachine {
    std::optional<QString> python3 = QStringLiteral("/usr/bin/python3");
    std::optional<QString> python;
    std::optional<QString> pip3 = QStringLiteral("/usr/bin/pip3");
    std::optional<QString> pip;
    bool pipModuleWorks = false;
    bool pyHankoInSystem = false;
    bool pyHankoInVenv = false;
    QByteArray systemInstallError;  // empty: pip install succeeds
    bool venvCreationWorks = true;
    int venvInstallStatus = 0;

    std::optional<ProcessResult> answer(const ProcessRequest &request)
    {
        using R = ScriptedProcessRunner;
        const QString line = R::commandLineOf(request);
        const bool inVenv = line.startsWith(CommandShell::quote(privateVenvPython()));
        if (line.startsWith(QStringLiteral("which "))) {
            const QString name = line.mid(6);
            const std::map<QString, std::optional<QString>> table = {
                {QStringLiteral("python3"), python3}, {QStringLiteral("python"), python},
                {QStringLiteral("pip3"), pip3}, {QStringLiteral("pip"), pip}};
            const auto it = table.find(name);
            if (it != table.end() && it->second)
                return R::answer(0, (*it->second + QLatin1Char('\n')).toUtf8());
            return R::answer(1, (name + QStringLiteral(" not found\n")).toUtf8());
        }
        if (line.contains(QStringLiteral("-m pip --version")))
            return R::answer(pipModuleWorks ? 0 : 1, "pip 23.0.1\n");
        if (line.contains(QStringLiteral("from pyhanko.sign import signers"))) {
            if (inVenv ? pyHankoInVenv : pyHankoInSystem)
                return R::answer(0, "OK\n");
            return R::answer(1, "ModuleNotFoundError: No module named 'pyhanko'\n");
        }
        if (line.contains(QStringLiteral("-m venv --system-site-packages"))) {
            if (!venvCreationWorks)
                return R::answer(1, "The virtual environment was not created successfully because ensurepip "
                                    "is not available.\n");
            QDir().mkpath(privateVenvFolder() + QStringLiteral("/bin"));
            QFile interpreter(privateVenvPython());
            interpreter.open(QIODevice::WriteOnly);
            interpreter.write("#!/bin/sh\n");
            interpreter.close();
            interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return R::answer(0);
        }
        if (line.contains(QStringLiteral(" install "))) {
            if (inVenv) {
                if (venvInstallStatus == 0)
                    pyHankoInVenv = true;
                return R::answer(venvInstallStatus, "Successfully installed pyhanko\n");
            }
            if (systemInstallError.isEmpty()) {
                pyHankoInSystem = true;
                return R::answer(0, "Successfully installed pyhanko\n");
            }
            return R::answer(1, {}, systemInstallError);
        }
        ADD_FAILURE() << "unexpected command: " << line.toStdString();
        return R::answer(127);
    }
};

class PythonEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SealGenerator::resetPythonCache();
        QDir(privateVenvFolder()).removeRecursively();
    }
    void TearDown() override
    {
        SealGenerator::resetPythonCache();
        QDir(privateVenvFolder()).removeRecursively();
    }

    ScriptedRunnerGuard install(FakeMachine &machine)
    {
        return installScriptedRunner([&machine](const ProcessRequest &r) { return machine.answer(r); });
    }

    static QStringList commandLines(const ScriptedRunnerGuard &runner)
    {
        QStringList lines;
        for (const ProcessRequest &request : runner->requests())
            lines << ScriptedProcessRunner::commandLineOf(request);
        return lines;
    }
};

} // namespace

struct CheckCase {
    const char *name;
    FakeMachine machine;
    std::optional<QString> pythonPath;
    std::optional<QString> pipPath;
    std::optional<QString> error;
};

TEST_F(PythonEnvironmentTest, checkFindsInterpreterAndPipByTheDescribedRules)
{
    const QString py = QStringLiteral("/usr/bin/python");
    const QList<CheckCase> cases = {
        {"python3 and pip3", FakeMachine{}, QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/bin/pip3"),
         std::nullopt},
        {"only python, pip through -m pip",
         FakeMachine{.python3 = std::nullopt, .python = py, .pip3 = std::nullopt, .pipModuleWorks = true}, py,
         py + QStringLiteral(" -m pip"), std::nullopt},
        {"pip when pip3 is missing",
         FakeMachine{.pip3 = std::nullopt, .pip = QStringLiteral("/usr/local/bin/pip")},
         QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/local/bin/pip"), std::nullopt},
        {"no pip at all", FakeMachine{.pip3 = std::nullopt}, QStringLiteral("/usr/bin/python3"), std::nullopt,
         std::nullopt},
        {"no interpreter", FakeMachine{.python3 = std::nullopt}, std::nullopt, std::nullopt,
         QStringLiteral("未找到Python环境，请安装Python 3")},
    };
    for (CheckCase c : cases) {
        auto runner = install(c.machine);
        const PythonEnvironment environment = SealGenerator::checkPythonEnvironment();
        EXPECT_EQ(environment.pythonPath, c.pythonPath) << c.name;
        EXPECT_EQ(environment.pipPath, c.pipPath) << c.name;
        EXPECT_EQ(environment.error, c.error) << c.name;
    }
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("使用 python -m pip")));
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("找到Python: /usr/bin/python\n")));
}

TEST_F(PythonEnvironmentTest, aWhichAnswerWithoutSlashIsNotAnInterpreter)
{
    FakeMachine machine{.python3 = QStringLiteral("python3: aliased to python3.11"),
                        .python = QStringLiteral("/usr/bin/python")};
    auto runner = install(machine);
    EXPECT_EQ(SealGenerator::checkPythonEnvironment().pythonPath, QStringLiteral("/usr/bin/python"));
}

TEST_F(PythonEnvironmentTest, installQuotesThePackagesSoTheShellDoesNotGlobThem)
{
    FakeMachine machine{.pip3 = QStringLiteral("/opt/my tools/pip3")};
    auto runner = install(machine);
    EXPECT_TRUE(SealGenerator::installPyHanko(QStringLiteral("/opt/my tools/pip3")));
    EXPECT_EQ(commandLines(runner),
              QStringList{QStringLiteral("'/opt/my tools/pip3' install 'pyhanko' 'pypdf' 'pillow' 'pyhanko[pkcs12]'")});
    const QString log = generationLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("开始安装 pyHanko 和相关依赖...")));
    EXPECT_TRUE(log.contains(QStringLiteral("执行安装命令: '/opt/my tools/pip3' install")));
    EXPECT_TRUE(log.contains(QStringLiteral("pyHanko 安装成功")));
}

TEST_F(PythonEnvironmentTest, pipModuleFormRunsTheQuotedInterpreter)
{
    FakeMachine machine;
    auto runner = install(machine);
    EXPECT_TRUE(SealGenerator::installPyHanko(QStringLiteral("/usr/bin/python3 -m pip")));
    ASSERT_EQ(runner->requests().size(), 1);
    EXPECT_TRUE(commandLines(runner).first().startsWith(QStringLiteral("'/usr/bin/python3' -m pip install ")));
}

TEST_F(PythonEnvironmentTest, externallyManagedRefusalInstallsIntoThePrivateVenv)
{
    FakeMachine machine{.systemInstallError = kRefusal.toUtf8()};
    auto runner = install(machine);
    storePythonCache(QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/bin/pip3"));

    EXPECT_TRUE(SealGenerator::installPyHanko(QStringLiteral("/usr/bin/pip3")));
    const QString venv = privateVenvFolder();
    EXPECT_EQ(venv, QDir::homePath() + QStringLiteral("/.local/share/Tessaro/python-venv"));
    EXPECT_EQ(commandLines(runner),
              (QStringList{
                  QStringLiteral("'/usr/bin/pip3' install 'pyhanko' 'pypdf' 'pillow' 'pyhanko[pkcs12]'"),
                  QStringLiteral("'/usr/bin/python3' -m venv --system-site-packages '") + venv + QLatin1Char('\''),
                  QLatin1Char('\'') + venv +
                      QStringLiteral("/bin/python3' -m pip install 'pyhanko' 'pypdf' 'pillow' 'pyhanko[pkcs12]'"),
              }));
    EXPECT_EQ(SealGenerator::cachedPythonPath(), privateVenvPython());
    EXPECT_EQ(SealGenerator::cachedPipPath(), privateVenvPython() + QStringLiteral(" -m pip"));
}

TEST_F(PythonEnvironmentTest, otherInstallFailuresDoNotTouchTheVenv)
{
    FakeMachine machine{.systemInstallError = "ERROR: Could not find a version that satisfies the requirement\n"};
    auto runner = install(machine);
    EXPECT_FALSE(SealGenerator::installPyHanko(QStringLiteral("/usr/bin/pip3")));
    EXPECT_EQ(runner->requests().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(privateVenvFolder()));
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("pyHanko 安装失败，退出码: 1")));
    EXPECT_TRUE(generationLogText().contains(QStringLiteral("安装错误: ERROR: Could not find")));
}

struct PrepareCase {
    const char *name;
    FakeMachine machine;
    bool preexistingVenv;
    bool ready;
    std::optional<QString> cachedPython;   // after the preparation
    std::optional<QString> alertText;      // nullopt: no alert
    bool installs;                         // some "pip install" ran
};

TEST_F(PythonEnvironmentTest, preparationOutcomes)
{
    const QString venvPython = privateVenvPython();
    const QString system = QStringLiteral("/usr/bin/python3");
    const QList<PrepareCase> cases = {
        {"pyHanko already there", FakeMachine{.pyHankoInSystem = true}, false, true, system, std::nullopt, false},
        {"pip installs it", FakeMachine{}, false, true, system, std::nullopt, true},
        {"Debian: pip refuses, venv", FakeMachine{.systemInstallError = kRefusal.toUtf8()}, false, true,
         venvPython, std::nullopt, true},
        {"Debian without pip: venv", FakeMachine{.pip3 = std::nullopt}, false, true, venvPython, std::nullopt,
         true},
        {"venv from an earlier run", FakeMachine{.pyHankoInVenv = true}, true, true, venvPython, std::nullopt,
         false},
        {"no interpreter", FakeMachine{.python3 = std::nullopt}, false, false, std::nullopt,
         QStringLiteral("未找到Python环境，请安装Python 3\n\n请安装Python 3后再试。"), false},
        {"no pip and no venv", FakeMachine{.pip3 = std::nullopt, .venvCreationWorks = false}, false, false,
         system, QStringLiteral("未找到pip，无法安装pyHanko库。\n\n请手动安装Python并确保pip可用。"), false},
        {"install fails", FakeMachine{.systemInstallError = "network down"}, false, false, system,
         QStringLiteral("无法自动安装pyHanko库。\n\n请手动在终端执行以下命令安装：\n"
                        "pip3 install pyhanko pypdf pillow pyhanko[pkcs12]"),
         true},
    };
    for (PrepareCase c : cases) {
        SetUp();
        if (c.preexistingVenv) {
            QDir().mkpath(privateVenvFolder() + QStringLiteral("/bin"));
            QFile interpreter(venvPython);
            ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
            interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        auto presenter = installRecordingPresenter();
        auto runner = install(c.machine);
        EXPECT_EQ(preparePythonEnvironment(), c.ready) << c.name;
        EXPECT_EQ(SealGenerator::cachedPythonPath(), c.cachedPython) << c.name;
        const QStringList lines = commandLines(runner);
        EXPECT_EQ(lines.filter(QStringLiteral(" install ")).isEmpty(), !c.installs) << c.name;
        if (c.alertText) {
            ASSERT_EQ(presenter->boxes().size(), 1) << c.name;
            EXPECT_EQ(presenter->boxes().first().title, QStringLiteral("数字签名初始化失败"));
            EXPECT_EQ(presenter->boxes().first().text, *c.alertText) << c.name;
            EXPECT_EQ(presenter->boxes().first().buttons, QStringList{QStringLiteral("确定")});
        } else {
            EXPECT_TRUE(presenter->boxes().isEmpty()) << c.name;
        }
    }
}

TEST_F(PythonEnvironmentTest, aFilledCacheIsTakenAsReadyWithoutAnyCommand)
{
    FakeMachine machine;
    auto runner = install(machine);
    storePythonCache(QStringLiteral("/usr/bin/python3"), std::nullopt);
    EXPECT_TRUE(preparePythonEnvironment());
    EXPECT_TRUE(runner->requests().isEmpty());
}

TEST_F(PythonEnvironmentTest, failedInstallStillFillsTheCacheSoLaterAttemptsSkipTheCheck)
{
    FakeMachine machine{.systemInstallError = "network down"};
    auto presenter = installRecordingPresenter();
    auto runner = install(machine);
    EXPECT_FALSE(preparePythonEnvironment());
    const qsizetype commandsAfterFirst = runner->requests().size();
    EXPECT_TRUE(preparePythonEnvironment());
    EXPECT_EQ(runner->requests().size(), commandsAfterFirst);
    const QString log = generationLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("首次使用，检测Python环境...")));
    EXPECT_TRUE(log.contains(QStringLiteral("pyHanko未安装，尝试自动安装...")));
    EXPECT_TRUE(log.contains(QStringLiteral("pyHanko自动安装失败")));
}

TEST_F(PythonEnvironmentTest, scriptsPreferAnInterpreterThatHasTheModuleAndDoNotFillTheCache)
{
    // The password step asks for pypdf: the private venv has it, the system does not.
    QDir().mkpath(privateVenvFolder() + QStringLiteral("/bin"));
    QFile interpreter(privateVenvPython());
    ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
    interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto runner = installScriptedRunner([](const ProcessRequest &r) -> std::optional<ProcessResult> {
        const QString line = ScriptedProcessRunner::commandLineOf(r);
        if (line == QStringLiteral("which python3"))
            return ScriptedProcessRunner::answer(0, "/usr/bin/python3\n");
        if (line.startsWith(QStringLiteral("which ")))
            return ScriptedProcessRunner::answer(1, "not found\n");
        if (line.endsWith(QStringLiteral("'import pypdf'")))
            return ScriptedProcessRunner::answer(line.startsWith(CommandShell::quote(privateVenvPython())) ? 0 : 1);
        return ScriptedProcessRunner::answer(1);
    });
    EXPECT_EQ(pythonForScripts(QStringLiteral("pypdf")), privateVenvPython());
    EXPECT_FALSE(SealGenerator::cachedPythonPath());

    storePythonCache(QStringLiteral("/cached/python3"), std::nullopt);
    EXPECT_EQ(pythonForScripts(QStringLiteral("pypdf")), QStringLiteral("/cached/python3"));
}

// The one real virtual environment: proves the command line the PEP 668
// route uses works with the interpreter of this machine. With the system
// site packages the environment sees pyHanko at once, so nothing is downloaded.
TEST_F(PythonEnvironmentTest, realVenvCommandCreatesAnEnvironmentThatSeesTheSystemPackages)
{
    const auto python = CommandShell::which(QStringLiteral("python3"));
    ASSERT_TRUE(python);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("venv with space"));
    ASSERT_TRUE(createVirtualEnvironment(*python, folder));
    const QString venvPython = folder + QStringLiteral("/bin/python3");
    EXPECT_TRUE(QFileInfo(venvPython).isExecutable());
    QFile config(folder + QStringLiteral("/pyvenv.cfg"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("include-system-site-packages = true"));
    EXPECT_TRUE(SealGenerator::verifyPyHanko(venvPython));
    EXPECT_TRUE(pythonImports(venvPython, QStringLiteral("pip")));
}
