// The digital-signing step: every seal bound to a certificate gets a visible
// signature at each of its positions, one generated pyHanko script per
// position, each signing the previous output incrementally.
#include "engine/sealgenerator.h"

#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "finishing/scriptfolder.h"
#include "finishing/signaturegeometry.h"
#include "finishing/signaturepositions.h"
#include "finishing/signingscript.h"
#include "platform/folders.h"
#include "store/databasemanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString logsFolder()
{
    return Folders::home() + QStringLiteral("/Logs");
}

QString signedOutputPath(const Seal &seal, int index)
{
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return Folders::temporary() + QStringLiteral("/signed_%1_pos%2_%3.pdf")
                                      .arg(QString::number(seal.id), QString::number(index),
                                           QString::number(now, 'f', 6));
}

void logScriptLog(const QString &logPath)
{
    QFile file(logPath);
    if (!file.exists()) {
        SealGenerator::log(QStringLiteral("日志文件不存在: ") + logPath);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        SealGenerator::log(QStringLiteral("无法读取日志文件内容"));
        return;
    }
    SealGenerator::log(QStringLiteral("=== 签名日志内容 ==="));
    SealGenerator::log(QString::fromUtf8(file.readAll()));
    SealGenerator::log(QStringLiteral("=== 日志结束 ==="));
}

struct SigningJob {
    const Seal &seal;
    const Certificate &certificate;
    QString ownerPassword;
    QString python;
};

// Signs `position` (index `index` of the seal's positions) into a new file.
// Returns the signed file, or nothing when the position failed.
std::optional<QString> signPosition(const SigningJob &job, const SignaturePosition &position,
                                    int index, int total, const QString &input)
{
    const int number = index + 1;
    SealGenerator::log(QStringLiteral("=== 开始处理签名位置 %1/%2 ===，使用密码: %3")
                           .arg(QString::number(number), QString::number(total),
                                flag(!job.ownerPassword.isEmpty())));
    const auto failed = [number](const QString &reason) -> std::optional<QString> {
        SealGenerator::log(QStringLiteral("位置 %1 签名失败: %2").arg(QString::number(number), reason));
        return std::nullopt;
    };

    const auto page = pageGeometryOf(input, position.page, job.ownerPassword);
    if (!page)
        return failed(QStringLiteral("无法读取第 %1 页").arg(position.page));

    const ScriptFolder folder;
    if (!folder.isValid())
        return failed(folder.errorText());

    QDir().mkpath(logsFolder());
    const QString baseName = QStringLiteral("sign_%1_%2").arg(QString::number(job.seal.id),
                                                              QString::number(index));
    SigningScriptInput script;
    script.logPath = logsFolder() + QLatin1Char('/') + baseName + QStringLiteral(".log");
    script.pdfPath = input;
    script.certificatePath = job.certificate.path;
    script.outputPath = signedOutputPath(job.seal, index);
    script.sealImagePath = job.seal.path;
    script.workFolder = folder.path();
    script.position = position;
    script.sealWidth = job.seal.width;
    script.sealHeight = job.seal.height;
    script.box = signatureBox(*page, position, job.seal.width, job.seal.height);

    QString writeError;
    const auto scriptPath = folder.writeFile(baseName + QStringLiteral(".py"),
                                             buildSigningScript(script), &writeError);
    if (!scriptPath)
        return failed(writeError);
    SealGenerator::log(QStringLiteral("Python脚本已保存到: ") + *scriptPath);

    const QString commandLine = CommandShell::quote(job.python) + QLatin1Char(' ') +
                                CommandShell::quote(*scriptPath);
    const QMap<QString, QString> secrets{
        {QLatin1String(kCertificatePasswordVariable), job.certificate.password},
        {QLatin1String(kOwnerPasswordVariable), job.ownerPassword},
    };
    const CommandOutcome outcome = SealGenerator::runCommand(commandLine, secrets);
    if (!outcome.ok) {
        QFile::remove(script.outputPath); // a half-written file is of no use
        return failed(outcome.errorDescription);
    }
    logScriptLog(script.logPath);

    const QFileInfo output(script.outputPath);
    if (!output.exists()) {
        SealGenerator::log(QStringLiteral("位置 %1 签名失败，文件不存在").arg(number));
        return std::nullopt;
    }
    if (output.size() == 0) {
        SealGenerator::log(QStringLiteral("位置 %1 签名失败，文件为空").arg(number));
        QFile::remove(script.outputPath);
        return std::nullopt;
    }
    SealGenerator::log(QStringLiteral("签名文件大小: %1 bytes").arg(output.size()));
    SealGenerator::log(QStringLiteral("位置 %1 签名成功").arg(number));
    return script.outputPath;
}

} // namespace

std::optional<QString> SealGenerator::signPDF(const QString &pdfURL, const QList<Seal> &seals,
                                              const QList<SealedItem> &sealedItems,
                                              bool isBatchMode, const QString &ownerPassword)
{
    log(QStringLiteral("开始PDF数字签名，批量模式: %1，是否有密码: %2")
            .arg(flag(isBatchMode), flag(!ownerPassword.isEmpty())));
    log(QStringLiteral("signPDF - 接收到的印章数量: %1").arg(seals.size()));
    for (const Seal &seal : seals) {
        log(QStringLiteral("signPDF - 印章: %1, ID: %2, 证书ID: %3, 批量章: %4")
                .arg(seal.name, QString::number(seal.id), QString::number(seal.certificateId),
                     flag(seal.batchSeal)));
    }
    // A deleted seal is not stamped, so it gets no signature either.
    QList<Seal> bound;
    for (const Seal &seal : seals) {
        if (seal.certificateId > 0 && !seal.isDeleted)
            bound.append(seal);
    }
    log(QStringLiteral("signPDF - 绑定证书的印章数量: %1").arg(bound.size()));
    for (const Seal &seal : bound) {
        log(QStringLiteral("signPDF - 绑定证书的印章: %1, 证书ID: %2")
                .arg(seal.name, QString::number(seal.certificateId)));
    }
    if (bound.isEmpty()) {
        log(QStringLiteral("没有绑定证书的印章"));
        return std::nullopt;
    }

    // Only now is Python needed: a document without certificate-bound seals
    // must not start interpreters or raise "数字签名初始化失败" on every run.
    if (!preparePythonEnvironment())
        return std::nullopt;
    const std::optional<QString> python = cachedPythonPath();
    if (!python || python->isEmpty()) {
        log(QStringLiteral("Python路径未缓存"));
        return std::nullopt;
    }


    const QList<Certificate> certificates = DatabaseManager::shared().getAllCertificates();
    QString current = pdfURL;
    QStringList intermediates;
    int signedSeals = 0;
    for (const Seal &seal : bound) {
        const auto certificate = std::find_if(
            certificates.cbegin(), certificates.cend(),
            [&seal](const Certificate &c) { return c.id == seal.certificateId; });
        if (certificate == certificates.cend()) {
            log(QStringLiteral("未找到证书，印章: ") + seal.name);
            continue;
        }
        if (!QFileInfo(certificate->path).isFile()) {
            log(QStringLiteral("证书文件不存在: ") + certificate->path);
            continue;
        }
        const QList<SignaturePosition> positions =
            collectSignaturePositions(pdfURL, seal, sealedItems, isBatchMode);
        log(QStringLiteral("找到 %1 个签名位置").arg(positions.size()));

        const SigningJob job{seal, *certificate, ownerPassword, *python};
        int signedPositions = 0;
        for (int i = 0; i < positions.size(); ++i) {
            const auto output = signPosition(job, positions.at(i), i, int(positions.size()), current);
            if (!output)
                continue;
            if (current != pdfURL)
                intermediates.append(current);
            current = *output;
            ++signedPositions;
        }
        if (signedPositions > 0)
            ++signedSeals;
        else if (!positions.isEmpty())
            log(seal.name + QStringLiteral(" 所有位置签名失败"));
    }

    if (current == pdfURL) {
        log(QStringLiteral("所有印章签名失败"));
        return std::nullopt;
    }
    log(QStringLiteral("总共成功处理 %1 个印章的数字签名").arg(signedSeals));
    cleanTempFiles(intermediates);
    return current;
}
