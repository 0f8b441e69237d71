#pragma once

// What a run logged, for tests: the messages (without their "[date time] "
// prefix) of every file a RunLog wrote. A message may span several lines (a
// child's log quoted whole): a line without the prefix continues the
// previous message.

#include "engine/runlog.h"

#include <QFile>
#include <QStringList>

inline QStringList messagesOfText(const QString &text)
{
    QStringList messages;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('[')) && !messages.isEmpty()) {
            messages.last() += QLatin1Char('\n') + line;
            continue;
        }
        const qsizetype cut = line.indexOf(QStringLiteral("] "));
        messages.append(cut < 0 ? line : line.mid(cut + 2));
    }
    return messages;
}

// Every message `log` has written so far (flushed first).
inline QStringList loggedMessages(RunLog &log)
{
    log.flush();
    QString text;
    for (const QString &path : log.files()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return messagesOfText(text);
}

// The messages `log` has written, each followed by a line break.
inline QString loggedText(RunLog &log)
{
    QString text;
    for (const QString &message : loggedMessages(log))
        text += message + QLatin1Char('\n');
    return text;
}
