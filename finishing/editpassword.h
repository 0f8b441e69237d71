#pragma once

// The edit-password step: protects a stamped PDF with an owner (edit)
// password and no user (open) password, so the document opens freely while
// changing it needs the password. Printing, copying and accessibility stay
// allowed. Every password is applied with AES-256 (revision 6), whose
// passwords are UTF-8 and whole (older revisions keep only 32 bytes of
// Latin-1).
//
// The work is done by a generated pypdf script run with the verified
// interpreter, isolated, from the run's private folder; when the script
// cannot be written or run, QPDF writes the protected copy instead. The
// password never appears in a script file, on a command line or in the
// log: the script reads it from its environment.

#include "engine/stepresult.h"

#include <QString>

class RunContext;

namespace EditPassword {

// Protects `inputPath` into the new file `outputPath` (in the run's private
// folder) with `password`. Skipped ("不需要设置密码") for an empty
// password; Failed for a password holding a NUL character (it cannot be
// represented) or when both routes fail; Cancelled when the run was.
//
// An input that is already encrypted gets new encryption: `password`
// replaces its owner password (and its restrictions), and `openPassword`
// (the password it opens with, empty when it opens freely) stays its open
// password, so a document that needed one still does.
StepResult apply(const QString &inputPath, const QString &outputPath, const QString &password,
                 const RunContext &context, const QString &openPassword = {});

// The pypdf route, falling back to applyWithQpdf when the script cannot be
// written or run. A script that ran but did not report "密码设置成功" fails
// without fallback.
StepResult applyWithPypdfScript(const QString &inputPath, const QString &outputPath, const QString &password,
                                const RunContext &context, const QString &openPassword = {});

// The QPDF route.
StepResult applyWithQpdf(const QString &inputPath, const QString &outputPath, const QString &password,
                         const RunContext &context, const QString &openPassword = {});

} // namespace EditPassword
