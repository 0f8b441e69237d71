#pragma once

// The choices a stamping run needs from the user defaults, read once by the
// caller before the run starts: the run then never reads settings while it
// works, and two runs with different choices can go side by side.

#include "finishing/watermarkoptions.h"

#include <QString>

enum class RunMode {
    SingleDocument, // placed seals, batch and cross-page seals, one document
    Batch,          // batch and cross-page seals only, any number of documents
};

// Whether a run shows its results and failures in message boxes.
enum class ShowMessages { No, Yes };

struct RunOptions {
    RunMode mode = RunMode::SingleDocument;
    WatermarkOptions watermark;
    bool editPasswordEnabled = false;
    QString editPassword;

    // The owner password the run applies: the password when the switch is
    // on, otherwise empty (no password step).
    QString passwordInEffect() const { return editPasswordEnabled ? editPassword : QString(); }

    // Reads "watermarkType", "watermarkText", "watermarkImagePath",
    // "watermarkFrequency", "enablePassword" and "password".
    static RunOptions fromSettings(RunMode mode);
};
