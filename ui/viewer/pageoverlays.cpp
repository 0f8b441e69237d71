/*
 * Builds, for one page, the list of seal overlays the viewer paints, and answers which placed item
 * lies under a point. It keeps a copy of the seal library plus each seal's batch page selection,
 * both read once in the constructor. overlays() stacks three layers: the placed items through
 * placedOverlay(), then the strips of batch cross-page seals, then batch seals. Every rectangle
 * comes from the SealPlacement, ContinuousSlicing and PageRanges rules. grabRect() and itemAt()
 * use the unturned seal rectangle for hit tests, checking items in list order, which is the
 * reverse of the order they are painted in.
 */
#include "ui/viewer/pageoverlays.h"

#include "engine/continuousslice.h"
#include "engine/pageranges.h"
#include "engine/sealplacement.h"
#include "engine/seededrandom.h"

#include <algorithm>
#include <climits>

namespace {

const QString kCertificateBadge = QStringLiteral("数");
const QString kBatchBadge = QStringLiteral("批");

// Clamps stored 64-bit page numbers to half the int range, so the difference of two clamped pages,
// as in end - start + 1, still fits in an int.
int toPage(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN / 2, INT_MAX / 2)); }

// The engine's rules, read through one place.

QRectF placedSealRect(const PageGeometry &page, double xPercentage, double yPercentage, const Seal &seal)
{
    return SealPlacement::placedSealRect(page, xPercentage, yPercentage, QSizeF(seal.width, seal.height));
}

// A strip whose centre lies `yPercentage` per cent of the page height below
// the top edge, as the stamping pass computes it; nothing when the pass
// leaves this page without it.
std::optional<SealOverlay> sliceOverlay(const PageGeometry &page, const Seal &seal, int start, int end,
                                        int pageNumber, double yPercentage)
{
    // The slicing rule decides whether this page gets a strip of the run from start to end, and
    // which part of the seal it shows.
    const auto slice = ContinuousSlicing::viewerContinuousSealSlice(seal, start, end, pageNumber, page.displayRect());
    if (!slice)
        return std::nullopt;
    QRectF strip = slice->drawRect;
    strip.moveTop(page.height() * (1.0 - yPercentage / 100.0) - seal.height / 2);
    // The pass's test: a strip that would leave the page is not drawn at all.
    if (!(strip.width() > 0 && strip.height() > 0 && strip.x() >= 0 && strip.y() + strip.height() <= page.height()))
        return std::nullopt;
    SealOverlay overlay;
    overlay.imagePath = seal.path;
    // The whole seal at its drawn size behind a clip to the strip, as the pass draws it.
    const double kx = strip.width() / slice->cropRect.width();
    const double ky = strip.height() / slice->cropRect.height();
    overlay.sealRect = QRectF(strip.x() - slice->cropRect.x() * kx, strip.y(), slice->sealWidth * kx,
                              slice->sealHeight * ky);
    overlay.clip = strip;
    return overlay;
}

} // namespace

// m_batchPages is filled in step with m_seals, deleted seals included, so index k of one list
// matches index k of the other.
PageOverlays::PageOverlays(const QList<Seal> &seals, int totalPages) : m_seals(seals), m_totalPages(totalPages)
{
    for (const Seal &seal : m_seals)
        m_batchPages.append(PageRanges::BatchPageSelection(seal, totalPages));
}

// The pointer points into m_seals and stays valid only while this object and its seal list are
// unchanged.
const Seal *PageOverlays::findSeal(int64_t id) const
{
    for (const Seal &seal : m_seals) {
        if (seal.id == id && !seal.isDeleted)
            return &seal;
    }
    return nullptr;
}

std::optional<SealOverlay> PageOverlays::placedOverlay(const PageGeometry &page, int pageNumber,
                                                       const SealedItem &item) const
{
    // Items of other pages, and items whose seal is missing or deleted, produce nothing.
    if (item.pageNumber != pageNumber)
        return std::nullopt;
    const Seal *seal = findSeal(item.sealId);
    if (!seal)
        return std::nullopt;
    // A continuous item needs both run ends; without either one it is drawn as an ordinary placed
    // seal.
    if (item.isContinuous && item.startPage && item.endPage) {
        // A run of one page is not stamped; neither is it shown.
        if (*item.endPage - *item.startPage + 1 < 2)
            return std::nullopt;
        auto overlay = sliceOverlay(page, *seal, toPage(*item.startPage), toPage(*item.endPage), pageNumber,
                                    item.yPercentage);
        if (!overlay)
            return std::nullopt;
        overlay->kind = SealOverlay::Kind::PlacedSlice;
        overlay->itemId = item.id;
        return overlay;
    }
    SealOverlay overlay;
    overlay.kind = SealOverlay::Kind::Placed;
    overlay.imagePath = seal->path;
    overlay.sealRect = placedSealRect(page, item.xPercentage, item.yPercentage, *seal);
    overlay.rotation = item.rotation;
    // Only placed whole seals and batch previews carry the certificate badge; slices never do.
    if (seal->certificateId > 0)
        overlay.badges = {kCertificateBadge};
    overlay.itemId = item.id;
    return overlay;
}

QList<SealOverlay> PageOverlays::overlays(const PageGeometry &page, int pageNumber, const QList<SealedItem> &items,
                                          std::optional<int64_t> selectedItemId) const
{
    QList<SealOverlay> result;
    // Newest first in the list: paint from the end so the newest lies on
    // top, which is also the one a press picks.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (auto overlay = placedOverlay(page, pageNumber, *it)) {
            // Only placed kinds can be selected; previews keep selected false.
            overlay->selected = selectedItemId && *selectedItemId == it->id;
            result.append(*overlay);
        }
    }

    for (const Seal &seal : m_seals) {
        if (seal.isDeleted || !seal.continuousBatchSeal)
            continue;
        // The seal's range string is parsed against the document's page count; pages outside the
        // inclusive range get no strip.
        const auto [start, end] = PageRanges::parsePageRange(seal.continuousPageRange, MaxPage{m_totalPages});
        if (pageNumber < start || pageNumber > end)
            continue;
        const double top = ContinuousSlicing::continuousTopFraction(seal.continuousTopMargin) * 100.0;
        if (auto overlay = sliceOverlay(page, seal, start, end, pageNumber, top)) {
            overlay->kind = SealOverlay::Kind::ContinuousPreview;
            result.append(*overlay);
        }
    }

    for (qsizetype k = 0; k < m_seals.size(); ++k) {
        const Seal &seal = m_seals.at(k);
        // Uses the selection read in the constructor, so a seal's batch page rule is parsed once
        // and not on every paint.
        if (seal.isDeleted || !seal.batchSeal || !m_batchPages.at(k).selects(pageNumber))
            continue;
        const QSizeF size(seal.width, seal.height);
        QRectF rect = SealPlacement::batchSealRect(page, seal.leftMargin, seal.topMargin, size);
        if (seal.randomPosition) {
            // Seeded by seal and page only: the same offset on every redraw.
            SeededRandom random(QStringLiteral("%1_%2").arg(seal.id).arg(pageNumber));
            const double dx = SealPlacement::randomOffset(random.next());
            const double dy = SealPlacement::randomOffset(random.next());
            rect = SealPlacement::batchSealRectWithOffset(page, seal.leftMargin, seal.topMargin, size, dx, dy);
        }
        SealOverlay overlay;
        overlay.kind = SealOverlay::Kind::BatchPreview;
        overlay.imagePath = seal.path;
        overlay.sealRect = rect;
        if (seal.certificateId > 0)
            overlay.badges.append(kCertificateBadge);
        // The batch badge is always last, after any certificate badge.
        overlay.badges.append(kBatchBadge);
        result.append(overlay);
    }
    return result;
}

std::optional<QRectF> PageOverlays::grabRect(const PageGeometry &page, int pageNumber, const SealedItem &item) const
{
    if (item.pageNumber != pageNumber)
        return std::nullopt;
    const Seal *seal = findSeal(item.sealId);
    if (!seal)
        return std::nullopt;
    // This must use the same test as placedOverlay, or a hidden one-page run could still be picked
    // with the mouse.
    const bool inRun = item.isContinuous && item.startPage && item.endPage;
    if (inRun && *item.endPage - *item.startPage + 1 < 2)
        return std::nullopt; // not shown, so not grabbed
    // x 100 centres a run item's seal on the page's right edge, whatever xPercentage it stores.
    return placedSealRect(page, inRun ? 100.0 : item.xPercentage, item.yPercentage, *seal);
}

std::optional<int64_t> PageOverlays::itemAt(const PageGeometry &page, int pageNumber, const QList<SealedItem> &items,
                                            const QPointF &displayPoint) const
{
    // Front-to-back order: the first hit is the item painted last, on top.
    for (const SealedItem &item : items) {
        const auto rect = grabRect(page, pageNumber, item);
        if (rect && rect->contains(displayPoint))
            return item.id;
    }
    return std::nullopt;
}
