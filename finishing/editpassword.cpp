// The edit-password step: protects a stamped PDF with an owner (edit)
// password and no user (open) password. The work is done by a generated
// pypdf script run with the verified interpreter; when the script cannot be
// written or run, QPDF writes the protected copy instead.
//
// The password never appears in a script file, on a command line or in the
// log: the script reads it from its environment (TESSARO_OWNER_PASSWORD).
// Passwords of Latin-1 characters get 128-bit AES (R4), as readers expect
// them in that encoding; any other password gets AES-256 (R6), whose
// passwords are UTF-8, so that a Chinese password works in every reader.
// Either way the document opens without a password and allows printing,
// copying and accessibility, while changing it needs the owner password.
#include "engine/sealgenerator.h"

#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "finishing/pythonliteral.h"
#include "finishing/scriptfolder.h"
#include "platform/settings.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QSaveFile>
#include <QUuid>

namespace {

const QString kPasswordVariable = QStringLiteral("TESSARO_OWNER_PASSWORD");
const QString kSuccessMarker = QStringLiteral("密码设置成功");

bool isLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

// The pypdf script. Only the two paths and the algorithm name are put into
// the text, as Python literals; the password comes from the environment.
QString passwordScript(const QString &inputPath, const QString &outputPath, const QString &password)
{
    const QString algorithm = isLatin1(password) ? QStringLiteral("AES-128") : QStringLiteral("AES-256");
    return QStringLiteral(
               "from pypdf import PdfReader, PdfWriter\n"
               "from pypdf.constants import UserAccessPermissions\n"
               "import os\n"
               "import sys\n"
               "\n"
               "try:\n"
               "    reader = PdfReader(%1)\n"
               "    # 复制整个文档：页面按原顺序，并保留书签、链接和表单\n"
               "    writer = PdfWriter(clone_from=reader)\n"
               "    \n"
               "    # 设置编辑密码（Owner Password），不设置用户密码\n"
               "    owner_password = os.environ.get(%2, \"\")\n"
               "    if not owner_password:\n"
               "        raise ValueError(\"未收到编辑密码\")\n"
               "    permissions = UserAccessPermissions.all() & ~(\n"
               "        UserAccessPermissions.MODIFY | UserAccessPermissions.ADD_OR_MODIFY\n"
               "        | UserAccessPermissions.FILL_FORM_FIELDS | UserAccessPermissions.ASSEMBLE_DOC)\n"
               "    writer.encrypt(user_password=\"\", owner_password=owner_password, use_128bit=True,\n"
               "                   permissions_flag=permissions, algorithm=%3)\n"
               "    \n"
               "    with open(%4, 'wb') as f:\n"
               "        writer.write(f)\n"
               "    \n"
               "    print(\"密码设置成功\")\n"
               "    sys.exit(0)\n"
               "except Exception as e:\n"
               "    print(f\"设置密码失败: {e}\")\n"
               "    sys.exit(1)\n")
        .arg(pythonStringLiteral(inputPath), pythonStringLiteral(kPasswordVariable),
             pythonStringLiteral(algorithm), pythonStringLiteral(outputPath));
}

// Runs the script; nullopt when it could not be written or run (the caller
// then falls back to QPDF), else its standard output.
std::optional<QString> runPasswordScript(const QString &inputPath, const QString &outputPath,
                                         const QString &password)
{
    using SG = SealGenerator;
    const auto python = pythonForScripts(QStringLiteral("pypdf"));
    if (!python) {
        SG::log(QStringLiteral("执行密码设置脚本失败: 未找到可用的Python环境"));
        return std::nullopt;
    }
    const ScriptFolder folder; // removed with the script on every path out of here
    QString error;
    const auto script = folder.writeFile(
        QStringLiteral("set_password_") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
            QStringLiteral(".py"),
        passwordScript(inputPath, outputPath, password), &error);
    if (!script) {
        SG::log(QStringLiteral("执行密码设置脚本失败: ") + error);
        return std::nullopt;
    }
    const QString commandLine = CommandShell::quote(*python) + QLatin1Char(' ') + CommandShell::quote(*script);
    SG::log(QStringLiteral("执行Python密码设置脚本: ") + commandLine);
    const CommandOutcome outcome = SG::runCommand(commandLine, {{kPasswordVariable, password}});
    if (!outcome.ok) {
        SG::log(QStringLiteral("执行密码设置脚本失败: ") + outcome.errorDescription);
        return std::nullopt;
    }
    SG::log(QStringLiteral("密码设置脚本输出: ") + CommandShell::redact(outcome.output, {{kPasswordVariable, password}}));
    return outcome.output;
}

} // namespace

bool SealGenerator::applyPasswordOnly(const QString &inputURL, const QString &outputURL,
                                      const std::optional<QString> &password)
{
    QString effective;
    if (password && !password->isEmpty()) {
        log(QStringLiteral("使用传入的密码设置编辑密码"));
        effective = *password;
    } else {
        const bool enabled = Settings::boolValue(QStringLiteral("enablePassword"), false);
        log(QStringLiteral("编辑密码开关: ") + (enabled ? QStringLiteral("开启") : QStringLiteral("关闭")));
        if (!enabled) {
            log(QStringLiteral("不需要设置密码"));
            return false;
        }
        effective = Settings::stringValue(QStringLiteral("password"));
    }
    if (effective.isEmpty()) {
        log(QStringLiteral("不需要设置密码"));
        return false;
    }
    return applyPasswordUsingCGPDF(inputURL, outputURL, effective);
}

bool SealGenerator::applyPasswordUsingCGPDF(const QString &inputURL, const QString &outputURL,
                                            const QString &password)
{
    log(QStringLiteral("applyPasswordUsingCGPDF 被调用"));
    if (password.isEmpty()) {
        log(QStringLiteral("不需要设置密码"));
        return false;
    }
    const auto output = runPasswordScript(inputURL, outputURL, password);
    if (!output)
        return applyPasswordUsingPDFKit(inputURL, outputURL, password);
    if (output->contains(kSuccessMarker)) {
        log(QStringLiteral("PDF已保存并设置编辑密码到: ") + outputURL);
        return true;
    }
    log(QStringLiteral("设置密码失败"));
    return false;
}

bool SealGenerator::applyPasswordUsingPDFKit(const QString &inputURL, const QString &outputURL,
                                             const QString &password)
{
    log(QStringLiteral("applyPasswordUsingPDFKit 被调用"));
    if (password.isEmpty()) {
        log(QStringLiteral("不需要设置密码"));
        return false;
    }
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processFile(QFile::encodeName(inputURL).constData());
    } catch (const std::exception &) {
        log(QStringLiteral("无法读取原始PDF文件"));
        return false;
    }

    std::shared_ptr<Buffer> data;
    try {
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setStreamDataMode(qpdf_s_preserve);
        // No user password: the document opens freely; the owner password
        // guards changes. Printing, copying and accessibility stay allowed.
        if (isLatin1(password)) {
            const QByteArray owner = password.toLatin1();
            writer.setR4EncryptionParametersInsecure("", owner.constData(), true, true, false, false, false,
                                                     false, qpdf_r3p_full, true, true);
        } else {
            const QByteArray owner = password.toUtf8();
            writer.setR6EncryptionParameters("", owner.constData(), true, true, false, false, false, false,
                                             qpdf_r3p_full, true);
        }
        writer.write();
        data = writer.getBufferSharedPointer();
    } catch (const std::exception &) {
        data.reset();
    }
    for (const QPDFExc &warning : pdf.getWarnings())
        log(QStringLiteral("PDF警告: ") + QString::fromStdString(warning.what()));
    if (!data) {
        log(QStringLiteral("设置密码失败，dataRepresentation返回nil"));
        return false;
    }

    QSaveFile file(outputURL);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(data->getBuffer()), qint64(data->getSize())) !=
            qint64(data->getSize()) ||
        !file.commit()) {
        log(QStringLiteral("写入PDF文件失败: ") + file.errorString());
        return false;
    }
    log(QStringLiteral("PDF已保存并设置编辑密码到: ") + outputURL);
    return true;
}
