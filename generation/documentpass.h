#pragma once

// One document through the whole road, shared by the single-document pass
// and batch mode: open the source, draw the seals on every page in place,
// write the stamped file into the run's private folder, run the finishing
// chain and put the result into the output folder.

#include "generation/runoptions.h"
#include "generation/runresults.h"
#include "store/records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class RunContext;

struct DocumentPassInput {
    PdfFile pdfFile;
    QList<SealedItem> sealedItems; // the document's placed items (single-document pass only)
    QList<Seal> seals;             // the whole library
    QList<Certificate> certificates;
    RunOptions options;            // mode decides the drawing and signing rules
    QString outputFolder;
    QSet<QString> takenTargets;    // outputs this run already wrote
};

struct DocumentPassOutcome {
    RunOutcome outcome = RunOutcome::Failed;
    std::optional<QString> outputPath;
    QStringList missing;
    QStringList notes;
    QString failureReason; // for the user, in Chinese
    QString failureText;   // the failure box's text (the documented text and the reason)
};

namespace DocumentPass {

DocumentPassOutcome run(const DocumentPassInput &input, const RunContext &context);

} // namespace DocumentPass
