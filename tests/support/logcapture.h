#pragma once

// Captures what the engine logs: the messages written to the current run's
// log file while an action runs, without their "[date time] " prefix.

#include "engine/sealgenerator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

template<typename Action>
QStringList loggedMessages(Action action)
{
    SealGenerator::startNewLogFile();
    const QString path = *SealGenerator::currentLogFile();
    const qint64 before = QFileInfo(path).size();
    action();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(before);
    QStringList messages;
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // A message may span several lines (a child's log quoted whole):
        // a line without the "[date time] " prefix continues the previous one.
        if (!line.startsWith(QLatin1Char('[')) && !messages.isEmpty()) {
            messages.last() += QLatin1Char('\n') + line;
            continue;
        }
        const qsizetype cut = line.indexOf(QStringLiteral("] "));
        messages.append(cut < 0 ? line : line.mid(cut + 2));
    }
    return messages;
}
