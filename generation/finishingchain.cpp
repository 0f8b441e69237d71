/*
 * Passes a stamped file through watermark, edit password and signing, in that order. Each step
 * reads outcome.currentFile and, on success, replaces it with its own output in the run's work
 * folder. A step that is not needed or that fails leaves currentFile on the previous file, and
 * each failed step the user asked for adds a line to missing. The password that opens the current
 * file is carried forward, so signing can open whichever file it receives.
 */
#include "generation/finishingchain.h"

#include "engine/runcontext.h"
#include "finishing/digitalsigning.h"
#include "finishing/editpassword.h"
#include "finishing/watermark.h"

#include <QUuid>

namespace {

// A random UUID in the name keeps intermediates from repeated calls in one work folder apart.
QString intermediatePath(const RunContext &context, const QString &prefix)
{
    return context.workFile(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf"));
}

} // namespace

namespace FinishingChain {

FinishingOutcome run(const QString &stampedFile, const QList<Seal> &seals, const QList<SealedItem> &sealedItems,
                     const RunOptions &options, const QList<Certificate> &certificates, const RunContext &context,
                     const FinishingSource &source)
{
    // Fields in order: currentFile starts as the stamped file, missing and warnings are empty, not
    // cancelled, no edit password applied.
    FinishingOutcome outcome{stampedFile, {}, {}, false, false};
    // Stores the context's cancel state in the outcome and returns it.
    const auto cancelled = [&] {
        outcome.cancelled = context.isCancelled();
        return outcome.cancelled;
    };

    const QString watermarked = intermediatePath(context, QStringLiteral("temp_watermark_"));
    const StepResult watermark =
        Watermark::apply(outcome.currentFile, watermarked, options.watermark, context, source.openPassword);
    if (watermark.isCancelled() || cancelled())
        return outcome;
    if (watermark.isApplied()) {
        outcome.currentFile = watermarked;
        context.log(QStringLiteral("水印应用成功"));
    } else {
        context.log(QStringLiteral("不需要水印或水印应用失败，使用原文件"));
        // A watermark that is not configured is skipped, not failed, so only a real failure adds a
        // line to missing.
        if (watermark.isFailed())
            outcome.missing.append(QStringLiteral("水印: ") + watermark.reason);
    }

    // Opens the current file for the signing step.
    QString passwordInEffect = source.openPassword;
    if (!options.editPasswordEnabled) {
        context.log(QStringLiteral("不需要设置编辑密码"));
    } else if (options.editPassword.isEmpty()) {
        context.log(QStringLiteral("编辑密码为空，不设置编辑密码"));
    } else if (source.isSigned) {
        // Encryption covers every string and stream of the file: it cannot
        // be added without rewriting the signed bytes.
        context.log(QStringLiteral("原始文件带有数字签名，跳过设置编辑密码（设置编辑密码需要重写整个文件，会使原有签名失效）"));
        outcome.warnings.append(
            QStringLiteral("未设置编辑密码：原始文件带有数字签名，设置编辑密码需要重写整个文件，会使原有签名失效。"));
    } else {
        const QString protectedFile = intermediatePath(context, QStringLiteral("temp_password_"));
        const StepResult password =
            EditPassword::apply(outcome.currentFile, protectedFile, options.editPassword, context, source.openPassword);
        if (password.isCancelled() || cancelled())
            return outcome;
        if (password.isApplied()) {
            outcome.currentFile = protectedFile;
            // From here on, signing receives the edit password instead of the source's open
            // password.
            passwordInEffect = options.editPassword;
            outcome.editPasswordApplied = true;
            context.log(QStringLiteral("编辑密码设置成功"));
        } else {
            context.log(QStringLiteral("密码设置失败，使用水印后的文件"));
            outcome.missing.append(QStringLiteral("编辑密码: ") + password.reason);
        }
    }

    const bool batch = options.mode == RunMode::Batch;
    context.log(batch ? QStringLiteral("开始对PDF文件进行数字签名（批量模式）")
                      : QStringLiteral("开始对PDF文件进行数字签名（手工生成模式）"));
    const SigningOutcome signing =
        DigitalSigning::signPdf(outcome.currentFile, seals, sealedItems,
                                batch ? SigningMode::Batch : SigningMode::PlacedAndBatch, passwordInEffect,
                                certificates, context);
    // cancelled is set explicitly here, so a cancel reported only by the signing step still shows
    // in the outcome.
    if (signing.cancelled || cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (signing.signedFile) {
        context.log(QStringLiteral("数字签名成功，保存到: ") + *signing.signedFile);
        outcome.currentFile = *signing.signedFile;
    } else {
        context.log(QStringLiteral("数字签名失败，使用未签名的文件"));
    }
    // Signing's missing lines and warnings are added whether or not it produced a file.
    outcome.missing += signing.missing;
    outcome.warnings += signing.warnings;
    return outcome;
}

} // namespace FinishingChain
