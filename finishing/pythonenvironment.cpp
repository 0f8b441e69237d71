// Finding, checking and installing the Python environment of the generated
// scripts, and the process-wide cache of the interpreter found.
#include "finishing/pythonenvironment.h"

#include "engine/sealgenerator.h"
#include "finishing/commandrunner.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/process.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <mutex>

namespace {

std::mutex cacheMutex;
std::optional<QString> pythonPathCache;
std::optional<QString> pipPathCache;

const QString kPipModuleSuffix = QStringLiteral(" -m pip");

QString decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

ProcessResult runShell(const QString &commandLine, bool mergeChannels)
{
    ProcessRequest request;
    request.program = CommandShell::shellPath();
    request.arguments = {QStringLiteral("-c"), commandLine};
    request.mergeChannels = mergeChannels;
    return processRunner().run(request);
}

QString quotedPackageList()
{
    QStringList words;
    for (const QString &package : pythonPackages())
        words << CommandShell::quote(package); // "pyhanko[pkcs12]" must not be globbed by zsh
    return words.join(QLatin1Char(' '));
}

void showInitialisationAlert(const QString &text)
{
    MessageBoxes::show(QStringLiteral("数字签名初始化失败"), text, {QStringLiteral("确定")});
}

// Runs `<pip> install <packages>` and logs as the installation does.
// Returns the exit status (-1 when it could not run) and, through
// `refusedAsExternallyManaged`, whether pip refused because the interpreter
// is managed by the system (PEP 668).
int runPipInstall(const QString &pipPath, bool *refusedAsExternallyManaged)
{
    const QString commandLine = pipCommandPrefix(pipPath) + QStringLiteral(" install ") + quotedPackageList();
    SealGenerator::log(QStringLiteral("执行安装命令: ") + commandLine);
    const ProcessResult result = runShell(commandLine, false);
    const QString standardOutput = decodeUtf8(result.standardOutput);
    const QString standardError = decodeUtf8(result.standardError);
    SealGenerator::log(QStringLiteral("安装输出: ") + standardOutput);
    if (!standardError.isEmpty())
        SealGenerator::log(QStringLiteral("安装错误: ") + standardError);
    if (refusedAsExternallyManaged)
        *refusedAsExternallyManaged =
            result.exitStatus != 0 &&
            (standardError + standardOutput).contains(QStringLiteral("externally-managed-environment"));
    return result.started ? result.exitStatus : -1;
}

// Creates (when missing) the private virtual environment from `basePython`,
// installs the packages into it and caches its interpreter.
bool installIntoPrivateVenv(const QString &basePython)
{
    const QString folder = privateVenvFolder();
    const QString python = privateVenvPython();
    SealGenerator::log(QStringLiteral("使用私有Python虚拟环境: ") + folder);
    if (!QFileInfo(python).isExecutable() && !createVirtualEnvironment(basePython, folder))
        return false;
    const QString pip = python + kPipModuleSuffix;
    const int status = runPipInstall(pip, nullptr);
    if (status != 0) {
        SealGenerator::log(QStringLiteral("pyHanko 安装失败，退出码: ") + QString::number(status));
        return false;
    }
    storePythonCache(python, pip);
    SealGenerator::log(QStringLiteral("pyHanko 安装成功"));
    return true;
}

// The interpreter a pip command belongs to, for creating the private environment.
QString basePythonFor(const QString &pipPath)
{
    if (const auto cached = SealGenerator::cachedPythonPath())
        return *cached;
    if (pipPath.endsWith(kPipModuleSuffix))
        return pipPath.chopped(kPipModuleSuffix.size());
    return CommandShell::which(QStringLiteral("python3")).value_or(QStringLiteral("python3"));
}

} // namespace

// --- Cache ------------------------------------------------------------------

std::optional<QString> SealGenerator::cachedPythonPath()
{
    std::lock_guard lock(cacheMutex);
    return pythonPathCache;
}

std::optional<QString> SealGenerator::cachedPipPath()
{
    std::lock_guard lock(cacheMutex);
    return pipPathCache;
}

void SealGenerator::resetPythonCache() { storePythonCache(std::nullopt, std::nullopt); }

void storePythonCache(const std::optional<QString> &pythonPath, const std::optional<QString> &pipPath)
{
    std::lock_guard lock(cacheMutex);
    pythonPathCache = pythonPath;
    pipPathCache = pipPath;
}

// --- Paths and small checks ---------------------------------------------------

QString privateVenvFolder() { return Folders::applicationSupport() + QStringLiteral("/Tessaro/python-venv"); }

QString privateVenvPython() { return privateVenvFolder() + QStringLiteral("/bin/python3"); }

QStringList pythonPackages()
{
    return {QStringLiteral("pyhanko"), QStringLiteral("pypdf"), QStringLiteral("pillow"),
            QStringLiteral("pyhanko[pkcs12]")};
}

QString pipCommandPrefix(const QString &pipPath)
{
    if (pipPath.endsWith(kPipModuleSuffix))
        return CommandShell::quote(pipPath.chopped(kPipModuleSuffix.size())) + kPipModuleSuffix;
    return CommandShell::quote(pipPath);
}

bool pythonImports(const QString &pythonPath, const QString &module)
{
    const ProcessResult result = runShell(CommandShell::quote(pythonPath) + QStringLiteral(" -c ") +
                                              CommandShell::quote(QStringLiteral("import ") + module),
                                          true);
    return result.started && result.exitStatus == 0;
}

bool createVirtualEnvironment(const QString &basePython, const QString &folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QString commandLine = CommandShell::quote(basePython) +
                                QStringLiteral(" -m venv --system-site-packages ") +
                                CommandShell::quote(folder);
    SealGenerator::log(QStringLiteral("创建Python虚拟环境: ") + commandLine);
    const ProcessResult result = runShell(commandLine, true);
    const QString python = folder + QStringLiteral("/bin/python3");
    if (result.started && result.exitStatus == 0 && QFileInfo(python).isExecutable())
        return true;
    SealGenerator::log(QStringLiteral("创建Python虚拟环境失败，退出码: ") +
                       QString::number(result.started ? result.exitStatus : -1) + QStringLiteral(" ") +
                       decodeUtf8(result.standardOutput).trimmed());
    return false;
}

// --- The described operations -----------------------------------------------

PythonEnvironment SealGenerator::checkPythonEnvironment()
{
    PythonEnvironment environment;
    for (const QString &name : {QStringLiteral("python3"), QStringLiteral("python")}) {
        if (const auto path = CommandShell::which(name)) {
            log(QStringLiteral("找到Python: ") + *path);
            environment.pythonPath = *path;
            break;
        }
    }
    if (!environment.pythonPath) {
        environment.error = QStringLiteral("未找到Python环境，请安装Python 3");
        return environment;
    }
    for (const QString &name : {QStringLiteral("pip3"), QStringLiteral("pip")}) {
        if (const auto path = CommandShell::which(name)) {
            log(QStringLiteral("找到pip: ") + *path);
            environment.pipPath = *path;
            return environment;
        }
    }
    const ProcessResult pipModule =
        runShell(CommandShell::quote(*environment.pythonPath) + QStringLiteral(" -m pip --version"), true);
    if (pipModule.started && pipModule.exitStatus == 0) {
        log(QStringLiteral("使用 python -m pip"));
        environment.pipPath = *environment.pythonPath + kPipModuleSuffix;
    }
    return environment;
}

bool SealGenerator::verifyPyHanko(const QString &pythonPath)
{
    const ProcessResult result = runShell(
        CommandShell::quote(pythonPath) + QStringLiteral(" -c 'from pyhanko.sign import signers; print(\"OK\")'"),
        true);
    return decodeUtf8(result.standardOutput + result.standardError).contains(QStringLiteral("OK"));
}

bool SealGenerator::installPyHanko(const QString &pipPath)
{
    log(QStringLiteral("开始安装 pyHanko 和相关依赖..."));
    bool externallyManaged = false;
    const int status = runPipInstall(pipPath, &externallyManaged);
    if (status == 0) {
        log(QStringLiteral("pyHanko 安装成功"));
        return true;
    }
    log(QStringLiteral("pyHanko 安装失败，退出码: ") + QString::number(status));
    if (!externallyManaged)
        return false;
    // The system's own Python refuses packages from pip (PEP 668): install
    // into an environment of the application's own instead.
    log(QStringLiteral("系统Python禁止pip安装软件包（externally-managed-environment），改为安装到私有虚拟环境"));
    return installIntoPrivateVenv(basePythonFor(pipPath));
}

bool preparePythonEnvironment()
{
    using SG = SealGenerator;
    if (SG::cachedPythonPath())
        return true;

    SG::log(QStringLiteral("首次使用，检测Python环境..."));
    const PythonEnvironment environment = SG::checkPythonEnvironment();
    if (environment.error) {
        SG::log(QStringLiteral("Python环境检测失败: ") + *environment.error);
        showInitialisationAlert(*environment.error + QStringLiteral("\n\n请安装Python 3后再试。"));
        return false;
    }
    if (!environment.pythonPath) {
        SG::log(QStringLiteral("未找到Python路径"));
        showInitialisationAlert(QStringLiteral("未找到Python环境，请安装Python 3后再试。"));
        return false;
    }
    storePythonCache(environment.pythonPath, environment.pipPath);

    if (SG::verifyPyHanko(*environment.pythonPath)) {
        SG::log(QStringLiteral("pyHanko已安装"));
    } else {
        SG::log(QStringLiteral("pyHanko未安装，尝试自动安装..."));
        const QString venvPython = privateVenvPython();
        if (QFileInfo(venvPython).isExecutable() && SG::verifyPyHanko(venvPython)) {
            SG::log(QStringLiteral("使用已安装pyHanko的私有Python环境: ") + venvPython);
            storePythonCache(venvPython, venvPython + kPipModuleSuffix);
        } else if (!environment.pipPath) {
            // Without pip the packages can still go into a private environment:
            // venv brings its own pip (Debian: python3-venv without python3-pip).
            if (!installIntoPrivateVenv(*environment.pythonPath)) {
                SG::log(QStringLiteral("未找到pip，无法安装pyHanko"));
                showInitialisationAlert(
                    QStringLiteral("未找到pip，无法安装pyHanko库。\n\n请手动安装Python并确保pip可用。"));
                return false;
            }
        } else if (!SG::installPyHanko(*environment.pipPath)) {
            SG::log(QStringLiteral("pyHanko自动安装失败"));
            showInitialisationAlert(QStringLiteral("无法自动安装pyHanko库。\n\n请手动在终端执行以下命令安装：\n"
                                                   "pip3 install pyhanko pypdf pillow pyhanko[pkcs12]"));
            return false;
        }
    }
    if (!SG::cachedPythonPath()) {
        SG::log(QStringLiteral("Python路径未缓存"));
        return false;
    }
    return true;
}

std::optional<QString> pythonForScripts(const QString &module)
{
    if (const auto cached = SealGenerator::cachedPythonPath())
        return cached;
    const PythonEnvironment environment = SealGenerator::checkPythonEnvironment();
    if (environment.pythonPath && pythonImports(*environment.pythonPath, module))
        return environment.pythonPath;
    const QString venvPython = privateVenvPython();
    if (QFileInfo(venvPython).isExecutable() && pythonImports(venvPython, module))
        return venvPython;
    return environment.pythonPath;
}
