#pragma once

// What a stamping run reports back. The first members of each result are
// the engine's documented tuples; the rest tells a caller (the main window,
// the viewer, tessaro-stamp) what the user must know beyond success: steps
// the user asked for that are missing from the output, and why a document
// failed.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class RunOutcome {
    Succeeded, // output written with everything asked for
    Incomplete, // output written, but something asked for is missing (see `missing`)
    Failed,    // no output; `failureReason` says why
    Cancelled, // stopped by the user; no output, no temporary file left
};

struct GenerationResult {
    bool success = false;             // an output was written (Succeeded or Incomplete)
    std::optional<QString> outputPath; // the final file
    QString timeString;               // elapsed time for the user, empty on early failures

    RunOutcome outcome = RunOutcome::Failed;
    // One line per seal, signature or password the user asked for that the
    // output lacks, with its reason ("印章 A: 图片无法读取 (…)").
    QStringList missing;
    // Other lines the user should read (for example that the source was
    // signed and the seals were added after those signatures).
    QStringList notes;
    // Why there is no output (Chinese), empty otherwise.
    QString failureReason;
};

// One document of a batch.
struct DocumentReport {
    QString path;
    QString fileName;
    RunOutcome outcome = RunOutcome::Failed;
    std::optional<QString> outputPath;
    QStringList missing;
    QStringList notes;
    QString failureReason;
};

struct BatchGenerationResult {
    bool success = false;  // no document failed (and the run was not cancelled)
    int successCount = 0;  // documents written (complete or not)
    int failCount = 0;     // documents not written
    std::optional<QString> timeString;

    int incompleteCount = 0;      // written, but with something missing
    bool cancelled = false;       // stopped by the user (documents not reached count as neither)
    QList<DocumentReport> documents; // in the order given
};
