/*
 * Signs a PDF for every undeleted seal bound to a certificate by running one generated Python
 * script over a JSON job that lists all positions. signPdf first collects each bound seal's
 * positions and resolves its certificate, and only then prepares the interpreter, so a document
 * with nothing to sign never starts it. It then builds the job from page geometry and
 * per-certificate password variable names, writes the job and script into the run's work folder,
 * runs them once, and deletes both. parseScriptOutput turns the script's result and warning lines
 * into entries keyed by 1-based job index, and the final loop checks them against each output
 * file. The last good output becomes the signed file, and every position that fails at any stage
 * is added to the outcome's missing list with its reason.
 */
#include "finishing/digitalsigning.h"

#include "engine/pdfio.h"
#include "engine/runcontext.h"
#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "finishing/signaturegeometry.h"
#include "finishing/signingscript.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

namespace {

// Renders a boolean as "true" or "false" for the log lines.
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The interpreter's start-up and imports, then each position.
constexpr int kScriptBaseTimeoutMs = 2 * 60 * 1000;
constexpr int kScriptTimeoutPerPositionMs = 60 * 1000;

// One position to sign, with what the log lines and the result need.
struct PlannedPosition {
    // Points into the caller's seals list, so a plan is only usable while that list lives, which
    // is the length of signPdf.
    const Seal *seal = nullptr;
    SignaturePosition position;
    int number = 0; // 1-based among its seal's positions
    // Number of positions found for the same seal; together with number it is copied into the job
    // and shown as "n/total" in the log.
    int total = 0;
};

// One parsed result line: whether the script signed the position, its output text, and its failure
// reason.
struct ScriptResult {
    bool ok = false;
    QString output;
    QString reason;
};

// Copies a position's script log into the run log with every secret value redacted; a missing or
// unreadable file yields a single line saying so instead.
void logScriptLog(const QString &logPath, const QMap<QString, QString> &secrets, RunLog &log)
{
    QFile file(logPath);
    if (!file.exists()) {
        log.line(QStringLiteral("日志文件不存在: ") + logPath);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        log.line(QStringLiteral("无法读取日志文件内容"));
        return;
    }
    log.line(QStringLiteral("=== 签名日志内容 ==="));
    log.line(CommandShell::redact(QString::fromUtf8(file.readAll()), secrets));
    log.line(QStringLiteral("=== 日志结束 ==="));
}

// Prefix of every missing and warning line, e.g. seal "A" on page 2 gives "印章 A 的数字签名（第 2 页）".
QString positionLabel(const PlannedPosition &planned)
{
    return QStringLiteral("印章 %1 的数字签名（第 %2 页）").arg(planned.seal->name, QString::number(planned.position.page));
}

// Reads the script's result and warning lines.
void parseScriptOutput(const QString &output, QHash<int, ScriptResult> *results, QHash<int, QStringList> *warnings)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The prefixes include their trailing space; any line starting with neither is ignored.
        const bool isResult = line.startsWith(QLatin1String("TESSARO_RESULT "));
        const bool isWarning = line.startsWith(QLatin1String("TESSARO_WARNING "));
        if (!isResult && !isWarning)
            continue;
        const QJsonObject object =
            QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char(' ')) + 1).toUtf8()).object();
        const int number = object.value(QStringLiteral("number")).toInt();
        // Warnings accumulate, so one position may carry several.
        if (isWarning) {
            (*warnings)[number].append(object.value(QStringLiteral("text")).toString());
            continue;
        }
        ScriptResult result;
        result.ok = object.value(QStringLiteral("ok")).toBool();
        result.output = object.value(QStringLiteral("output")).toString();
        result.reason = object.value(QStringLiteral("reason")).toString();
        // A later result line with the same number replaces the earlier one.
        results->insert(number, result);
    }
}

} // namespace

namespace DigitalSigning {

// signPdf creates this folder before naming the per-position logs in it.
QString logsFolder() { return Folders::home() + QStringLiteral("/Logs"); }

SigningOutcome signPdf(const QString &pdfPath, const QList<Seal> &seals, const QList<SealedItem> &sealedItems,
                       SigningMode mode, const QString &ownerPassword, const QList<Certificate> &certificates,
                       const RunContext &context)
{
    SigningOutcome outcome;
    RunLog &log = context.log();
    // Batch mode passes no placed items to the position search, so only batch pages are found.
    const bool batchMode = mode == SigningMode::Batch;
    log.line(QStringLiteral("开始PDF数字签名，批量模式: %1，是否有密码: %2")
                 .arg(flag(batchMode), flag(!ownerPassword.isEmpty())));
    log.line(QStringLiteral("signPDF - 接收到的印章数量: %1").arg(seals.size()));
    for (const Seal &seal : seals) {
        log.line(QStringLiteral("signPDF - 印章: %1, ID: %2, 证书ID: %3, 批量章: %4")
                     .arg(seal.name, QString::number(seal.id), QString::number(seal.certificateId),
                          flag(seal.batchSeal)));
    }
    // A deleted seal is not stamped, so it gets no signature either.
    QList<const Seal *> bound;
    for (const Seal &seal : seals) {
        // Only seals with a positive certificate id that are not deleted take part.
        if (seal.certificateId > 0 && !seal.isDeleted)
            bound.append(&seal);
    }
    log.line(QStringLiteral("signPDF - 绑定证书的印章数量: %1").arg(bound.size()));
    for (const Seal *seal : bound) {
        log.line(QStringLiteral("signPDF - 绑定证书的印章: %1, 证书ID: %2")
                     .arg(seal->name, QString::number(seal->certificateId)));
    }
    if (bound.isEmpty()) {
        log.line(QStringLiteral("没有绑定证书的印章"));
        return outcome;
    }

    // Positions first: a document where no bound seal is placed must not
    // start an interpreter or raise "数字签名初始化失败".
    const QList<SealedItem> items = batchMode ? QList<SealedItem>{} : sealedItems;
    QList<PlannedPosition> planned;
    QHash<qint64, const Certificate *> certificateOfSeal;
    for (const Seal *seal : std::as_const(bound)) {
        const QList<SignaturePosition> positions =
            collectSignaturePositions(pdfPath, *seal, items, batchMode, log, defaultUniformRandom(), ownerPassword);
        log.line(QStringLiteral("找到 %1 个签名位置").arg(positions.size()));
        // A seal without positions is skipped before its certificate is looked up, so certificate
        // problems are only reported where a signature was asked for.
        if (positions.isEmpty())
            continue;
        const auto certificate = std::find_if(certificates.cbegin(), certificates.cend(),
                                              [seal](const Certificate &c) { return c.id == seal->certificateId; });
        QString problem;
        if (certificate == certificates.cend()) {
            log.line(QStringLiteral("未找到证书，印章: ") + seal->name);
            problem = QStringLiteral("未找到绑定的证书（ID %1）").arg(seal->certificateId);
        } else if (!QFileInfo(certificate->path).isFile()) {
            log.line(QStringLiteral("证书文件不存在: ") + certificate->path);
            problem = QStringLiteral("证书文件不存在: ") + certificate->path;
        }
        // A missing certificate or certificate file produces one missing line per seal, stating
        // its position count, not one line per position.
        if (!problem.isEmpty()) {
            outcome.missing.append(QStringLiteral("印章 %1 的数字签名（%2 处）: %3")
                                       .arg(seal->name, QString::number(positions.size()), problem));
            continue;
        }
        // Points into the certificates list; the job loop finds it again by seal id.
        certificateOfSeal.insert(seal->id, &*certificate);
        for (int i = 0; i < positions.size(); ++i)
            planned.append({seal, positions[i], i + 1, int(positions.size())});
    }
    // Either no bound seal had positions, or every seal that had some lacked its certificate.
    if (planned.isEmpty()) {
        if (outcome.missing.isEmpty())
            log.line(QStringLiteral("没有需要签名的位置"));
        else
            log.line(QStringLiteral("所有印章签名失败"));
        return outcome;
    }
    // Checked before preparing the interpreter, the first costly step.
    if (context.isCancelled()) {
        outcome.cancelled = true;
        return outcome;
    }

    QString pythonProblem;
    if (!PythonEnvironment::prepare(context, &pythonProblem)) {
        if (context.isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        // Every planned position is reported missing with the environment problem, since none can
        // be signed.
        for (const PlannedPosition &p : std::as_const(planned))
            outcome.missing.append(positionLabel(p) + QStringLiteral(": Python签名环境不可用（") + pythonProblem +
                                   QLatin1Char(')'));
        return outcome;
    }
    const QString python = PythonEnvironment::cachedPythonPath().value_or(QString());

    // The job: geometry of every position's page from the input, which the
    // signatures do not change.
    QDir().mkpath(logsFolder());
    // The first 12 hex digits of a fresh UUID; it is shared by the job, script and log file names,
    // so names from separate runs differ.
    const QString runTag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    // The script runs in the run's private folder: every path it gets is absolute.
    const auto absolute = [](const QString &path) { return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath(); };
    SigningJob job;
    job.inputPath = absolute(pdfPath);
    job.workFolder = context.workFolder();
    // Holds the owner password and one entry per certificate password; it goes to runProgram and
    // is used to redact script logs and failure reasons.
    QMap<QString, QString> secrets{{QLatin1String(kOwnerPasswordVariable), ownerPassword}};
    QHash<qint64, QString> passwordVariableOfCertificate;
    QHash<int, PageGeometry> geometryOfPage;
    for (int i = 0; i < planned.size(); ++i) {
        const PlannedPosition &p = planned[i];
        const Certificate *certificate = certificateOfSeal.value(p.seal->id);
        // operator[] inserts an empty name the first time a certificate is seen, and the hash size
        // then gives the suffix: the first certificate gets TESSARO_PFX_PASSWORD_1, the second _2,
        // and later positions with the same certificate reuse their name.
        QString &variable = passwordVariableOfCertificate[certificate->id];
        if (variable.isEmpty()) {
            variable = QStringLiteral("TESSARO_PFX_PASSWORD_%1").arg(passwordVariableOfCertificate.size());
            secrets.insert(variable, certificate->password);
        }
        // Geometry is read once per page; a failed read is not cached, so each later position on
        // that page tries again and is reported separately.
        if (!geometryOfPage.contains(p.position.page)) {
            if (const auto geometry = PdfIo::pageGeometryOf(pdfPath, p.position.page, ownerPassword))
                geometryOfPage.insert(p.position.page, *geometry);
        }
        if (!geometryOfPage.contains(p.position.page)) {
            outcome.missing.append(positionLabel(p) + QStringLiteral(": 无法读取该页"));
            continue;
        }
        SigningPositionJob position;
        position.number = p.number;
        position.total = p.total;
        // The 0-based place in job.positions; it is smaller than i once earlier positions were
        // dropped for unreadable pages.
        position.index = int(job.positions.size());
        // Seal id, 0-based number within the seal, and run tag: the second position of seal 7 logs
        // to sign_7_1_<tag>.log.
        position.logPath = logsFolder() + QStringLiteral("/sign_%1_%2_%3.log")
                                              .arg(QString::number(p.seal->id), QString::number(p.number - 1), runTag);
        // Uses i, the index among all planned positions, so output names stay distinct across
        // seals.
        position.outputPath = context.workFile(QStringLiteral("signed_%1_pos%2.pdf")
                                                   .arg(QString::number(p.seal->id), QString::number(i)));
        position.certificatePath = absolute(certificate->path);
        position.certificatePasswordVariable = variable;
        position.sealImagePath = absolute(p.seal->path);
        position.position = p.position;
        position.sealWidth = p.seal->width;
        position.sealHeight = p.seal->height;
        position.box = signatureBox(geometryOfPage.value(p.position.page), p.position, p.seal->width, p.seal->height);
        job.positions.append(position);
    }
    // Holds exactly the plans that got a job entry, in the same order, so jobPlans[k] describes
    // job.positions[k] in the result loop.
    QList<const PlannedPosition *> jobPlans;
    for (const PlannedPosition &p : std::as_const(planned)) {
        if (geometryOfPage.contains(p.position.page))
            jobPlans.append(&p);
    }
    // Every position was dropped for an unreadable page and is already listed as missing.
    if (job.positions.isEmpty())
        return outcome;

    const QString jobPath = context.workFile(QStringLiteral("sign_job_%1.json").arg(runTag));
    const QString scriptPath = context.workFile(QStringLiteral("sign_%1.py").arg(runTag));
    // On a write failure every job position is reported missing with the returned text, and
    // nothing runs.
    if (const auto failure = SafeFile::writeNew(jobPath, signingJobJson(job))) {
        for (const PlannedPosition *p : std::as_const(jobPlans))
            outcome.missing.append(positionLabel(*p) + QStringLiteral(": 无法写入签名任务: ") + *failure);
        return outcome;
    }
    if (const auto failure = SafeFile::writeNew(scriptPath, signingScript().toUtf8())) {
        for (const PlannedPosition *p : std::as_const(jobPlans))
            outcome.missing.append(positionLabel(*p) + QStringLiteral(": 无法写入签名脚本: ") + *failure);
        return outcome;
    }
    log.line(QStringLiteral("Python脚本已保存到: ") + scriptPath);

    // Progress is reported twice: 0 of N here, N of N after the results are processed.
    context.progress(RunPhase::Signatures, 0, int(job.positions.size()));
    ProcessRequest request;
    request.program = python;
    request.arguments = PythonEnvironment::isolatedArguments(scriptPath) + QStringList{jobPath};
    request.workingDirectory = context.workFolder();
    // Grows with the job: 3 positions give 120000 + 3 × 60000 = 300000 ms.
    request.timeoutMs = kScriptBaseTimeoutMs + kScriptTimeoutPerPositionMs * int(job.positions.size());
    const CommandOutcome command = Commands::runProgram(request, secrets, context);
    // The script and job files are removed whatever the command's outcome.
    QFile::remove(scriptPath);
    QFile::remove(jobPath);

    QHash<int, ScriptResult> results;
    QHash<int, QStringList> warnings;
    parseScriptOutput(command.output, &results, &warnings);

    // Tracks the latest successful output; it starts as the input, and staying equal to it means
    // nothing was signed.
    QString current = pdfPath;
    QStringList intermediates;
    QSet<qint64> signedSeals;
    for (int k = 0; k < job.positions.size(); ++k) {
        const SigningPositionJob &position = job.positions[k];
        const PlannedPosition &plan = *jobPlans[k];
        log.line(QStringLiteral("=== 开始处理签名位置 %1/%2 ===，印章: %3，使用密码: %4")
                     .arg(QString::number(position.number), QString::number(position.total), plan.seal->name,
                          flag(!ownerPassword.isEmpty())));
        const auto failed = [&](const QString &reason) {
            log.line(QStringLiteral("位置 %1 签名失败: %2").arg(QString::number(position.number), reason));
            outcome.missing.append(positionLabel(plan) + QStringLiteral(": ") + reason);
        };
        // A cancelled run marks every position failed and the outcome cancelled; the loop still
        // visits them all so each gets a missing line.
        if (command.cancelled) {
            outcome.cancelled = true;
            failed(QStringLiteral("已取消"));
            continue;
        }
        // No result line for this position: the run timed out or the script ended before reaching
        // it.
        if (!results.contains(k + 1)) {
            failed(command.timedOut ? QStringLiteral("签名超时") : QStringLiteral("签名脚本意外结束: ") +
                                                                       command.errorDescription.trimmed());
            continue;
        }
        // The script log is copied only for positions that reported a result.
        logScriptLog(position.logPath, secrets, log);
        const ScriptResult &result = results.value(k + 1);
        if (!result.ok) {
            // The reason may echo a password, so it is redacted before it reaches the log or the
            // outcome.
            failed(CommandShell::redact(result.reason, secrets));
            continue;
        }
        const QFileInfo output(position.outputPath);
        if (!output.exists()) {
            log.line(QStringLiteral("位置 %1 签名失败，文件不存在").arg(position.number));
            outcome.missing.append(positionLabel(plan) + QStringLiteral(": 签名文件不存在"));
            continue;
        }
        // An empty output is removed; a missing one leaves nothing to remove.
        if (output.size() == 0) {
            log.line(QStringLiteral("位置 %1 签名失败，文件为空").arg(position.number));
            outcome.missing.append(positionLabel(plan) + QStringLiteral(": 签名文件为空"));
            QFile::remove(position.outputPath);
            continue;
        }
        log.line(QStringLiteral("签名文件大小: %1 bytes").arg(output.size()));
        log.line(QStringLiteral("位置 %1 签名成功").arg(position.number));
        for (const QString &warning : warnings.value(k + 1))
            outcome.warnings.append(positionLabel(plan) + QStringLiteral(": ") + warning);
        // The previous successful output, never the input, becomes an intermediate deleted below,
        // so only the latest survives.
        if (current != pdfPath)
            intermediates.append(current);
        current = position.outputPath;
        signedSeals.insert(plan.seal->id);
        ++outcome.signedPositions;
    }
    context.progress(RunPhase::Signatures, int(job.positions.size()), int(job.positions.size()));
    // Two positions of one seal on the same page give identical lines, which collapse here.
    outcome.warnings.removeDuplicates();

    // Logs seals that had job positions but no signed one; seals dropped earlier already have
    // missing lines.
    for (const Seal *seal : std::as_const(bound)) {
        const bool hadPositions = std::any_of(jobPlans.cbegin(), jobPlans.cend(),
                                              [seal](const PlannedPosition *p) { return p->seal == seal; });
        if (hadPositions && !signedSeals.contains(seal->id))
            log.line(seal->name + QStringLiteral(" 所有位置签名失败"));
    }
    Commands::cleanTempFiles(intermediates, log);
    // No position was signed, so signedFile stays unset.
    if (current == pdfPath) {
        log.line(QStringLiteral("所有印章签名失败"));
        return outcome;
    }
    // Counts distinct seals with at least one signed position, not positions.
    log.line(QStringLiteral("总共成功处理 %1 个印章的数字签名").arg(signedSeals.size()));
    outcome.signedFile = current;
    return outcome;
}

} // namespace DigitalSigning
