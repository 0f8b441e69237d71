#pragma once

// Batch mode: every document of a list stamped with the library's batch
// continuous seals and batch seals only (placed seals are not used), each
// through the finishing chain in batch mode, then one summary.

#include "generation/runoptions.h"
#include "generation/runresults.h"
#include "store/records.h"

#include <QList>

class RunContext;

namespace BatchPass {

// Documents one after another, each with a log file of its own; progress by
// RunPhase::Documents; a cancel stops before the next document (the one in
// progress writes nothing). Shows the summary (or, for a list of one, that
// document's result box) when `show` says so.
BatchGenerationResult run(const QList<PdfFile> &pdfFiles, const QList<Seal> &seals,
                          const QList<Certificate> &certificates, const RunOptions &options, ShowMessages show,
                          const RunContext &context);

} // namespace BatchPass
