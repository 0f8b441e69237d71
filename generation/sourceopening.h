#pragma once

// Opening a document's source for a stamping pass, and what its protection
// means for the stamped copy:
//
// - an open password is asked for through the run (RunContext::
//   openPassword), up to three times; the copy keeps the source's
//   encryption and passwords (an edit password of the settings replaces the
//   owner password);
// - a signed source is stamped as an incremental update after its
//   signatures; a signed source that is also encrypted is refused (the
//   update would have to be encrypted as well); a certification that
//   forbids every change (DocMDP P=1) is only stamped when the user
//   confirms (RunContext::confirm; without an answer it is refused);
// - a source whose permissions restrict changes is stamped all the same:
//   the user owns the copy.
//
// Every decision is logged; lines the user should read come back as notes.

#include "engine/pdfio.h"

#include <QString>
#include <QStringList>

class RunContext;

struct OpenedSource {
    SourcePdf source;      // ok(): go on and stamp it
    QString failureReason; // why not, in Chinese, when !source.ok()
    bool refused = false;  // readable, but its protection does not allow stamping it
    QStringList notes;     // lines for the user about the source
    bool cancelled = false; // the run was cancelled while asking
};

namespace SourceOpening {

inline constexpr int kPasswordAttempts = 3;

// Opens `path` (shown to the user as `fileName`) and decides whether it can
// be stamped. `batch` only changes the log line of an unreadable source.
OpenedSource open(const QString &path, const QString &fileName, bool batch, const RunContext &context);

// Lines for the user about the passwords the stamped copy of `source` has,
// once the finishing chain is done (`editPasswordApplied`: the edit
// password of the settings protects it). Empty for an unencrypted source.
QStringList protectionNotes(const SourcePdf &source, bool editPasswordApplied);

} // namespace SourceOpening
