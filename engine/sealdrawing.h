#pragma once

// The drawing rules of the stamping passes, shared by the single-document
// pass and the per-document pass of batch mode: placed seals, continuous
// slices and batch seals, each drawn onto a PageOverlay in the page's
// display space (the page as the reader shows it). Every rule logs to the
// run's log in the engine's words.
//
// A seal the user asked for that cannot be drawn (its image is missing or
// damaged, its size or margins are out of range) is left off the page and
// reported once in missing(), with its reason, so the run can tell the user.

#include "engine/pageoverlay.h"
#include "engine/pageranges.h"
#include "store/records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

class RunLog;
struct ContinuousSlice;

enum class DrawingRules {
    SingleDocument, // double-sided rule, random angle and position, certificate-bound seals left to the signing step
    Batch,          // batch mode: every listed page at the exact margins, unrotated; slices always cut
};

class SealDrawing {
public:
    // `runSeconds` (seconds since 1970) enters the random seeds, so random
    // angles and offsets change per run.
    SealDrawing(OverlayDocument &document, int pageCount, const QList<Seal> &seals, DrawingRules rules,
                qint64 runSeconds, RunLog &log);

    // The library's batch continuous and batch seals (flag set, not deleted),
    // in library order.
    const QList<Seal> &continuousBatchSeals() const { return m_continuousBatchSeals; }
    const QList<Seal> &batchSeals() const { return m_batchSeals; }

    // Placed seals of the page (single-document pass): ordinary seals at
    // their percentages and rotation (not drawn when bound to a
    // certificate), continuous items as slices. `items` are the placed
    // items of this page, in stored order.
    void drawPlacedItems(PageOverlay &page, int pageNumber, const QList<SealedItem> &items);
    // The batch continuous seals' slices on this page.
    void drawContinuousBatchSeals(PageOverlay &page, int pageNumber);
    // The batch seals on this page.
    void drawBatchSeals(PageOverlay &page, int pageNumber);

    // Seals that could not be drawn, one line each: "印章 <name>: <reason>".
    const QStringList &missing() const { return m_missing; }

    // Placed items grouped by page number, stored order kept.
    static QHash<int, QList<SealedItem>> itemsByPage(const QList<SealedItem> &items);

private:
    std::optional<PdfImage> image(const Seal &seal);
    bool geometryUsable(const Seal &seal);
    const Seal *findSeal(qint64 id) const;
    void drawSlice(PageOverlay &page, const PdfImage &image, const ContinuousSlice &slice);
    void reportMissing(const Seal &seal, const QString &reason);

    OverlayDocument &m_document;
    int m_pageCount;
    QList<Seal> m_seals;
    QList<Seal> m_continuousBatchSeals;
    QList<Seal> m_batchSeals;
    struct ContinuousSpan {
        int start = 0;
        int end = 0;
        double topFraction = 0.1;
    };
    QList<ContinuousSpan> m_continuousSpans;                   // per batch continuous seal
    QList<PageRanges::BatchPageSelection> m_batchSelections; // single-document rules, per batch seal
    QList<QSet<int>> m_batchModePages;                        // batch-mode rules, per batch seal
    DrawingRules m_rules;
    qint64 m_runSeconds;
    RunLog &m_log;
    QStringList m_missing;
    QSet<qint64> m_reported;
};
