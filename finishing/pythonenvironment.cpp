/*
 * Finds a Python 3 interpreter that can run the generated signing scripts and keeps it for the
 * rest of the process. prepare() holds one lock for its whole run and returns at once when the
 * cache is already filled. Otherwise it looks up python and pip on the search path and checks that
 * pyHanko imports there, then tries the private virtual environment, and last creates that
 * environment and installs the pinned packages into it. The interpreter that passes is written to
 * the shared cache, which pythonForScripts() reads first. Every probe goes through
 * runInterpreter(), which adds -I and starts in the root folder.
 */
#include "finishing/pythonenvironment.h"

#include "engine/runcontext.h"
#include "finishing/commandrunner.h"
#include "finishing/pythonrequirements.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <mutex>

namespace {

// A probe gets one minute, creating the virtual environment three minutes, and the package
// install, the longest step, fifteen minutes.
constexpr int kProbeTimeoutMs = 60 * 1000;
constexpr int kVenvTimeoutMs = 3 * 60 * 1000;
constexpr int kInstallTimeoutMs = 15 * 60 * 1000;

// Guards both cached paths, and storeCache() sets the pair under one lock. An empty
// pythonPathCache means no interpreter has been accepted yet.
std::mutex cacheMutex;
std::optional<QString> pythonPathCache;
std::optional<QString> pipPathCache;

// Held for the whole preparation, so two runs never check or install at once.
std::mutex preparationMutex;

// When pip is only reachable as a module, this suffix is added to an interpreter path to form the
// pip command. A pip path can therefore hold a program plus arguments.
const QString kPipModuleSuffix = QStringLiteral(" -m pip");

QString decodeUtf8(const QByteArray &bytes)
{
    // Decoding is stateless, so any invalid UTF-8 sets hasError() and the whole text becomes an
    // empty string instead of text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

// The folder the checks start interpreters in: not the user's current
// folder (with -I it is not searched for modules anyway) but one nobody but
// the system can write to. Scripts run in the run's private folder.
QString probeFolder() { return QDir::rootPath(); }

// Every probe starts here. -I goes before the caller's arguments, stderr is merged into
// standardOutput, and the working folder is the root. With the default empty cancelled hook, a
// probe runs until it exits or times out.
ProcessResult runInterpreter(const QString &python, const QStringList &arguments, int timeoutMs,
                             const std::function<bool()> &cancelled = {})
{
    ProcessRequest request;
    request.program = python;
    request.arguments = QStringList{QStringLiteral("-I")} + arguments;
    request.mergeChannels = true;
    request.workingDirectory = probeFolder();
    request.timeoutMs = timeoutMs;
    request.cancelled = cancelled;
    return processRunner().run(request);
}

void showInitialisationAlert(const QString &text)
{
    MessageBoxes::show(QStringLiteral("数字签名初始化失败"), text, {QStringLiteral("确定")});
}

} // namespace

namespace PythonEnvironment {

std::optional<QString> cachedPythonPath()
{
    std::lock_guard lock(cacheMutex);
    return pythonPathCache;
}

std::optional<QString> cachedPipPath()
{
    std::lock_guard lock(cacheMutex);
    return pipPathCache;
}

void storeCache(const std::optional<QString> &pythonPath, const std::optional<QString> &pipPath)
{
    std::lock_guard lock(cacheMutex);
    pythonPathCache = pythonPath;
    pipPathCache = pipPath;
}

void resetCache() { storeCache(std::nullopt, std::nullopt); }

QString privateVenvFolder() { return Folders::applicationSupport() + QStringLiteral("/Tessaro/python-venv"); }

QString privateVenvPython() { return privateVenvFolder() + QStringLiteral("/bin/python3"); }

QStringList pythonPackages() { return pinnedPythonRequirements(); }

QStringList isolatedArguments(const QString &script) { return {QStringLiteral("-I"), script}; }

bool pythonImports(const QString &pythonPath, const QString &module)
{
    const ProcessResult result =
        runInterpreter(pythonPath, {QStringLiteral("-c"), QStringLiteral("import ") + module}, kProbeTimeoutMs);
    return result.started && result.exitStatus == 0;
}

bool createVirtualEnvironment(const QString &basePython, const QString &folder, const RunContext &context)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    context.log(QStringLiteral("创建Python虚拟环境: ") + CommandShell::quote(basePython) +
                QStringLiteral(" -I -m venv --system-site-packages ") + CommandShell::quote(folder));
    const ProcessResult result = runInterpreter(
        basePython, {QStringLiteral("-m"), QStringLiteral("venv"), QStringLiteral("--system-site-packages"), folder},
        kVenvTimeoutMs, context.childCancelHook());
    const QString python = folder + QStringLiteral("/bin/python3");
    // Exit status 0 is not enough: bin/python3 must also be executable, because that file is what
    // the other functions test to decide whether the environment exists.
    if (result.started && result.exitStatus == 0 && QFileInfo(python).isExecutable())
        return true;
    // -1 stands for a process that never started. The merged output is appended, and it is empty
    // when it is not valid UTF-8.
    context.log(QStringLiteral("创建Python虚拟环境失败，退出码: ") +
                QString::number(result.started ? result.exitStatus : -1) + QLatin1Char(' ') +
                decodeUtf8(result.standardOutput).trimmed());
    return false;
}

PythonLookup checkPythonEnvironment(RunLog &log)
{
    PythonLookup environment;
    for (const QString &name : {QStringLiteral("python3"), QStringLiteral("python")}) {
        if (const auto path = CommandShell::which(name)) {
            log.line(QStringLiteral("找到Python: ") + *path);
            environment.pythonPath = *path;
            break;
        }
    }
    if (!environment.pythonPath) {
        environment.error = QStringLiteral("未找到Python环境，请安装Python 3");
        return environment;
    }
    // A pip executable on the path ends the lookup. The interpreter is asked to run pip as a
    // module only when neither pip3 nor pip exists.
    for (const QString &name : {QStringLiteral("pip3"), QStringLiteral("pip")}) {
        if (const auto path = CommandShell::which(name)) {
            log.line(QStringLiteral("找到pip: ") + *path);
            environment.pipPath = *path;
            return environment;
        }
    }
    const ProcessResult pipModule = runInterpreter(
        *environment.pythonPath, {QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("--version")},
        kProbeTimeoutMs);
    // If that probe also fails, pythonPath is returned with neither pipPath nor error set, and
    // prepare() still treats it as a usable interpreter.
    if (pipModule.started && pipModule.exitStatus == 0) {
        log.line(QStringLiteral("使用 python -m pip"));
        environment.pipPath = *environment.pythonPath + kPipModuleSuffix;
    }
    return environment;
}

bool verifyPyHanko(const QString &pythonPath)
{
    const ProcessResult result = runInterpreter(
        pythonPath, {QStringLiteral("-c"), QStringLiteral("from pyhanko.sign import signers; print(\"OK\")")},
        kProbeTimeoutMs);
    // Success is judged by the printed marker, not by the exit status. With merged channels the
    // marker arrives in standardOutput.
    return decodeUtf8(result.standardOutput + result.standardError).contains(QStringLiteral("OK"));
}

bool installPyHanko(const QString &basePython, const RunContext &context)
{
    context.log(QStringLiteral("开始安装 pyHanko 和相关依赖..."));
    const QString folder = privateVenvFolder();
    const QString python = privateVenvPython();
    context.log(QStringLiteral("使用私有Python虚拟环境: ") + folder);
    // An executable bin/python3 that already exists is reused as it is. Only when it is missing is
    // a new environment built from basePython.
    if (!QFileInfo(python).isExecutable() && !createVirtualEnvironment(basePython, folder, context)) {
        context.log(QStringLiteral("pyHanko 安装失败，退出码: -1"));
        return false;
    }
    // pip runs as a module of the private interpreter, so the packages go into that environment
    // whatever pip the search path offers.
    ProcessRequest request;
    request.program = python;
    request.arguments = QStringList{QStringLiteral("-I"), QStringLiteral("-m"), QStringLiteral("pip"),
                                    QStringLiteral("install"), QStringLiteral("--disable-pip-version-check")} +
                        pythonPackages();
    request.workingDirectory = probeFolder();
    request.timeoutMs = kInstallTimeoutMs;
    context.log(QStringLiteral("执行安装命令: ") + request.program + QLatin1Char(' ') +
                request.arguments.join(QLatin1Char(' ')));
    const CommandOutcome outcome = Commands::runProgram(request, {}, context);
    if (!outcome.ok) {
        context.log(QStringLiteral("pyHanko 安装失败，退出码: ") + QString::number(outcome.errorCode));
        return false;
    }
    // The private interpreter becomes the cached one only after the install succeeds, with its pip
    // stored as a module call.
    storeCache(python, python + kPipModuleSuffix);
    context.log(QStringLiteral("pyHanko 安装成功"));
    return true;
}

bool prepare(const RunContext &context, QString *failure)
{
    // The lock is held to the end, so a second caller waits here and then finds the cache the
    // first caller filled. After a failure the cache stays empty and the next caller repeats every
    // step.
    std::lock_guard preparing(preparationMutex);
    if (cachedPythonPath())
        return true;
    // Shared exit for reported failures. It logs, shows the alert, copies the log line into
    // failure when given, and completes the progress phase so it does not stay at 0 of 1.
    const auto fail = [&](const QString &logLine, const QString &alert) {
        context.log(logLine);
        showInitialisationAlert(alert);
        if (failure)
            *failure = logLine;
        context.progress(RunPhase::PythonPreparation, 1, 1);
        return false;
    };

    context.progress(RunPhase::PythonPreparation, 0, 1);
    context.log(QStringLiteral("首次使用，检测Python环境..."));
    const PythonLookup environment = checkPythonEnvironment(context.log());
    if (environment.error)
        return fail(QStringLiteral("Python环境检测失败: ") + *environment.error,
                    *environment.error + QStringLiteral("\n\n请安装Python 3后再试。"));
    if (!environment.pythonPath)
        return fail(QStringLiteral("未找到Python路径"), QStringLiteral("未找到Python环境，请安装Python 3后再试。"));

    // Order of preference: the search-path interpreter if it already has pyHanko, then an existing
    // private environment that has it, then a fresh install into the private environment.
    if (verifyPyHanko(*environment.pythonPath)) {
        storeCache(environment.pythonPath, environment.pipPath);
        context.log(QStringLiteral("pyHanko已安装"));
    } else {
        context.log(QStringLiteral("pyHanko未安装，尝试自动安装..."));
        const QString venvPython = privateVenvPython();
        if (QFileInfo(venvPython).isExecutable() && verifyPyHanko(venvPython)) {
            context.log(QStringLiteral("使用已安装pyHanko的私有Python环境: ") + venvPython);
            storeCache(venvPython, venvPython + kPipModuleSuffix);
        } else if (!installPyHanko(*environment.pythonPath, context)) {
            // A cancelled run returns without an alert or a final progress report, and failure
            // records only the cancellation.
            if (context.isCancelled()) {
                if (failure)
                    *failure = QStringLiteral("已取消");
                return false;
            }
            // The pip message is used only when the lookup found no pip and no private interpreter
            // exists. Every other failed install gets the general message.
            if (!environment.pipPath && !QFileInfo(venvPython).isExecutable())
                return fail(QStringLiteral("未找到pip，无法安装pyHanko"),
                            QStringLiteral("未找到pip，无法安装pyHanko库。\n\n请手动安装Python并确保pip可用。"));
            return fail(QStringLiteral("pyHanko自动安装失败"),
                        QStringLiteral("无法自动安装pyHanko库。\n\n请手动在终端执行以下命令安装：\n"
                                       "pip3 install pyhanko pypdf pillow pyhanko[pkcs12]"));
        }
    }
    context.progress(RunPhase::PythonPreparation, 1, 1);
    if (!cachedPythonPath()) {
        context.log(QStringLiteral("Python路径未缓存"));
        if (failure)
            *failure = QStringLiteral("Python路径未缓存");
        return false;
    }
    return true;
}

std::optional<QString> pythonForScripts(const QString &module, RunLog &log)
{
    // This does not take the preparation lock. A cached interpreter is returned without checking
    // module, and nothing found here is stored in the cache.
    if (const auto cached = cachedPythonPath())
        return cached;
    const PythonLookup environment = checkPythonEnvironment(log);
    if (environment.pythonPath && pythonImports(*environment.pythonPath, module))
        return environment.pythonPath;
    const QString venvPython = privateVenvPython();
    if (QFileInfo(venvPython).isExecutable() && pythonImports(venvPython, module))
        return venvPython;
    return std::nullopt;
}

} // namespace PythonEnvironment
