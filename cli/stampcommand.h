#pragma once

// The tessaro-stamp command: options, the run, what it prints, its exit status.
//
//   tessaro-stamp FILE.pdf             the single-document pass (placed seals,
//                                      batch and continuous rules)
//   tessaro-stamp FILE1.pdf FILE2.pdf  batch mode (batch and continuous rules)
//   --password-file FILE               open password of documents that need one
//                                      (or the environment variable
//                                      TESSARO_PDF_PASSWORD; never an argument)
//
// Lines for the user (a signed source, a restricted one) print as
// "tessaro-stamp: <file> 提示: <line>" on standard error.
// Message boxes print as "[title] text" lines. Exit status: 0 when every
// document was stamped with everything asked for, 1 when a document failed
// or lacks something asked for (the missing lines are printed), 2 for bad
// usage, 130 when the run was cancelled with Ctrl+C (SIGINT) or SIGTERM.

#include <QStringList>

namespace StampCommand {

inline constexpr int kExitCancelled = 130;

int run(const QStringList &arguments);

} // namespace StampCommand
