/*
 * Opens a source PDF for a stamping pass, asking the run for the open password when needed, and
 * judges from its signatures and encryption whether it may be stamped. open() ends in one of four
 * states: cancelled, unreadable (source not ok, failureReason set), refused (document and update
 * released, refused set) or ready, with notes for the user. protectionNotes() later describes the
 * passwords the stamped copy carries.
 */
#include "generation/sourceopening.h"

#include "engine/runcontext.h"

namespace {

void logSignatures(const SignatureInfo &info, RunLog &log)
{
    QString line = QStringLiteral("原始PDF文件带有数字签名: %1 个签名，%2 个文档时间戳")
                       .arg(info.signatures)
                       .arg(info.timestamps);
    // The DocMDP permission level is appended only for a certifying signature.
    if (info.isCertified())
        line += QStringLiteral("，认证签名允许的修改级别: P=%1").arg(info.docMdpPermission);
    log.line(line);
    log.line(QStringLiteral("印章将以增量更新方式添加在原有签名之后，原有签名对其签署的版本保持有效"));
}

// Asks for the open password while the source needs one.
SourcePdf openAsking(const QString &path, const QString &fileName, const RunContext &context, bool *cancelled)
{
    SourcePdf source = PdfIo::openSource(path);
    // Retries only while the open failed for want of a password and at most kPasswordAttempts (3)
    // prompts have been made; any other error ends the loop at once. Example: three wrong
    // passwords leave the source not ok after the third prompt.
    for (int attempt = 1; !source.ok() && source.needsPassword && attempt <= SourceOpening::kPasswordAttempts;
         ++attempt) {
        context.log(attempt == 1 ? QStringLiteral("文档需要打开密码，请求输入密码")
                                 : QStringLiteral("打开密码不正确，请求重新输入（第 %1 次）").arg(attempt));
        const std::optional<QString> password = context.openPassword(fileName, attempt);
        // Cancellation is checked before the answer is used, so a cancelled run never tries the
        // typed password.
        if (context.isCancelled()) {
            *cancelled = true;
            return source;
        }
        // No answer stops asking; the failed source goes back and open() treats it as unreadable.
        if (!password) {
            context.log(QStringLiteral("未输入打开密码"));
            break;
        }
        source = PdfIo::openSource(path, *password);
    }
    if (source.ok() && !source.openPassword.isEmpty())
        context.log(QStringLiteral("已使用输入的打开密码打开文档"));
    return source;
}

} // namespace

namespace SourceOpening {

OpenedSource open(const QString &path, const QString &fileName, bool batch, const RunContext &context)
{
    OpenedSource opened;
    RunLog &log = context.log();
    opened.source = openAsking(path, fileName, context, &opened.cancelled);
    SourcePdf &source = opened.source;
    if (opened.cancelled)
        return opened;
    // Releases the document and its update so nothing can be stamped from them, records the reason
    // and returns opened as it now stands.
    const auto refuse = [&](const QString &reason) {
        log.line(QStringLiteral("不盖章: ") + reason);
        source.pdf.reset();
        source.update.reset();
        opened.failureReason = reason;
        opened.refused = true;
        return opened;
    };
    // An unreadable source is not marked refused; only failureReason tells the caller why. The log
    // prefers the detail text when it is non-empty.
    if (!source.ok()) {
        log.line((batch ? QStringLiteral("无法加载PDF文件: %1 (%2)") : QStringLiteral("无法读取原始PDF文件: %1 (%2)"))
                     .arg(path, source.detail.isEmpty() ? source.error : source.detail));
        opened.failureReason = source.error;
        return opened;
    }

    const SignatureInfo &signatures = source.signatures;
    if (signatures.isSigned()) {
        logSignatures(signatures, log);
        // Checked before the DocMDP question, so a signed and encrypted source is refused without
        // asking the user.
        if (source.encrypted)
            return refuse(QStringLiteral("原始文件带有数字签名且已加密，无法在保留原有签名的前提下盖章"));
        if (signatures.forbidsChanges()) {
            log.line(QStringLiteral("原始文件的认证签名不允许任何修改（DocMDP P=1），请求用户确认"));
            const bool goOn = context.confirm(
                QStringLiteral("文档已认证，不允许修改"),
                QStringLiteral("“%1”带有认证签名，签署人规定该文档不允许任何修改。\n\n"
                               "继续盖章后，验证时该认证签名会显示文档在认证后被修改。是否仍要盖章？")
                    .arg(fileName));
            // A cancellation during the question wins over whatever answer came back.
            if (context.isCancelled()) {
                opened.cancelled = true;
                return opened;
            }
            if (!goOn)
                return refuse(QStringLiteral("文档带有不允许任何修改的认证签名，未确认继续盖章"));
            log.line(QStringLiteral("用户确认在不允许修改的认证文件上继续盖章"));
        }
        // Every signed source that gets this far gets this note, and a certified one gets a
        // second.
        opened.notes.append(QStringLiteral("原始文件带有数字签名：印章已以增量更新方式添加在这些签名之后，原有签名对其签署时的"
                                           "版本仍然有效（验证时会显示签名后文档有改动）。"));
        if (signatures.isCertified())
            opened.notes.append(QStringLiteral("原始文件带有认证签名，其规定不允许修改页面内容：验证时认证签名会显示文档在认证后被修改。"));
    }
    // Restrictions only add a log line here; they never lead to a refusal.
    if (source.restricted)
        log.line(QStringLiteral("原始PDF文件设置了修改限制（编辑密码），仍继续盖章：盖章副本归用户所有"));
    if (source.pageTreeRebuilt)
        log.line(QStringLiteral("原始PDF文件的页面树不完整，已重建（共 %1 页）").arg(source.pageCount));
    return opened;
}

QStringList protectionNotes(const SourcePdf &source, bool editPasswordApplied)
{
    QStringList notes;
    // An unencrypted source gets no notes, whatever editPasswordApplied says.
    if (!source.encrypted)
        return notes;
    // An open password and restrictions can both apply, giving two notes.
    if (!source.openPassword.isEmpty()) {
        notes.append(editPasswordApplied
                         ? QStringLiteral("原始文件需要打开密码：盖章副本使用相同的打开密码，编辑密码已替换为设置中的编辑密码。")
                         : QStringLiteral("原始文件需要打开密码：盖章副本使用相同的打开密码，并保留原文件的编辑密码。"));
    }
    if (source.restricted) {
        notes.append(editPasswordApplied
                         ? QStringLiteral("原始文件设置了修改限制：盖章副本的编辑密码已替换为设置中的编辑密码。")
                         : QStringLiteral("原始文件设置了修改限制：盖章副本保留原文件的编辑密码和限制。"));
    }
    return notes;
}

} // namespace SourceOpening
