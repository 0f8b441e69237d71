#pragma once

#include <QString>

// The screens' console lines ("Save seal called", "saveSignature: ..."):
// one UTF-8 line on standard output, flushed at once. Any thread.
namespace ConsoleLine {

void print(const QString &line);

} // namespace ConsoleLine
