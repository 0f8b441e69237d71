#pragma once

// Steps shared by the single-document stamping pass and the per-document
// pass of batch mode: the seal log lines, stamping every page of an opened
// source in place and writing it to a fresh temporary stamped file.

#include "engine/pdfio.h"
#include "engine/sealdrawing.h"

#include <functional>
#include <optional>

namespace StampingSteps {

// The document's name as shown in log lines: its file name, or the last
// component of its path when the record has none.
QString displayName(const PdfFile &pdfFile);

// "印章数量: <n>" and one "印章: <name>, ID: …" line per seal of the library.
void logSeals(const QList<Seal> &seals);
// "批量骑缝章数量: <n>" and one "批量骑缝章: <name>, …" line per seal.
void logContinuousBatchSeals(const QList<Seal> &seals);
// "批量普通章数量: <n>" and one "批量普通章: <name>, …" line per seal.
void logBatchSeals(const QList<Seal> &seals);

// Logs that QPDF repaired the source, with its warnings (a few).
void logRepair(const QString &path, const QStringList &warnings);

using PageDrawer = std::function<void(PageOverlay &page, int pageNumber)>;

// Draws every page of `source` (page numbers 1-based) with `drawPage`,
// writes the stamped document to a new temporary stamped file and logs
// "临时文件已保存: ". Returns its path, or nothing with `error` set (the
// temporary file is then removed). Pages whose overlay cannot be attached
// keep their original look and are logged.
std::optional<QString> stampToTemporaryFile(SourcePdf &source, OverlayDocument &document,
                                            const PageDrawer &drawPage, QString *error);

} // namespace StampingSteps
