#pragma once

// Stamping one opened source, shared by the single-document pass and the
// per-document pass of batch mode: the seal log lines, drawing every page in
// place and writing the stamped document to a new file.

#include "engine/pdfio.h"
#include "engine/stepresult.h"
#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class OverlayDocument;
class PageOverlay;
class RunContext;
class RunLog;

namespace Stamping {

// The document's name as shown in log lines and boxes: its file name, or
// the last component of its path when the record has none.
QString displayName(const PdfFile &pdfFile);

// "印章数量: <n>" and one "印章: <name>, ID: …" line per seal of the library.
void logSeals(const QList<Seal> &seals, RunLog &log);
// "批量骑缝章数量: <n>" and one "批量骑缝章: <name>, …" line per seal.
void logContinuousBatchSeals(const QList<Seal> &seals, RunLog &log);
// "批量普通章数量: <n>" and one "批量普通章: <name>, …" line per seal.
void logBatchSeals(const QList<Seal> &seals, RunLog &log);

// Logs that QPDF repaired the source, with its first few warnings.
void logRepair(const QString &path, const QStringList &warnings, RunLog &log);

// Pages whose own content did not end cleanly (PageOverlay::
// contentProblem), logged as one line.
class DamagedContentPages {
public:
    void add(int pageNumber, const QString &reason);
    void log(RunLog &log) const;
    bool isEmpty() const { return m_pages.isEmpty(); }

private:
    QList<QPair<int, QString>> m_pages;
};

using PageDrawer = std::function<void(PageOverlay &page, int pageNumber)>;

// Draws every page of `source` (page numbers 1-based) with `drawPage`,
// reporting RunPhase::Pages progress and checking for cancellation between
// pages, then writes the stamped document to the new file `outputPath`
// (PdfIo::writeSource: incrementally for a signed source) and logs
// "临时文件已保存: ". Pages whose own content had to be isolated are logged. Applied, Failed (reason: the system's or QPDF's
// words; nothing is left at `outputPath`) or Cancelled. Pages whose overlay
// cannot be attached keep their original look and are logged.
StepResult stampToFile(SourcePdf &source, OverlayDocument &document, const PageDrawer &drawPage,
                       const QString &outputPath, const RunContext &context);

} // namespace Stamping
