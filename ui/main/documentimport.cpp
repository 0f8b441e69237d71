#include "ui/main/documentimport.h"

#include "engine/pdfio.h"
#include "store/databasemanager.h"
#include "ui/widgets/consoleline.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

int getPdfPageCount(const QString &path)
{
    const SourcePdf source = PdfIo::openSource(path);
    if (!source.ok()) {
        ConsoleLine::print(QStringLiteral("无法打开PDF文件: ") + path);
        return 0;
    }
    ConsoleLine::print(QStringLiteral("PDF文件页数: ") + QString::number(source.pageCount));
    return source.pageCount;
}

QList<PdfFile> importPdfFiles(const QStringList &paths, DatabaseManager &store)
{
    ConsoleLine::print(QStringLiteral("Selected PDF files: ") + paths.join(QStringLiteral(", ")));
    QList<PdfFile> added;
    for (const QString &path : paths) {
        ConsoleLine::print(QStringLiteral("Processing PDF file: ") + path);
        // Only the size is needed: a 500 MB scan is not read into memory, but
        // the file must be readable, as the stamping pass will read it.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ConsoleLine::print(QStringLiteral("Error reading PDF file: ") + file.errorString());
            continue;
        }
        const qint64 size = file.size();
        file.close();
        const QString fileName = QFileInfo(path).fileName();
        ConsoleLine::print(QStringLiteral("File name: ") + fileName + QStringLiteral(", size: ") + QString::number(size));
        const int pageCount = getPdfPageCount(path);
        ConsoleLine::print(QStringLiteral("PDF页数: ") + QString::number(pageCount));

        PdfFile record;
        record.path = QFileInfo(path).absoluteFilePath();
        record.fileName = fileName;
        record.fileSize = size;
        record.addedTime = QDateTime::currentSecsSinceEpoch();
        record.pageCount = pageCount;
        record.sortOrder = 0;
        const int64_t rowId = store.addPdfFile(record);
        ConsoleLine::print(QStringLiteral("Add PDF result: ") + QString::number(rowId));
        if (rowId > 0) {
            // The row id, not the time of import: two files imported in the
            // same second must not share an id (ticks and deletion go by id).
            record.id = rowId;
            added.append(record);
        }
    }
    return added;
}
