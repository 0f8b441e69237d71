/*
 * Turns a seal's settings into page positions for signatures, given as page percentages with the
 * seal's centre on the point. Manually placed items come first, and for a batch seal, positions
 * built from its margins for each selected page are appended. All randomness comes from the
 * injected UniformRandom, so tests can fix every angle and offset.
 */
#include "finishing/signaturepositions.h"

#include "engine/logformat.h"
#include "engine/pageranges.h"
#include "engine/pdfio.h"
#include "engine/runlog.h"
#include "engine/sealplacement.h"

#include <QRandomGenerator>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Each helper takes exactly one draw from random and passes it to SealPlacement to become an angle
// or an offset.
double randomAngle(const UniformRandom &random) { return SealPlacement::randomAngle(random()); }

double randomOffset(const UniformRandom &random) { return SealPlacement::randomOffset(random()); }

} // namespace

UniformRandom defaultUniformRandom()
{
    return [] { return QRandomGenerator::global()->generateDouble(); };
}

QList<SignaturePosition> manualSignaturePositions(const Seal &seal,
                                                  const QList<SealedItem> &sealedItems,
                                                  const UniformRandom &random, RunLog &log)
{
    QList<SignaturePosition> positions;
    for (const SealedItem &item : sealedItems) {
        // Only this seal's non-continuous items with a page number of at least 1 are kept. The
        // others are dropped without a log line.
        if (item.sealId != seal.id || item.isContinuous || !item.pageNumber || *item.pageNumber < 1)
            continue;
        // A zero or negative percentage is treated as an unset position and is logged instead of
        // being placed at the page edge.
        if (item.xPercentage <= 0 || item.yPercentage <= 0) {
            log.line(QStringLiteral("跳过坐标为0的盖章位置: page=") +
                               QString::number(*item.pageNumber));
            continue;
        }
        SignaturePosition position;
        position.page = int(*item.pageNumber);
        position.x = item.xPercentage;
        position.y = item.yPercentage;
        position.isCenter = true;
        // With randomRotation set, one draw is made for each kept item, in item order.
        position.rotation = seal.randomRotation ? randomAngle(random) : item.rotation;
        positions.append(position);
    }
    return positions;
}

QList<SignaturePosition> batchSignaturePositions(const Seal &seal, int pageCount,
                                                 const std::optional<QSizeF> &firstPageSize,
                                                 const UniformRandom &random, RunLog &log)
{
    QList<SignaturePosition> positions;
    log.line(QStringLiteral("开始收集批量盖章位置..."));
    const PageRanges::BatchPageSelection selection(seal, pageCount);
    const QList<int> &pages = selection.listedPages();
    const bool isList = selection.isList();
    log.line(QStringLiteral("批量盖章页面范围: '%1' -> 解析后的页面数: %2, 单页模式: %3")
                           .arg(seal.pageRange, QString::number(pages.size()), flag(isList)));
    // Every batch position uses the first page's size, so a missing or empty size gives no batch
    // positions at all.
    if (!firstPageSize || firstPageSize->width() <= 0 || firstPageSize->height() <= 0) {
        log.line(QStringLiteral("无法获取PDF页面尺寸，跳过批量盖章"));
        return positions;
    }
    const double pageWidth = firstPageSize->width();
    const double pageHeight = firstPageSize->height();
    log.line(QStringLiteral("PDF页面尺寸: %1 x %2").arg(logNumber(pageWidth), logNumber(pageHeight)));

    // The margins give the top-left corner in points, and the centre lies half the seal size
    // further in. Example: leftMargin 100 and width 80 on a 600-point page give cx 140 and px
    // 23.33; topMargin 50 and height 80 on an 800-point page give cy 90 and py 11.25.
    const double cx = seal.leftMargin + seal.width * 0.5;
    const double cy = seal.topMargin + seal.height * 0.5;
    const double px = cx / pageWidth * 100.0;
    const double py = cy / pageHeight * 100.0;
    log.line(QStringLiteral("批量盖章坐标转换: 左上角点坐标(%1, %2) -> 中心点(%3, %4) -> 百分比(%5, %6)")
                           .arg(logNumber(seal.leftMargin), logNumber(seal.topMargin), logNumber(cx), logNumber(cy),
                                logNumber(px), logNumber(py)));

    log.line(QStringLiteral("批量章设置: printMode='%1', randomPosition=%2, randomRotation=%3")
                           .arg(seal.printMode, flag(seal.randomPosition), flag(seal.randomRotation)));
    log.line(QStringLiteral("是否双面盖章: %1 (单页模式: %2)").arg(flag(selection.isDoubleSided()), flag(isList)));

    for (const int page : pages) {
        // Listed pages that the selection rejects are logged and skipped, and they take no random
        // draws.
        if (!selection.selects(page)) {
            log.line(QStringLiteral("双面盖章模式，跳过非间隔页: ") + QString::number(page));
            continue;
        }
        SignaturePosition position;
        position.page = page;
        position.isCenter = true;
        // For each page the angle is drawn first, then the x and y offsets. This order matters
        // when a test feeds a fixed sequence.
        position.rotation = seal.randomRotation ? randomAngle(random) : 0.0;
        position.x = px;
        position.y = py;
        if (seal.randomPosition) {
            const double dx = randomOffset(random);
            const double dy = randomOffset(random);
            // The offsets are added in points to the base centre before the conversion, so one
            // page's offset never carries over to the next.
            const double fx = cx + dx;
            const double fy = cy + dy;
            log.line(QStringLiteral("随机位置: base=(%1, %2), randomOffsetX=%3px, randomOffsetY=%4px, final=(%5, %6)")
                                   .arg(logNumber(cx), logNumber(cy), logNumber(dx), logNumber(dy), logNumber(fx), logNumber(fy)));
            position.x = fx / pageWidth * 100.0;
            position.y = fy / pageHeight * 100.0;
        }
        positions.append(position);
        log.line(QStringLiteral("添加批量盖章位置: page=%1, x=%2, y=%3, rotation=%4")
                               .arg(QString::number(page), logNumber(position.x), logNumber(position.y),
                                    logNumber(position.rotation)));
    }
    return positions;
}

QList<SignaturePosition> collectSignaturePositions(const QString &pdfPath, const Seal &seal,
                                                   const QList<SealedItem> &sealedItems,
                                                   bool isBatchMode, RunLog &log, const UniformRandom &random,
                                                   const QString &password)
{
    // Batch positions are appended after the manual ones, so one page can receive both.
    QList<SignaturePosition> positions = manualSignaturePositions(seal, sealedItems, random, log);
    log.line(QStringLiteral("检查批量盖章: isBatchMode=%1, hasManualSeal=%2, shouldUseBatchSettings=%3, batchSeal=%4, pageRange='%5', leftMargin=%6, topMargin=%7")
                           .arg(flag(isBatchMode), flag(!positions.isEmpty()), flag(seal.batchSeal),
                                flag(seal.batchSeal), seal.pageRange, logNumber(seal.leftMargin),
                                logNumber(seal.topMargin)));
    if (!seal.batchSeal) {
        log.line(QStringLiteral("不是批量盖章，跳过批量位置收集"));
        return positions;
    }
    // A page count that cannot be read becomes 0, and an unreadable first page size makes
    // batchSignaturePositions return nothing.
    positions += batchSignaturePositions(seal, PdfIo::pageCount(pdfPath, password).value_or(0),
                                         PdfIo::firstPageSize(pdfPath, password), random, log);
    return positions;
}
