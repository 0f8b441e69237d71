#pragma once

// The outcome of one step of a run (a watermark, a password, a signature
// position, a whole document): it was applied, there was nothing to do, it
// failed, or the run was cancelled. "Nothing to do" and "failed" are kept
// apart so that a step the user asked for never fails silently.

#include <QString>

struct StepResult {
    enum class Status { Applied, Skipped, Failed, Cancelled };

    Status status = Status::Skipped;
    QString reason; // for the log and the user: why it was skipped or failed

    static StepResult applied() { return {Status::Applied, {}}; }
    static StepResult skipped(const QString &why = {}) { return {Status::Skipped, why}; }
    static StepResult failed(const QString &why) { return {Status::Failed, why}; }
    static StepResult cancelled() { return {Status::Cancelled, {}}; }

    bool isApplied() const { return status == Status::Applied; }
    bool isSkipped() const { return status == Status::Skipped; }
    bool isFailed() const { return status == Status::Failed; }
    bool isCancelled() const { return status == Status::Cancelled; }
};
