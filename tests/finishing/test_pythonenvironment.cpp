// The Python environment of the generated scripts: finding the interpreter
// and pip, checking pyHanko, installing the pinned packages into the
// program's own environment, the process-wide cache, and isolation from the
// user's current folder.
#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "support/recordingpresenter.h"
#include "support/scriptedprocessrunner.h"
#include "support/testrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

#include <unistd.h>

// The case tables name only the fields that differ from FakeMachine's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A machine as the commands see it: which programs are on the search path,
// whether pip works, where pyHanko is importable, how installing ends.
struct FakeMachine {
    // The defaults describe a machine with python3 and pip3 on the search path, no working pip
    // module, pyHanko importable nowhere, and a venv that can be created and installed into.
    std::optional<QString> python3 = QStringLiteral("/usr/bin/python3");
    // An empty optional makes the which lookup for that name fail with status 1.
    std::optional<QString> python;
    std::optional<QString> pip3 = QStringLiteral("/usr/bin/pip3");
    std::optional<QString> pip;
    // Sets the exit status of `-m pip --version`, the route used to reach pip through the
    // interpreter.
    bool pipModuleWorks = false;
    // The pyHanko import check answers from one of these two flags, chosen by whether the private
    // venv interpreter ran it.
    bool pyHankoInSystem = false;
    bool pyHankoInVenv = false;
    bool venvCreationWorks = true;
    // Exit status of pip install inside the venv; zero also makes pyHanko importable there for the
    // rest of the case.
    int venvInstallStatus = 0;
    // Counts `which python3` lookups; atomic because two threads may send commands at once, and
    // the concurrency test expects exactly one lookup.
    std::atomic<int> whichPython3{0};

    // Answers each request by its command line: which lookups come from the table, interpreter
    // commands are checked for isolation and then matched by their module arguments, and anything
    // else is a test failure with exit status 127.
    std::optional<ProcessResult> answer(const ProcessRequest &request)
    {
        using R = ScriptedProcessRunner;
        const QString line = R::commandLineOf(request);
        if (line.startsWith(QStringLiteral("which "))) {
            // Drops the six characters of "which ", so "which pip3" gives "pip3".
            const QString name = line.mid(6);
            if (name == QStringLiteral("python3"))
                ++whichPython3;
            const std::map<QString, std::optional<QString>> table = {
                {QStringLiteral("python3"), python3}, {QStringLiteral("python"), python},
                {QStringLiteral("pip3"), pip3}, {QStringLiteral("pip"), pip}};
            const auto it = table.find(name);
            // A found program prints its path and exits 0; an unknown name or an empty optional
            // exits 1, as which does.
            if (it != table.end() && it->second)
                return R::answer(0, (*it->second + QLatin1Char('\n')).toUtf8());
            return R::answer(1, (name + QStringLiteral(" not found\n")).toUtf8());
        }
        // Every interpreter runs isolated, from a folder of the program's own.
        EXPECT_EQ(request.arguments.value(0), QStringLiteral("-I")) << line.toStdString();
        EXPECT_FALSE(request.workingDirectory.isEmpty());
        // The working directory must be set and must differ from the test process's current
        // folder.
        EXPECT_NE(request.workingDirectory, QDir::currentPath());
        // Only the exact private venv path counts as the venv interpreter; any other program is
        // treated as the system one.
        const bool inVenv = request.program == PythonEnvironment::privateVenvPython();
        // Drops the leading -I so the matches below see the module arguments first.
        const QStringList args = request.arguments.mid(1);
        if (args.mid(0, 3) == QStringList{"-m", "pip", "--version"})
            return R::answer(pipModuleWorks ? 0 : 1, "pip 23.0.1\n");
        // The pyHanko check is recognised as `-c` with a script beginning with an import from
        // pyhanko.sign.
        if (args.value(0) == QStringLiteral("-c") && args.value(1).startsWith(QStringLiteral("from pyhanko.sign"))) {
            if (inVenv ? pyHankoInVenv : pyHankoInSystem)
                return R::answer(0, "OK\n");
            return R::answer(1, "ModuleNotFoundError: No module named 'pyhanko'\n");
        }
        if (args.mid(0, 2) == QStringList{"-m", "venv"}) {
            if (!venvCreationWorks)
                return R::answer(1, "The virtual environment was not created successfully because ensurepip "
                                    "is not available.\n");
            // Creates the venv bin folder and an owner-executable stub interpreter, so code that
            // later looks for the venv interpreter file finds one.
            QDir().mkpath(PythonEnvironment::privateVenvFolder() + QStringLiteral("/bin"));
            QFile interpreter(PythonEnvironment::privateVenvPython());
            interpreter.open(QIODevice::WriteOnly);
            interpreter.write("#!/bin/sh\n");
            interpreter.close();
            interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return R::answer(0);
        }
        if (args.mid(0, 3) == QStringList{"-m", "pip", "install"}) {
            // pip install is accepted only from the venv interpreter; a zero status makes pyHanko
            // importable there from then on.
            EXPECT_TRUE(inVenv) << "packages go into the program's own environment only";
            if (venvInstallStatus == 0)
                pyHankoInVenv = true;
            return R::answer(venvInstallStatus, "Successfully installed pyhanko\n");
        }
        ADD_FAILURE() << "unexpected command: " << line.toStdString();
        return R::answer(127);
    }
};

// Each test starts and ends with an empty process-wide cache and no private venv folder, because
// both persist beyond a single test.
class PythonEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PythonEnvironment::resetCache();
        QDir(PythonEnvironment::privateVenvFolder()).removeRecursively();
    }
    void TearDown() override
    {
        PythonEnvironment::resetCache();
        QDir(PythonEnvironment::privateVenvFolder()).removeRecursively();
    }

    ScriptedRunnerGuard install(FakeMachine &machine)
    {
        // The lambda holds the machine by reference, so the machine must outlive every use of the
        // returned guard.
        return installScriptedRunner([&machine](const ProcessRequest &r) { return machine.answer(r); });
    }

    // Flattens the recorded requests into command lines so tests can filter them, e.g. for "
    // install ".
    static QStringList commandLines(const ScriptedRunnerGuard &runner)
    {
        QStringList lines;
        for (const ProcessRequest &request : runner->requests())
            lines << ScriptedProcessRunner::commandLineOf(request);
        return lines;
    }
};

// Expected result of checkPythonEnvironment for one machine; nullopt means that field must be
// absent.
struct CheckCase {
    const char *name;
    std::function<void(FakeMachine &)> setUp;
    std::optional<QString> pythonPath;
    std::optional<QString> pipPath;
    std::optional<QString> error;
};

TEST_F(PythonEnvironmentTest, checkFindsInterpreterAndPipByTheDescribedRules)
{
    const QString py = QStringLiteral("/usr/bin/python");
    const QList<CheckCase> cases = {
        {"python3 and pip3", [](FakeMachine &) {}, QStringLiteral("/usr/bin/python3"),
         QStringLiteral("/usr/bin/pip3"), std::nullopt},
        {"only python, pip through -m pip",
         [&](FakeMachine &m) {
             m.python3.reset();
             m.python = py;
             m.pip3.reset();
             // With pip3 and pip both missing, pip is reached as "python -m pip" once the module
             // answers successfully.
             m.pipModuleWorks = true;
         },
         py, py + QStringLiteral(" -m pip"), std::nullopt},
        {"pip when pip3 is missing",
         [](FakeMachine &m) {
             m.pip3.reset();
             m.pip = QStringLiteral("/usr/local/bin/pip");
         },
         QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/local/bin/pip"), std::nullopt},
        {"no pip at all", [](FakeMachine &m) { m.pip3.reset(); }, QStringLiteral("/usr/bin/python3"), std::nullopt,
         std::nullopt},
        {"no interpreter", [](FakeMachine &m) { m.python3.reset(); }, std::nullopt, std::nullopt,
         QStringLiteral("未找到Python环境，请安装Python 3")},
        {"a which answer without a slash is not an interpreter",
         [&](FakeMachine &m) {
             // A which reply without a slash, such as a shell alias, is rejected, so python is
             // used while pip3 still comes from the defaults.
             m.python3 = QStringLiteral("python3: aliased to python3.11");
             m.python = py;
         },
         py, QStringLiteral("/usr/bin/pip3"), std::nullopt},
    };
    TestRun run;
    for (const CheckCase &c : cases) {
        FakeMachine machine;
        // Each case gets a fresh machine and a newly installed runner, while the single run log
        // gathers the messages of all cases.
        c.setUp(machine);
        auto runner = install(machine);
        const PythonLookup environment = PythonEnvironment::checkPythonEnvironment(run.log());
        EXPECT_EQ(environment.pythonPath, c.pythonPath) << c.name;
        EXPECT_EQ(environment.pipPath, c.pipPath) << c.name;
        EXPECT_EQ(environment.error, c.error) << c.name;
    }
    // The shared log must mention the -m pip route and report the interpreter found in the second
    // case.
    EXPECT_TRUE(run.text().contains(QStringLiteral("使用 python -m pip")));
    EXPECT_TRUE(run.text().contains(QStringLiteral("找到Python: /usr/bin/python\n")));
}

// The packages installed are exactly the pinned lines of requirements.txt.
TEST_F(PythonEnvironmentTest, installsThePinnedRequirementsIntoThePrivateEnvironment)
{
    QFile requirements(QStringLiteral(TESSARO_SOURCE_DIR "/requirements.txt"));
    ASSERT_TRUE(requirements.open(QIODevice::ReadOnly));
    QStringList pinned;
    // Only lines containing == count as pinned, trimmed and kept in file order; pythonPackages
    // must equal this list exactly.
    for (const QByteArray &line : requirements.readAll().split('\n')) {
        if (line.contains("=="))
            pinned << QString::fromUtf8(line.trimmed());
    }
    ASSERT_FALSE(pinned.isEmpty());
    EXPECT_EQ(PythonEnvironment::pythonPackages(), pinned);

    FakeMachine machine;
    auto runner = install(machine);
    TestRun run;
    // From the system interpreter, installPyHanko must create a venv with system site packages and
    // then pip install the pinned list with the venv interpreter, in exactly two commands.
    EXPECT_TRUE(PythonEnvironment::installPyHanko(QStringLiteral("/usr/bin/python3"), run.context()));
    const QList<ProcessRequest> requests = runner->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].program, QStringLiteral("/usr/bin/python3"));
    EXPECT_EQ(requests[0].arguments, (QStringList{"-I", "-m", "venv", "--system-site-packages",
                                                  PythonEnvironment::privateVenvFolder()}));
    EXPECT_EQ(requests[1].program, PythonEnvironment::privateVenvPython());
    EXPECT_EQ(requests[1].arguments,
              QStringList({"-I", "-m", "pip", "install", "--disable-pip-version-check"}) + pinned);
    // On success the cache points at the venv interpreter, not at the system one passed in.
    EXPECT_EQ(PythonEnvironment::cachedPythonPath(), PythonEnvironment::privateVenvPython());
    const QString log = run.text();
    EXPECT_TRUE(log.contains(QStringLiteral("开始安装 pyHanko 和相关依赖...")));
    EXPECT_TRUE(log.contains(QStringLiteral("pyHanko 安装成功")));
}

struct PrepareCase {
    const char *name;
    std::function<void(FakeMachine &)> setUp;
    // Whether an owner-executable venv interpreter file exists before prepare runs.
    bool preexistingVenv;
    bool ready;
    std::optional<QString> cachedPython;   // after the preparation
    std::optional<QString> alertText;      // nullopt: no alert
    bool installs;                         // some "pip install" ran
};

TEST_F(PythonEnvironmentTest, preparationOutcomes)
{
    const QString venvPython = PythonEnvironment::privateVenvPython();
    const QString system = QStringLiteral("/usr/bin/python3");
    const QList<PrepareCase> cases = {
        {"pyHanko already there", [](FakeMachine &m) { m.pyHankoInSystem = true; }, false, true, system,
         std::nullopt, false},
        {"installed into the private environment", [](FakeMachine &) {}, false, true, venvPython, std::nullopt,
         true},
        {"without pip too", [](FakeMachine &m) { m.pip3.reset(); }, false, true, venvPython, std::nullopt, true},
        {"environment from an earlier run", [](FakeMachine &m) { m.pyHankoInVenv = true; }, true, true, venvPython,
         std::nullopt, false},
        {"no interpreter", [](FakeMachine &m) { m.python3.reset(); }, false, false, std::nullopt,
         QStringLiteral("未找到Python环境，请安装Python 3\n\n请安装Python 3后再试。"), false},
        {"no pip and no environment",
         [](FakeMachine &m) {
             // Without pip3 and without a venv that can be created, there is no route to install,
             // so prepare gives up with the pip alert and runs no pip install.
             m.pip3.reset();
             m.venvCreationWorks = false;
         },
         false, false, std::nullopt, QStringLiteral("未找到pip，无法安装pyHanko库。\n\n请手动安装Python并确保pip可用。"),
         false},
        {"install fails", [](FakeMachine &m) { m.venvInstallStatus = 1; }, false, false, std::nullopt,
         QStringLiteral("无法自动安装pyHanko库。\n\n请手动在终端执行以下命令安装：\n"
                        "pip3 install pyhanko pypdf pillow pyhanko[pkcs12]"),
         true},
    };
    for (const PrepareCase &c : cases) {
        // SetUp runs again for each case to clear the cache and any venv folder left by the
        // previous case.
        SetUp();
        if (c.preexistingVenv) {
            QDir().mkpath(PythonEnvironment::privateVenvFolder() + QStringLiteral("/bin"));
            QFile interpreter(venvPython);
            ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
            // An empty file with owner execute permission stands for a venv created by an earlier
            // run.
            interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        FakeMachine machine;
        c.setUp(machine);
        auto presenter = installRecordingPresenter();
        auto runner = install(machine);
        TestRun run;
        // For each case, the check compares prepare's result, the cache afterwards and whether an
        // install command ran; an expected alert must be a single box with the fixed title and one
        // button.
        EXPECT_EQ(PythonEnvironment::prepare(run.context()), c.ready) << c.name;
        EXPECT_EQ(PythonEnvironment::cachedPythonPath(), c.cachedPython) << c.name;
        EXPECT_EQ(commandLines(runner).filter(QStringLiteral(" install ")).isEmpty(), !c.installs) << c.name;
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
    PythonEnvironment::storeCache(QStringLiteral("/usr/bin/python3"), std::nullopt);
    TestRun run;
    // A filled cache makes prepare return true without sending any command, not even a which
    // lookup.
    EXPECT_TRUE(PythonEnvironment::prepare(run.context()));
    EXPECT_TRUE(runner->requests().isEmpty());
}

// Two runs that need Python at the same moment: one checks (and would
// install), the other waits and takes the result.
TEST_F(PythonEnvironmentTest, twoRunsAskingAtOnceCheckOnce)
{
    FakeMachine machine;
    auto runner = install(machine);
    TestRun first, second;
    bool readyA = false, readyB = false;
    // Both threads share one fake machine and one runner; the second caller must take the first
    // caller's result rather than look up or install again.
    std::thread a([&] { readyA = PythonEnvironment::prepare(first.context()); });
    std::thread b([&] { readyB = PythonEnvironment::prepare(second.context()); });
    a.join();
    b.join();
    EXPECT_TRUE(readyA && readyB);
    // Exactly one python3 lookup and one pip install across both threads.
    EXPECT_EQ(machine.whichPython3.load(), 1);
    EXPECT_EQ(commandLines(runner).filter(QStringLiteral(" install ")).size(), 1);
}

TEST_F(PythonEnvironmentTest, scriptsPreferAnInterpreterThatHasTheModuleAndDoNotFillTheCache)
{
    // The password step asks for pypdf: the private venv has it, the system does not.
    QDir().mkpath(PythonEnvironment::privateVenvFolder() + QStringLiteral("/bin"));
    QFile interpreter(PythonEnvironment::privateVenvPython());
    ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
    interpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only python3 is found, and `import pypdf` succeeds only with the venv interpreter.
    auto runner = installScriptedRunner([](const ProcessRequest &r) -> std::optional<ProcessResult> {
        const QString line = ScriptedProcessRunner::commandLineOf(r);
        if (line == QStringLiteral("which python3"))
            return ScriptedProcessRunner::answer(0, "/usr/bin/python3\n");
        if (line.startsWith(QStringLiteral("which ")))
            return ScriptedProcessRunner::answer(1, "not found\n");
        if (r.arguments == QStringList{"-I", "-c", "import pypdf"})
            return ScriptedProcessRunner::answer(r.program == PythonEnvironment::privateVenvPython() ? 0 : 1);
        return ScriptedProcessRunner::answer(1);
    });
    TestRun run;
    // The venv interpreter is chosen because it imports pypdf, but choosing it leaves the cache
    // empty.
    EXPECT_EQ(PythonEnvironment::pythonForScripts(QStringLiteral("pypdf"), run.log()),
              PythonEnvironment::privateVenvPython());
    EXPECT_FALSE(PythonEnvironment::cachedPythonPath());

    PythonEnvironment::storeCache(QStringLiteral("/cached/python3"), std::nullopt);
    // Once the cache is filled, its interpreter is returned, even though this runner would fail an
    // import check for that path.
    EXPECT_EQ(PythonEnvironment::pythonForScripts(QStringLiteral("pypdf"), run.log()), QStringLiteral("/cached/python3"));
}

// A "pyhanko.py" or "pypdf.py" lying in the folder the program was started
// from (beside the user's documents, say) is never imported.
TEST_F(PythonEnvironmentTest, strayModulesInTheCurrentFolderAreNotRun)
{
    // Uses the machine's real python3 rather than a scripted runner.
    const auto python = CommandShell::which(QStringLiteral("python3"));
    ASSERT_TRUE(python);
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("ran"));
    for (const char *module : {"pyhanko.py", "pypdf.py"}) {
        QFile stray(folder.filePath(QString::fromLatin1(module)));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        // Each stray module writes the marker file when imported, so the file's existence would
        // prove an import.
        stray.write("open(" + ("\"" + marker + "\"").toUtf8() + ", 'w').write('imported')\n");
    }
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // The folder is both the current directory and on PYTHONPATH; isolated mode must ignore both.
    qputenv("PYTHONPATH", QFile::encodeName(folder.path()));
    const bool verified = PythonEnvironment::verifyPyHanko(*python);
    const bool importsPypdf = PythonEnvironment::pythonImports(*python, QStringLiteral("pypdf"));
    qunsetenv("PYTHONPATH");
    // Restored before the expectations so later tests run from the previous folder and without
    // PYTHONPATH.
    QDir::setCurrent(previous);
    EXPECT_TRUE(verified);
    EXPECT_TRUE(importsPypdf);
    // Both checks must succeed with the installed packages while the marker file never appears.
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// The one real virtual environment: proves the command line of the
// private-environment route works with the interpreter of this machine.
// With the system site packages the environment sees pyHanko at once, so
// nothing is downloaded.
TEST_F(PythonEnvironmentTest, realVenvCommandCreatesAnEnvironmentThatSeesTheSystemPackages)
{
    const auto python = CommandShell::which(QStringLiteral("python3"));
    ASSERT_TRUE(python);
    QTemporaryDir dir;
    // A folder name containing a space checks that the path reaches the venv command as a single
    // argument.
    const QString folder = dir.filePath(QStringLiteral("venv with space"));
    TestRun run;
    ASSERT_TRUE(PythonEnvironment::createVirtualEnvironment(*python, folder, run.context()));
    const QString venvPython = folder + QStringLiteral("/bin/python3");
    EXPECT_TRUE(QFileInfo(venvPython).isExecutable());
    QFile config(folder + QStringLiteral("/pyvenv.cfg"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // With system site packages enabled, the new environment imports the system's pyHanko, so
    // nothing needs downloading.
    EXPECT_TRUE(config.readAll().contains("include-system-site-packages = true"));
    EXPECT_TRUE(PythonEnvironment::verifyPyHanko(venvPython));
    // The venv interpreter must also import pip, which later installs into this environment rely
    // on.
    EXPECT_TRUE(PythonEnvironment::pythonImports(venvPython, QStringLiteral("pip")));
}

} // namespace
