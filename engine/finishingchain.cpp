// Finishing chain between the stamped temporary file and the copy into the
// output folder: watermark, edit password, digital signatures. Every step
// that does not apply or fails leaves the current file as it was.
#include "engine/sealgenerator.h"

#include "platform/folders.h"
#include "platform/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// A unique PDF path in the temporary folder; the prefix only labels the step.
QString intermediatePath(const QString &prefix)
{
    return Folders::temporary() + QLatin1Char('/') + prefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf");
}

} // namespace

SealGenerator::FinishingOutcome SealGenerator::runFinishingChain(const QString &stampedFile,
                                                                 const QList<Seal> &seals,
                                                                 const QList<SealedItem> &sealedItems,
                                                                 bool isBatchMode)
{
    // The chain starts from the stamped file, and each step that succeeds replaces currentFile
    // with its output.
    FinishingOutcome outcome{stampedFile, {}};

    const QString watermarked = intermediatePath(QStringLiteral("temp_watermark_"));
    // The path is recorded before the step runs, so cleanup also removes a file that a failed step
    // left behind.
    outcome.intermediates.append(watermarked);
    if (applyWatermarkOnly(outcome.currentFile, watermarked)) {
        outcome.currentFile = watermarked;
        log(QStringLiteral("水印应用成功"));
    } else {
        log(QStringLiteral("不需要水印或水印应用失败，使用原文件"));
    }

    QString passwordInEffect;
    // A password step runs only when the setting is on and the password is non-empty; the
    // configured value is what signPDF receives, and it stays empty when the setting is off.
    if (!Settings::boolValue(QStringLiteral("enablePassword"))) {
        log(QStringLiteral("不需要设置编辑密码"));
    } else {
        passwordInEffect = Settings::stringValue(QStringLiteral("password"));
        if (!passwordInEffect.isEmpty()) {
            const QString protectedFile = intermediatePath(QStringLiteral("temp_password_"));
            outcome.intermediates.append(protectedFile);
            if (applyPasswordOnly(outcome.currentFile, protectedFile, passwordInEffect)) {
                outcome.currentFile = protectedFile;
                log(QStringLiteral("编辑密码设置成功"));
            } else {
                log(QStringLiteral("密码设置失败，使用水印后的文件"));
            }
        }
    }

    log(isBatchMode ? QStringLiteral("开始对PDF文件进行数字签名（批量模式）")
                    : QStringLiteral("开始对PDF文件进行数字签名（手工生成模式）"));
    // In batch mode the signer gets no sealed items; manual mode passes them on.
    const std::optional<QString> signedFile =
        signPDF(outcome.currentFile, seals, isBatchMode ? QList<SealedItem>{} : sealedItems, isBatchMode,
                passwordInEffect);
    if (signedFile) {
        log(QStringLiteral("数字签名成功，保存到: ") + *signedFile);
        outcome.currentFile = *signedFile;
    } else {
        log(QStringLiteral("数字签名失败，使用未签名的文件"));
    }
    return outcome;
}

// Removes every recorded intermediate, then the current file if its name starts with signed_, so a
// caller needing the signed result must copy it out first. The stamped input stays unless its own
// name starts with signed_.
void SealGenerator::cleanUpFinishing(const FinishingOutcome &outcome)
{
    for (const QString &path : outcome.intermediates) {
        if (QFile::exists(path))
            QFile::remove(path);
    }
    if (QFileInfo(outcome.currentFile).fileName().startsWith(QStringLiteral("signed_")) &&
        QFile::exists(outcome.currentFile)) {
        if (QFile::remove(outcome.currentFile))
            log(QStringLiteral("已清理签名后的临时文件: ") + outcome.currentFile);
    }
    cleanTempFiles(outcome.intermediates);
}
