// The run's log: one line per step, to standard output and to
// "seal_log_<yyyyMMdd_HHmmss>.log" in the output folder on the Desktop.
#include "engine/sealgenerator.h"

#include "engine/pdfio.h"
#include "platform/folders.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

std::mutex logMutex;
std::optional<QString> logFilePath;
// Kept open between lines: opening the file for every line would dominate
// the time of a pass over a long document.
QFile *openLogFile = nullptr;

QString outputFolderPath()
{
    return Folders::desktop() + QStringLiteral("/Tessaro盖章文件");
}

// "[date time] " for the current second, UTF-8; formatting a date through
// the locale is slow next to the rest of a log line, so it is done once a second.
QByteArray linePrefixNow()
{
    thread_local qint64 lastSecond = -1;
    thread_local QByteArray lastPrefix;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != lastSecond) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        lastPrefix = (QLatin1Char('[') + QLocale::system().toString(now.date(), QLocale::ShortFormat) +
                      QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss")) +
                      QStringLiteral("] "))
                         .toUtf8();
        lastSecond = second;
    }
    return lastPrefix;
}

void closeLogFileLocked()
{
    if (openLogFile) {
        openLogFile->close();
        delete openLogFile;
        openLogFile = nullptr;
    }
}

} // namespace

QString SealGenerator::logFileURL()
{
    const QString folder = outputFolderPath();
    QDir().mkpath(folder); // a failure only means the lines go to standard output alone
    return folder + QStringLiteral("/seal_log_") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".log");
}

void SealGenerator::startNewLogFile()
{
    const QString path = logFileURL();
    std::lock_guard lock(logMutex);
    // Reopened at the next line even when the name is the same: the file
    // may have been moved or deleted since the last pass.
    closeLogFileLocked();
    logFilePath = path;
}

std::optional<QString> SealGenerator::currentLogFile()
{
    std::lock_guard lock(logMutex);
    return logFilePath;
}

void SealGenerator::log(const QString &message)
{
    const QByteArray prefix = linePrefixNow();
    const QByteArray text = message.toUtf8();
    QByteArray line;
    line.reserve(prefix.size() + text.size() + 1);
    line.append(prefix).append(text).append('\n');
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);

    std::lock_guard lock(logMutex);
    if (!logFilePath)
        logFilePath = logFileURL();
    if (!openLogFile) {
        openLogFile = new QFile(*logFilePath);
        if (!openLogFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
            closeLogFileLocked();
            return;
        }
    }
    // Flushed line by line, so the log tells how far a run got even if the
    // process dies.
    openLogFile->write(line);
    openLogFile->flush();
}

QString SealGenerator::formatTimeInterval(double seconds)
{
    // Whole seconds and whole milliseconds of the rest, both dropped, taken
    // from the value rounded to the microsecond: 12.04 is stored as
    // 12.0399999..., which must still read 12秒40毫秒, not 12秒39毫秒.
    // Values outside the clock's range (not finite, negative, beyond 64 bits)
    // read as 0.
    const bool inDomain = std::isfinite(seconds) && seconds >= 0 && seconds < 9.0e12;
    const qint64 microseconds = inDomain ? qint64(std::llround(seconds * 1e6)) : 0;
    const qint64 s = microseconds / 1000000;
    const qint64 ms = (microseconds % 1000000) / 1000;
    const qint64 m = s / 60;
    const qint64 r = s - 60 * m;
    if (s >= 60)
        return QStringLiteral("%1分%2秒%3毫秒").arg(m).arg(r).arg(ms);
    if (s >= 1)
        return QStringLiteral("%1秒%2毫秒").arg(r).arg(ms);
    return QStringLiteral("%1毫秒").arg(ms);
}

std::optional<QSizeF> SealGenerator::getPDFPageSize(const QString &path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty())
            return std::nullopt;
        return PdfIo::pageGeometry(pages.front()).size();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
