/*
 * Makes a self-signed PKCS#12 certificate by running openssl three times in order: genrsa writes
 * the key, req -x509 signs a certificate with it, and pkcs12 -export packs both into the .pfx. Key
 * and certificate are written into a PrivateFolder, while the .pfx goes into the documents folder.
 * Each step returns an optional CertificateError, the first one stops the chain, and
 * generatePfxCertificate turns it into a standard-output line and a message box. The Certificate
 * record is stored only after the .pfx is checked to exist and be non-empty.
 */
#include "certificates/certificategenerator.h"

#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/permissionhint.h"
#include "platform/privatefolder.h"
#include "platform/process.h"
#include "store/databasemanager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const QString kOpenssl = QStringLiteral("/usr/bin/openssl");
const QString kPasswordVariable = QStringLiteral("TESSARO_CERTIFICATE_PASSWORD");

// A failure inside the generator: domain "CertificateError", code 1.
struct CertificateError {
    // Shown to the user after the "生成证书失败: " prefix and passed to PermissionHint::forError.
    QString description;
};

// Writes one UTF-8 line to standard output and flushes it, so progress shows at once even when
// stdout is buffered.
void say(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void alert(const QString &text)
{
    MessageBoxes::show(QStringLiteral("提示"), text, {QStringLiteral("确定")});
}

// The four log texts of one openssl step: prefixes for the error output and the exit status, the
// prefix of the failure description, and the line printed on success.
struct Step {
    QString errorOutputLine;
    QString resultLine;
    QString failureText;
    QString successLine;
};

// Runs openssl with `arguments`; the password reaches it through the
// environment only. nullopt on success, else the error.
std::optional<CertificateError> runOpenssl(const QStringList &arguments, const QString &password,
                                           const Step &step)
{
    ProcessRequest request;
    request.program = kOpenssl;
    request.arguments = arguments;
    request.extraEnvironment = {{kPasswordVariable, password}};
    request.timeoutMs = 2 * 60 * 1000; // a 2048-bit key takes a second or two
    const ProcessResult result = processRunner().run(request);

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString errorOutput = decoder(result.standardError);
    // When the process never started there is no standard error, so the runner's error text takes
    // its place.
    if (!result.started)
        errorOutput = result.errorText;
    // Every occurrence of the password is masked before the output is logged or put into an error,
    // e.g. "bad pass abc" with password "abc" becomes "bad pass ******".
    if (!password.isEmpty())
        errorOutput.replace(password, QStringLiteral("******"));
    say(step.errorOutputLine + (errorOutput.isEmpty() ? QStringLiteral("无错误输出") : errorOutput));
    say(step.resultLine + QString::number(result.exitStatus));
    // A process that did not start counts as failed whatever its exitStatus holds.
    if (!result.started || result.exitStatus != 0)
        return CertificateError{step.failureText + errorOutput};
    say(step.successLine);
    return std::nullopt;
}

std::optional<CertificateError> makeFolder(const QString &folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    // An already existing directory is success even if create_directories reported an error.
    if (!error || QFileInfo(folder).isDir())
        return std::nullopt;
    // These three errno values add the "没有权限，" text before the system message.
    const bool denied = error.value() == EACCES || error.value() == EPERM || error.value() == EROFS;
    return CertificateError{QStringLiteral("无法创建证书文件夹 %1: %2%3")
                                .arg(folder, denied ? QStringLiteral("没有权限，") : QString(),
                                     QString::fromLocal8Bit(error.message().c_str()))};
}

// Steps 1 to 9: the files and the record. The private folder with the key
// and the certificate goes away when this returns.
std::optional<CertificateError> makeCertificate(const QString &commonName, const QString &password)
{
    const QString folder = Folders::documents() + QStringLiteral("/Tessaro数字证书");
    if (auto error = makeFolder(folder))
        return error;
    const qint64 seconds = QDateTime::currentSecsSinceEpoch();
    const QString baseName = QStringLiteral("cert_") + QString::number(seconds);
    const PrivateFolder workFolder(QStringLiteral("tessaro-certificate"));
    if (!workFolder.isValid())
        return CertificateError{QStringLiteral("无法创建临时文件夹: ") + workFolder.errorText()};
    const QString keyPath = workFolder.path() + QLatin1Char('/') + baseName + QStringLiteral(".key");
    const QString certificatePath = workFolder.path() + QLatin1Char('/') + baseName + QStringLiteral(".pem");
    // A second certificate within the same second must not replace the first
    // one's file: its record would then point at a different key.
    QString pfxPath = folder + QLatin1Char('/') + baseName + QStringLiteral(".pfx");
    // Example: with cert_100.pfx taken the loop tries cert_100_1.pfx, then cert_100_2.pfx, until a
    // name is free.
    for (int n = 1; QFileInfo::exists(pfxPath); ++n)
        pfxPath = folder + QLatin1Char('/') + baseName + QStringLiteral("_%1.pfx").arg(n);
    say(QStringLiteral("生成pfx证书： ") + pfxPath);
    say(QStringLiteral("通用名称： ") + commonName);

    // Clears leftovers at the three paths, so a stale file cannot pass the existence and size
    // checks after the openssl steps.
    for (const QString &path : {keyPath, certificatePath, pfxPath})
        QFile::remove(path);

    // "env:VAR" makes openssl read the password from that environment variable, which runOpenssl
    // sets through extraEnvironment.
    const QString passwordArgument = QStringLiteral("env:") + kPasswordVariable;
    if (auto error = runOpenssl({QStringLiteral("genrsa"), QStringLiteral("-out"), keyPath, QStringLiteral("2048")},
                                password,
                                {QStringLiteral("生成私钥错误输出: "), QStringLiteral("生成私钥结果: "),
                                 QStringLiteral("生成私钥失败: "), QStringLiteral("私钥生成成功")}))
        return error;
    if (auto error = runOpenssl(
            {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"), QStringLiteral("-key"), keyPath,
             QStringLiteral("-out"), certificatePath, QStringLiteral("-days"), QStringLiteral("365"),
             QStringLiteral("-subj"), CertificateGenerator::subjectArgument(commonName),
             QStringLiteral("-passout"), passwordArgument, QStringLiteral("-utf8")},
            password,
            {QStringLiteral("生成证书错误输出: "), QStringLiteral("生成证书结果: "), QStringLiteral("生成证书失败: "),
             QStringLiteral("自签名证书生成成功")}))
        return error;
    if (auto error = runOpenssl(
            {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-out"), pfxPath,
             QStringLiteral("-inkey"), keyPath, QStringLiteral("-in"), certificatePath, QStringLiteral("-passin"),
             passwordArgument, QStringLiteral("-passout"), passwordArgument},
            password,
            {QStringLiteral("导出PFX文件错误输出: "), QStringLiteral("导出PFX结果: "),
             QStringLiteral("导出PFX文件失败: "), QStringLiteral("PFX文件导出成功")}))
        return error;

    const QFileInfo pfx(pfxPath);
    if (!pfx.exists()) {
        say(QStringLiteral("PFX文件生成失败"));
        return CertificateError{QStringLiteral("PFX文件生成失败")};
    }
    say(QStringLiteral("证书文件大小: %1 字节").arg(pfx.size()));
    // An empty .pfx counts as failure; nothing is stored for it.
    if (pfx.size() == 0)
        return CertificateError{QStringLiteral("生成的证书文件大小为0")};
    QFile::setPermissions(pfxPath, QFile::ReadOwner | QFile::WriteOwner); // it holds the private key
    say(QStringLiteral("PFX文件生成成功: ") + pfxPath);

    Certificate certificate;
    certificate.name = commonName;
    certificate.path = pfxPath;
    certificate.password = password;
    certificate.addedTime = seconds;
    certificate.isDefault = false;
    DatabaseManager::shared().addCertificate(certificate);
    return std::nullopt;
}

} // namespace

namespace CertificateGenerator {

// Example: "A/B+C" becomes "/CN=A\/B\+C" and "a\b" becomes "/CN=a\\b"; the backslash is escaped
// too, so a backslash typed by the user cannot combine with the following character.
QString subjectArgument(const QString &commonName)
{
    QString escaped;
    escaped.reserve(commonName.size());
    for (const QChar c : commonName) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char('+'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QStringLiteral("/CN=") + escaped;
}

bool generatePfxCertificate(const QString &commonName, const QString &password,
                            const std::function<void()> &onComplete)
{
    // The reason goes both to standard output and to the message box, where the folder-permission
    // hint is appended.
    if (const auto error = makeCertificate(commonName, password)) {
        say(QStringLiteral("生成证书失败: ") + error->description);
        alert(QStringLiteral("生成证书失败: ") + error->description + PermissionHint::forError(error->description));
        return false;
    }
    alert(QStringLiteral("证书生成成功"));
    // onComplete runs only after the success message box, and only when one was given.
    if (onComplete)
        onComplete();
    return true;
}

bool createCertificate(const QString &commonName, const QString &password,
                       const std::function<void()> &onComplete)
{
    // An empty name is checked first, so with both fields empty only "请输入通用名称" is shown.
    if (commonName.isEmpty()) {
        alert(QStringLiteral("请输入通用名称"));
        return false;
    }
    if (password.isEmpty()) {
        alert(QStringLiteral("请输入证书密码"));
        return false;
    }
    return generatePfxCertificate(commonName, password, onComplete);
}

} // namespace CertificateGenerator
