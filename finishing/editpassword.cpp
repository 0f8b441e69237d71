/*
 * Protects a PDF with an owner password by running a generated pypdf script, with QPDF as the
 * fallback. apply skips an empty password, fails one holding NUL, and hands any other to
 * applyWithPypdfScript. That function calls runPasswordScript, which embeds only the two absolute
 * paths in the script, passes both passwords through the secrets map under the two variable names,
 * and returns a ScriptRun whose ran flag decides between judging the script's output and calling
 * applyWithQpdf. Success on the script route needs both the success marker in the redacted output
 * and an existing output file; every other ending removes the output.
 */
#include "finishing/editpassword.h"

#include "engine/pdfio.h"
#include "engine/runcontext.h"
#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "finishing/pythonliteral.h"
#include "platform/process.h"
#include "platform/safefile.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// Environment name the script reads the owner password from; it is filled in as %2 and used as the
// secrets key, so both must stay this value.
const QString kPasswordVariable = QStringLiteral("TESSARO_OWNER_PASSWORD");
const QString kOpenPasswordVariable = QStringLiteral("TESSARO_OPEN_PASSWORD");
// Must match the text the script prints on success; applyWithPypdfScript looks for it in the
// output.
const QString kSuccessMarker = QStringLiteral("密码设置成功");
// A protected copy of a long document takes pypdf a while; more than this
// means something is wrong.
constexpr int kScriptTimeoutMs = 10 * 60 * 1000;

// The pypdf script. Only the two paths are put into the text, as Python
// literals; the passwords come from the environment. The output is created
// exclusively with mode 0600 (the run's private folder holds it).
QString passwordScript(const QString &inputPath, const QString &outputPath)
{
    // %1 is the input, %2 the owner variable name, %3 the output and %4 the open variable name,
    // all filled as Python literals by the single arg call below. The permissions drop modify,
    // annotate/form, fill-form and assemble rights.
    return QStringLiteral(
               "from pypdf import PdfReader, PdfWriter\n"
               "from pypdf.constants import UserAccessPermissions\n"
               "import os\n"
               "import sys\n"
               "\n"
               "try:\n"
               "    reader = PdfReader(%1)\n"
               "    # 原文件已加密时用其打开密码（没有打开密码时为空）解密，副本保留该打开密码\n"
               "    open_password = os.environ.get(%4, \"\")\n"
               "    if reader.is_encrypted and not reader.decrypt(open_password):\n"
               "        raise ValueError(\"无法打开加密的PDF文件\")\n"
               "    # 复制整个文档：页面按原顺序，并保留书签、链接和表单\n"
               "    writer = PdfWriter(clone_from=reader)\n"
               "    \n"
               "    # 设置编辑密码（Owner Password）；用户密码沿用原文件的打开密码（通常为空）\n"
               "    owner_password = os.environ.get(%2, \"\")\n"
               "    if not owner_password:\n"
               "        raise ValueError(\"未收到编辑密码\")\n"
               "    permissions = UserAccessPermissions.all() & ~(\n"
               "        UserAccessPermissions.MODIFY | UserAccessPermissions.ADD_OR_MODIFY\n"
               "        | UserAccessPermissions.FILL_FORM_FIELDS | UserAccessPermissions.ASSEMBLE_DOC)\n"
               "    writer.encrypt(user_password=open_password, owner_password=owner_password,\n"
               "                   permissions_flag=permissions, algorithm=\"AES-256\")\n"
               "    \n"
               "    fd = os.open(%3, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)\n"
               "    with os.fdopen(fd, 'wb') as f:\n"
               "        writer.write(f)\n"
               "        f.flush()\n"
               "        os.fsync(f.fileno())\n"
               "    \n"
               "    print(\"密码设置成功\")\n"
               "    sys.exit(0)\n"
               "except Exception as e:\n"
               "    print(f\"设置密码失败: {e}\")\n"
               "    sys.exit(1)\n")
        .arg(pythonStringLiteral(inputPath), pythonStringLiteral(kPasswordVariable), pythonStringLiteral(outputPath),
             pythonStringLiteral(kOpenPasswordVariable));
}

struct ScriptRun {
    // ran is also set when the run was cancelled, which keeps the caller from falling back.
    bool ran = false;  // false: could not be written or run (fall back to QPDF)
    QString output;
    QString error;
};

ScriptRun runPasswordScript(const QString &inputPath, const QString &outputPath, const QString &password,
                            const QString &openPassword, const RunContext &context)
{
    ScriptRun run;
    const auto python = PythonEnvironment::pythonForScripts(QStringLiteral("pypdf"), context.log());
    if (!python) {
        run.error = QStringLiteral("未找到可用的Python环境（需要pypdf）");
        return run;
    }
    // A fresh UUID gives each call a new script name, which writeNew needs.
    const QString scriptPath = context.workFile(QStringLiteral("set_password_") +
                                                QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                QStringLiteral(".py"));
    // The script runs in the run's private folder: its paths are absolute.
    const QString script = passwordScript(QFileInfo(inputPath).absoluteFilePath(), QFileInfo(outputPath).absoluteFilePath());
    if (const auto failure = SafeFile::writeNew(scriptPath, script.toUtf8())) {
        run.error = *failure;
        return run;
    }
    ProcessRequest request;
    request.program = *python;
    request.arguments = PythonEnvironment::isolatedArguments(scriptPath);
    request.workingDirectory = context.workFolder();
    request.timeoutMs = kScriptTimeoutMs;
    context.log(QStringLiteral("执行Python密码设置脚本: ") + CommandShell::quote(*python) + QStringLiteral(" -I ") +
                CommandShell::quote(scriptPath));
    // Passed to runProgram with the passwords, and reused below to redact them from the output.
    const QMap<QString, QString> secrets{{kPasswordVariable, password}, {kOpenPasswordVariable, openPassword}};
    const CommandOutcome outcome = Commands::runProgram(request, secrets, context);
    // The script is deleted before its result is examined, on every path past this point.
    QFile::remove(scriptPath);
    if (outcome.cancelled) {
        // Cancellation counts as ran, so applyWithPypdfScript does not try QPDF after a cancel.
        run.ran = true;
        run.error = QStringLiteral("已取消");
        return run;
    }
    // When runProgram does not report ok, the run counts as not ran and the caller falls back to
    // QPDF.
    if (!outcome.ok) {
        run.error = outcome.errorDescription;
        return run;
    }
    run.ran = true;
    run.output = CommandShell::redact(outcome.output, secrets);
    return run;
}

} // namespace

namespace EditPassword {

StepResult apply(const QString &inputPath, const QString &outputPath, const QString &password,
                 const RunContext &context, const QString &openPassword)
{
    if (password.isEmpty()) {
        context.log(QStringLiteral("不需要设置密码"));
        return StepResult::skipped(QStringLiteral("不需要设置密码"));
    }
    // A NUL character is refused here, before either route runs.
    if (password.contains(QChar(0))) {
        context.log(QStringLiteral("编辑密码包含空字符，无法设置"));
        return StepResult::failed(QStringLiteral("编辑密码包含空字符（\\0），无法设置，请在水印密码设置中修改"));
    }
    context.log(QStringLiteral("使用传入的密码设置编辑密码"));
    return applyWithPypdfScript(inputPath, outputPath, password, context, openPassword);
}

StepResult applyWithPypdfScript(const QString &inputPath, const QString &outputPath, const QString &password,
                                const RunContext &context, const QString &openPassword)
{
    context.log(QStringLiteral("使用pypdf脚本设置编辑密码"));
    if (context.isCancelled())
        return StepResult::cancelled();
    const ScriptRun run = runPasswordScript(inputPath, outputPath, password, openPassword, context);
    // Cancellation after the script returns removes whatever output it may have written.
    if (context.isCancelled()) {
        QFile::remove(outputPath);
        return StepResult::cancelled();
    }
    if (!run.ran) {
        context.log(QStringLiteral("执行密码设置脚本失败: ") + run.error);
        // The output path is cleared so the QPDF route starts with no leftover file there.
        QFile::remove(outputPath);
        return applyWithQpdf(inputPath, outputPath, password, context, openPassword);
    }
    context.log(QStringLiteral("密码设置脚本输出: ") + run.output);
    // The marker alone is not enough; the output file must also exist.
    if (run.output.contains(kSuccessMarker) && QFile::exists(outputPath)) {
        context.log(QStringLiteral("PDF已保存并设置编辑密码到: ") + outputPath);
        return StepResult::applied();
    }
    context.log(QStringLiteral("设置密码失败"));
    QFile::remove(outputPath);
    return StepResult::failed(QStringLiteral("设置密码的脚本报告失败: ") + run.output.trimmed());
}

StepResult applyWithQpdf(const QString &inputPath, const QString &outputPath, const QString &password,
                         const RunContext &context, const QString &openPassword)
{
    context.log(QStringLiteral("使用QPDF设置编辑密码"));
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        // PdfIo::process opens the input with the open password; any std::exception becomes a
        // failure, with no output written.
        PdfIo::process(pdf, inputPath, openPassword);
    } catch (const std::exception &e) {
        context.log(QStringLiteral("无法读取原始PDF文件"));
        return StepResult::failed(QStringLiteral("无法读取文件: ") + QString::fromStdString(e.what()));
    }
    // Both passwords go in as UTF-8 bytes, matching revision 6 encryption.
    const QByteArray owner = password.toUtf8();
    const QByteArray user = openPassword.toUtf8();
    QString error;
    const bool written = PdfIo::writeWith(
        pdf, outputPath,
        [&owner, &user](QPDFWriter &writer) {
            // Stream data is preserved, written as it was read from the input.
            writer.setStreamDataMode(qpdf_s_preserve);
            // The user password is the input's open password (usually none:
            // the document opens freely); the owner password guards changes.
            writer.setR6EncryptionParameters(user.constData(), owner.constData(), true, true, false, false, false,
                                             false, qpdf_r3p_full, true);
        },
        &error);
    // Warnings gathered while reading and writing are logged whether or not the write succeeded.
    for (const QPDFExc &warning : pdf.getWarnings())
        context.log(QStringLiteral("PDF警告: ") + QString::fromStdString(warning.what()));
    if (!written) {
        context.log(QStringLiteral("写入PDF文件失败: ") + error);
        return StepResult::failed(QStringLiteral("无法写入加密文件: ") + error);
    }
    context.log(QStringLiteral("PDF已保存并设置编辑密码到: ") + outputPath);
    return StepResult::applied();
}

} // namespace EditPassword
