#pragma once

// The Python 3 environment the generated scripts run in (edit password,
// digital signing): finding an interpreter and pip, checking and installing
// pyHanko, pypdf and Pillow, and the process-wide cache of the interpreter
// found. SealGenerator::checkPythonEnvironment, verifyPyHanko,
// installPyHanko, cachedPythonPath, cachedPipPath and resetPythonCache are
// defined in pythonenvironment.cpp too.
//
// All functions run their commands synchronously on the calling thread
// (through processRunner()), log through SealGenerator::log and never throw.
// The cache is meant for one stamping pass at a time.

#include <QString>
#include <QStringList>

#include <optional>

// The environment preparation that starts every signing attempt. With a
// cached interpreter it returns true at once. Otherwise it checks the
// environment, caches the interpreter (and pip) it found, checks that
// pyHanko imports and installs the packages when it does not: with pip when
// the interpreter allows it, else (pip refuses because the system Python is
// externally managed, or there is no pip) into the private virtual
// environment privateVenvFolder(), whose interpreter then replaces the
// cached one. A private environment left by an earlier run that already has
// pyHanko is used without installing anything. Returns false, after showing
// the alert "数字签名初始化失败" through MessageBoxes, when no usable
// environment exists; the signing attempt then ends. After true,
// SealGenerator::cachedPythonPath() is the interpreter to run scripts with.
bool preparePythonEnvironment();

// The interpreter a generated script that needs `module` (e.g. "pypdf")
// should run with, without showing any alert or installing anything: the
// cached interpreter when there is one; otherwise (after the environment
// check, whose result is NOT cached so that the signing step still checks
// and installs pyHanko) the interpreter found on the search path when it
// imports `module`, else the private environment when it does, else the
// interpreter found on the search path. nullopt: no interpreter at all.
std::optional<QString> pythonForScripts(const QString &module);

// Folders::applicationSupport() + "/Tessaro/python-venv".
QString privateVenvFolder();
// The private environment's interpreter (it may not exist).
QString privateVenvPython();

// Creates a virtual environment in `folder` with `basePython -m venv
// --system-site-packages` (pip comes from the interpreter's bundled wheel;
// nothing is downloaded). Logs the command line. True when it exited with 0
// and the environment's interpreter exists.
bool createVirtualEnvironment(const QString &basePython, const QString &folder);

// The packages the scripts import, in install order.
QStringList pythonPackages();

// The start of a shell command line that runs `pipPath`: a pip path becomes
// one quoted word, "<interpreter> -m pip" becomes the quoted interpreter
// followed by "-m pip".
QString pipCommandPrefix(const QString &pipPath);

// True when `pythonPath -c "import <module>"` exits with 0.
bool pythonImports(const QString &pythonPath, const QString &module);

// Replaces the cache (tests, and the switch to the private environment).
void storePythonCache(const std::optional<QString> &pythonPath, const std::optional<QString> &pipPath);
