/*
 * Writes the line as UTF-8 plus a newline in one fwrite to standard output, then flushes at once.
 */
#include "ui/widgets/consoleline.h"

#include <QByteArray>

#include <cstdio>

namespace ConsoleLine {

void print(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace ConsoleLine
