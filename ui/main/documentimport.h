#pragma once

#include "store/records.h"

#include <QList>
#include <QStringList>

class DatabaseManager;

// Number of pages of the PDF at `path` (QPDF), 0 when it cannot be opened
// as a PDF. Logs "无法打开PDF文件: <path>" or "PDF文件页数: <n>".
int getPdfPageCount(const QString &path);

// Imports the chosen files, in order: each readable file becomes a stored
// document row (size, page count, time of import) and is returned with the
// row id the store gave it. A file that cannot be read is skipped (logged);
// a file that is not a PDF is stored with 0 pages. The same file may be
// imported several times (one row each). Any thread.
QList<PdfFile> importPdfFiles(const QStringList &paths, DatabaseManager &store);
