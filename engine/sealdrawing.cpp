/*
 * Draws a document's seal images onto page overlays. The constructor sorts the non-deleted seals
 * once per document into continuous batch seals, with their parsed span and top fraction, and
 * batch seals, with either a page set (Batch rules) or a BatchPageSelection. These are kept in
 * parallel lists indexed alike. For each page, drawPlacedItems draws the user-placed items, while
 * drawContinuousBatchSeals and drawBatchSeals draw the batch kinds. Every draw first checks the
 * seal's size and margins and loads its image. Each failure is logged and added to m_missing at
 * most once per seal id.
 */
#include "engine/sealdrawing.h"

#include "engine/continuousslice.h"
#include "engine/logformat.h"
#include "engine/runlog.h"
#include "engine/sealplacement.h"
#include "engine/seededrandom.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Clamps to half the int range, leaving headroom for a sum or difference of two such values; for
// example, 5000000000 becomes INT_MAX / 2.
int toPage(qint64 value) { return int(std::clamp<qint64>(value, INT_MIN / 2, INT_MAX / 2)); }

// Sizes and margins beyond these are not what any user meant (the largest
// page a PDF may have is 14400 points wide) and would put absurd numbers
// into the page's content.
constexpr double kMaxSealSide = 14400.0;
constexpr double kMaxMargin = 14400.0;
constexpr double kMaxPercentage = 10000.0;

// isfinite comes first, so NaN and both infinities are rejected before the range test.
bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

} // namespace

SealDrawing::SealDrawing(OverlayDocument &document, int pageCount, const QList<Seal> &seals,
                         DrawingRules rules, qint64 runSeconds, RunLog &log)
    : m_document(document), m_pageCount(pageCount), m_seals(seals), m_rules(rules), m_runSeconds(runSeconds),
      m_log(log)
{
    // A seal flagged both continuousBatchSeal and batchSeal is put in both lists and drawn by both
    // batch passes.
    for (const Seal &seal : seals) {
        if (seal.isDeleted)
            continue;
        if (seal.continuousBatchSeal) {
            m_continuousBatchSeals.append(seal);
            // Read once per document, not on every page.
            const auto [start, end] = PageRanges::parsePageRange(seal.continuousPageRange, MaxPage{pageCount});
            // The span is stored at the same index as its seal in m_continuousBatchSeals, which
            // drawContinuousBatchSeals relies on.
            m_continuousSpans.append({start, end, ContinuousSlicing::continuousTopFraction(seal.continuousTopMargin)});
        }
        if (!seal.batchSeal)
            continue;
        m_batchSeals.append(seal);
        if (rules == DrawingRules::Batch) {
            const QList<int> pages = PageRanges::parsePageRange(seal.pageRange, TotalPages{pageCount});
            // The list of a whole document's pages is logged once per seal,
            // not once per page.
            m_log.line(QStringLiteral("批量普通章页面范围: '%1' -> 解析后的页面: %2")
                           .arg(seal.pageRange, logList(QList<qint64>(pages.begin(), pages.end()))));
            // Under Batch rules each batch seal gets a page set and an empty selection; otherwise
            // it gets an empty set and a selection. This keeps both lists aligned with
            // m_batchSeals.
            m_batchModePages.append(QSet<int>(pages.begin(), pages.end()));
            m_batchSelections.append(PageRanges::BatchPageSelection());
        } else {
            m_batchSelections.append(PageRanges::BatchPageSelection(seal, pageCount));
            m_batchModePages.append(QSet<int>());
        }
    }
}

// Items with no page number, or one outside 1..INT_MAX, are dropped. Items keep their input order
// within each page.
QHash<int, QList<SealedItem>> SealDrawing::itemsByPage(const QList<SealedItem> &items)
{
    QHash<int, QList<SealedItem>> byPage;
    for (const SealedItem &item : items) {
        if (item.pageNumber && *item.pageNumber >= 1 && *item.pageNumber <= INT_MAX)
            byPage[int(*item.pageNumber)].append(item);
    }
    return byPage;
}

// Only the first reason for a seal is kept; later failures of the same seal add nothing to
// m_missing.
void SealDrawing::reportMissing(const Seal &seal, const QString &reason)
{
    if (m_reported.contains(seal.id))
        return;
    m_reported.insert(seal.id);
    m_missing.append(QStringLiteral("印章 %1: %2").arg(seal.name, reason));
}

// The image is asked for on every draw. Each failure logs a line, while reportMissing records it
// once per seal.
std::optional<PdfImage> SealDrawing::image(const Seal &seal)
{
    QString failure;
    std::optional<PdfImage> loaded = m_document.images().imageForFile(seal.path, &failure);
    if (!loaded) {
        m_log.line(QStringLiteral("加载印章图片失败: ") + seal.path);
        reportMissing(seal, QStringLiteral("图片无法使用（%1）: %2").arg(failure, seal.path));
    }
    return loaded;
}

// Width and height must lie in 0.01..14400 and margins in -14400..14400, all finite. For example,
// a width of 0 or a NaN margin skips the seal.
bool SealDrawing::geometryUsable(const Seal &seal)
{
    if (within(seal.width, 0.01, kMaxSealSide) && within(seal.height, 0.01, kMaxSealSide) &&
        within(seal.leftMargin, -kMaxMargin, kMaxMargin) && within(seal.topMargin, -kMaxMargin, kMaxMargin))
        return true;
    m_log.line(QStringLiteral("印章尺寸或边距超出范围，跳过: %1 (尺寸 %2x%3, 边距 %4, %5)")
                   .arg(seal.name, logNumber(seal.width), logNumber(seal.height), logNumber(seal.leftMargin),
                        logNumber(seal.topMargin)));
    reportMissing(seal, QStringLiteral("尺寸或边距超出范围（宽 %1，高 %2，左边距 %3，上边距 %4）")
                            .arg(logNumber(seal.width), logNumber(seal.height), logNumber(seal.leftMargin),
                                 logNumber(seal.topMargin)));
    return false;
}

// Linear search by id. A deleted or unknown id gives null, so drawPlacedItems skips the item
// without reporting it.
const Seal *SealDrawing::findSeal(qint64 id) const
{
    for (const Seal &seal : m_seals) {
        if (seal.id == id && !seal.isDeleted)
            return &seal;
    }
    return nullptr;
}

void SealDrawing::drawPlacedItems(PageOverlay &page, int pageNumber, const QList<SealedItem> &items)
{
    const PageGeometry &geometry = page.geometry();
    for (const SealedItem &item : items) {
        const Seal *seal = findSeal(item.sealId);
        if (!seal || !geometryUsable(*seal))
            continue;
        if (!within(item.xPercentage, -kMaxPercentage, kMaxPercentage) ||
            !within(item.yPercentage, -kMaxPercentage, kMaxPercentage) || !std::isfinite(item.rotation)) {
            m_log.line(QStringLiteral("盖章位置超出范围，跳过: 页面 %1").arg(pageNumber));
            reportMissing(*seal, QStringLiteral("第 %1 页的盖章位置超出范围").arg(pageNumber));
            continue;
        }
        const std::optional<PdfImage> img = image(*seal);
        if (!img)
            continue;

        // A continuous item needs both ends. A span of one page (start 4, end 4 gives 1) is
        // skipped, and the item's yPercentage sets the slice's height position.
        if (item.isContinuous && item.startPage && item.endPage) {
            const qint64 start = *item.startPage, end = *item.endPage;
            if (end - start + 1 < 2)
                continue;
            const auto slice = ContinuousSlicing::calculateContinuousSealSlice(
                *seal, toPage(start), toPage(end), pageNumber, geometry.displayRect(), item.yPercentage, &m_log);
            if (slice)
                drawSlice(page, *img, *slice);
            continue;
        }

        // A seal bound to a certificate (id > 0) has no image drawn here; the item is skipped
        // after the checks above.
        if (seal->certificateId > 0) {
            m_log.line(LogText() << "手工普通章 - 绑定了证书，跳过绘制原章图片");
            continue;
        }
        m_log.line(LogText() << "手工普通章 - 未绑定证书，使用普通章");
        double angle = item.rotation;
        // The seed string joins seal id, item id, page number and run seconds; for example, seal
        // 7, item 12 on page 3 gives "7_12_3_" followed by the run seconds.
        if (seal->randomRotation) {
            SeededRandom random(QStringLiteral("%1_%2_%3_%4")
                                    .arg(seal->id).arg(item.id).arg(pageNumber).arg(m_runSeconds));
            angle = SealPlacement::randomAngle(random.next());
        }
        const QRectF rect = SealPlacement::placedSealRect(geometry, item.xPercentage, item.yPercentage,
                                                          QSizeF(seal->width, seal->height));
        page.drawImage(*img, rect, angle);
        m_log.line(LogText() << "绘制手工普通章: 页面 " << pageNumber << ", 位置: " << rect << ", 角度: " << angle);
    }
}

void SealDrawing::drawContinuousBatchSeals(PageOverlay &page, int pageNumber)
{
    for (qsizetype k = 0; k < m_continuousBatchSeals.size(); ++k) {
        const Seal &seal = m_continuousBatchSeals[k];
        // The fraction is passed on below as a percentage; for example, 0.25 becomes 25.
        const auto [start, end, fraction] = m_continuousSpans[k];
        m_log.line(LogText() << "解析页范围: " << start << ", " << end);
        if (pageNumber < start || pageNumber > end) {
            m_log.line(LogText() << "页面 " << pageNumber << " 不在骑缝章页面范围 " << start << '-' << end << " 内，跳过");
            continue;
        }
        if (!geometryUsable(seal))
            continue;
        m_log.line(LogText() << "顶边距: " << fraction);
        const std::optional<PdfImage> img = image(seal);
        if (!img)
            continue;
        const auto slice = ContinuousSlicing::calculateContinuousSealSlice(
            seal, start, end, pageNumber, page.geometry().displayRect(), fraction * 100.0, &m_log);
        if (!slice) {
            m_log.line(QStringLiteral("calculateContinuousSealSlice 返回 nil，跳过"));
            continue;
        }
        m_log.line(LogText() << "计算得到 drawRect: " << slice->drawRect << ", cropRect: " << slice->cropRect);
        drawSlice(page, *img, *slice);
    }
}

void SealDrawing::drawSlice(PageOverlay &page, const PdfImage &img, const ContinuousSlice &slice)
{
    const bool batchMode = m_rules == DrawingRules::Batch;
    const QRectF r = slice.drawRect;
    const double pageHeight = page.geometry().height();
    // The draw rectangle must have a positive size, start at x >= 0 and end at or below the page
    // height; its right edge is not checked against the page width.
    if (!(r.width() > 0 && r.height() > 0 && r.x() >= 0 && r.y() + r.height() <= pageHeight)) {
        m_log.line(batchMode ? QStringLiteral("drawRect 无效或超出页面范围")
                             : QStringLiteral("drawRect 无效: %1，页面高度: %2")
                                   .arg(logRect(r), logNumber(pageHeight)));
        return;
    }
    const QRectF crop = slice.cropRect;
    const QRectF whole(0, 0, slice.sealWidth, slice.sealHeight);
    // Only outside Batch rules is an uncut seal drawn directly; under Batch rules every slice goes
    // through the clipped path.
    if (!batchMode && crop == whole) {
        m_log.line(LogText() << "骑缝章不需要裁剪，直接绘制整个印章");
        page.drawImage(img, r);
        return;
    }
    // The strip is shown by placing the whole image at seal size behind a
    // clip to the slice's rectangle: the same picture as cutting the image.
    if (crop.width() <= 0 || crop.height() <= 0 || crop.intersected(whole).isEmpty() || img.pixelWidth <= 0 ||
        img.pixelHeight <= 0) {
        m_log.line(QStringLiteral("印章切片裁剪失败"));
        return;
    }
    m_log.line(LogText() << "印章切片裁剪成功");
    // kx and ky scale crop units to page units. For a seal of 100x100, crop x 50, width 50, height
    // 100 and a draw rectangle at (0, 200) of 50x100, kx = ky = 1. Then top = 300 and the image
    // lands at (-50, 200) with size 100x100, and the clip to r shows only its right half.
    const double kx = r.width() / crop.width();
    const double ky = r.height() / crop.height();
    // Page y grows upward, so the rectangle's top is y + height; a crop y further down the seal
    // pushes the whole image up by crop.y * ky.
    const double top = r.y() + r.height() + crop.y() * ky; // crop y counts down from the seal's top
    const QRectF imageRect(r.x() - crop.x() * kx, top - slice.sealHeight * ky, slice.sealWidth * kx,
                           slice.sealHeight * ky);
    // Drawn unrotated with a multiply blend and clipped to the draw rectangle r.
    page.drawImage(img, imageRect, 0.0, OverlayBlend::Multiply, r);
}

void SealDrawing::drawBatchSeals(PageOverlay &page, int pageNumber)
{
    const PageGeometry &geometry = page.geometry();
    for (qsizetype k = 0; k < m_batchSeals.size(); ++k) {
        const Seal &seal = m_batchSeals[k];
        const QSizeF size(seal.width, seal.height);

        // Batch rules place the seal at its fixed margins, with no random offset or angle.
        if (m_rules == DrawingRules::Batch) {
            if (!m_batchModePages[k].contains(pageNumber)) {
                m_log.line(LogText() << "页面 " << pageNumber << " 不在批量普通章页面范围内，跳过");
                continue;
            }
            if (!geometryUsable(seal))
                continue;
            const std::optional<PdfImage> img = image(seal);
            if (!img)
                continue;
            const QRectF rect = SealPlacement::batchSealRect(geometry, seal.leftMargin, seal.topMargin, size);
            page.drawImage(*img, rect);
            m_log.line(LogText() << "绘制批量普通章: " << seal.name << ", 页面 " << pageNumber << ", 位置: " << rect);
            continue;
        }

        if (!m_batchSelections[k].selects(pageNumber) || !geometryUsable(seal))
            continue;
        // The generator is built only when needed. Its draws are taken in a fixed order: dx, then
        // dy, then the angle. Reordering them changes every position and angle made from the same
        // seed.
        std::optional<SeededRandom> random;
        if (seal.randomPosition || seal.randomRotation)
            random.emplace(QStringLiteral("%1_%2_%3").arg(seal.id).arg(pageNumber).arg(m_runSeconds));
        QRectF rect = SealPlacement::batchSealRect(geometry, seal.leftMargin, seal.topMargin, size);
        if (seal.randomPosition) {
            const double dx = SealPlacement::randomOffset(random->next());
            const double dy = SealPlacement::randomOffset(random->next());
            // The offset rectangle replaces the plain one only when randomPosition is set.
            rect = SealPlacement::batchSealRectWithOffset(geometry, seal.leftMargin, seal.topMargin, size, dx, dy);
        }
        const double angle = seal.randomRotation ? SealPlacement::randomAngle(random->next()) : 0.0;
        const std::optional<PdfImage> img = image(seal);
        if (!img)
            continue;
        m_log.line(LogText() << "批量章 - seal.certificateId: " << seal.certificateId
                             << ", continuousBatchSeal: " << (seal.continuousBatchSeal ? "true" : "false"));
        // As with placed items, a certificate-bound seal is skipped here after its image has
        // loaded.
        if (seal.certificateId > 0) {
            m_log.line(LogText() << "批量章 - 绑定了证书，跳过绘制原章图片");
            continue;
        }
        m_log.line(LogText() << "批量章 - 未绑定证书，使用普通章");
        page.drawImage(*img, rect, angle);
        m_log.line(LogText() << "绘制批量章: 页面 " << pageNumber << ", 位置: " << rect << ", 角度: " << angle);
    }
}
