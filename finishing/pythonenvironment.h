#pragma once

// The Python 3 environment the generated scripts run in (edit password,
// digital signing): finding an interpreter and pip, checking pyHanko,
// installing the pinned packages of requirements.txt into the program's own
// virtual environment, and the process-wide cache of the interpreter found.
//
// Every interpreter runs isolated (`python3 -I`, from a private folder), so
// a stray "pyhanko.py" or "pypdf.py" in the user's current folder, or
// PYTHON* variables, never change what runs. Nothing is installed into the
// system's interpreter or the user's site: packages go only into
// privateVenvFolder(), at the pinned versions.
//
// All functions run their commands synchronously on the calling thread
// (through processRunner()), log to the run's log and never throw.

#include <QString>
#include <QStringList>

#include <optional>

class RunContext;
class RunLog;

// The result of the environment check: the interpreter and pip found on
// the search path, or why there is none.
struct PythonLookup {
    std::optional<QString> pythonPath;
    std::optional<QString> pipPath;
    std::optional<QString> error;
};

namespace PythonEnvironment {

// Probes "python3", then "python", then "pip3", "pip", then
// "<python> -m pip --version"; logs "找到Python: ", "找到pip: " or
// "使用 python -m pip". No interpreter: error "未找到Python环境，请安装Python 3".
PythonLookup checkPythonEnvironment(RunLog &log);

// True when `pythonPath -I -c 'from pyhanko.sign import signers; print("OK")'`
// prints "OK".
bool verifyPyHanko(const QString &pythonPath);

// Installs the pinned packages into the private environment (made from
// `basePython` when missing). Logs "开始安装 pyHanko 和相关依赖...",
// "执行安装命令: ", its output and "pyHanko 安装成功" or
// "pyHanko 安装失败，退出码: ". On success the private interpreter is cached.
bool installPyHanko(const QString &basePython, const RunContext &context);

// The environment preparation that starts every signing attempt; once per
// process: a second run that asks while the first prepares waits for it
// and takes its result. With a cached interpreter it returns true at once.
// Otherwise it checks the environment, caches the interpreter found, checks
// that pyHanko imports, and when it does not, uses (or makes) the private
// environment. Reports RunPhase::PythonPreparation progress. Returns false,
// after showing the alert "数字签名初始化失败" through MessageBoxes, when no
// usable environment exists; `failure` gets the reason. After true,
// cachedPythonPath() is the interpreter to run scripts with.
bool prepare(const RunContext &context, QString *failure = nullptr);

// The interpreter a generated script that needs `module` (e.g. "pypdf")
// should run with, without showing any alert or installing anything: the
// cached interpreter; otherwise the one on the search path when it imports
// `module`, else the private environment's when it does. Nothing when no
// interpreter has the module.
std::optional<QString> pythonForScripts(const QString &module, RunLog &log);

// The arguments that run `script` isolated: {"-I", script}.
QStringList isolatedArguments(const QString &script);

// The cache.
std::optional<QString> cachedPythonPath();
std::optional<QString> cachedPipPath();
void storeCache(const std::optional<QString> &pythonPath, const std::optional<QString> &pipPath);
void resetCache(); // tests

// Folders::applicationSupport() + "/Tessaro/python-venv", and its interpreter.
QString privateVenvFolder();
QString privateVenvPython();

// Creates a virtual environment in `folder` with `basePython -I -m venv
// --system-site-packages` (pip comes from the interpreter's bundled wheel;
// nothing is downloaded). True when it exited with 0 and the environment's
// interpreter exists.
bool createVirtualEnvironment(const QString &basePython, const QString &folder, const RunContext &context);

// The packages installed: the lines of requirements.txt ("pyhanko==0.38.0", ...).
QStringList pythonPackages();

// True when `pythonPath -I -c "import <module>"` exits with 0.
bool pythonImports(const QString &pythonPath, const QString &module);

} // namespace PythonEnvironment
