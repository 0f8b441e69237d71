#pragma once

// Everything SealGenerator::log has written to the current run's log file.

#include "engine/sealgenerator.h"

#include <QFile>

inline QString generationLogText()
{
    const auto path = SealGenerator::currentLogFile();
    if (!path)
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
