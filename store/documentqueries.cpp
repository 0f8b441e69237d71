// DatabaseManager: the working list of documents (table `pdf_files`).
#include "store/databasemanager.h"

#include "store/sqlitestatement.h"

#include <sqlite3.h>

using StoreSql::errorMessage;
using StoreSql::logLine;
using StoreSql::Statement;

namespace {

// Keeps the working list of documents in pdf_files. addPdfFile checks the record, inserts it
// inside an explicit transaction and returns the new id only once the commit succeeds; every
// failure after BEGIN goes through rollbackPdfFile, which rolls back and logs. getAllPdfFiles
// reads all rows in display order and drops those whose file name is empty. deletePdfFile removes
// a document together with the sealed_items rows sharing its path, committing only when both
// deletes succeed. Each method holds the object's recursive mutex throughout.
void rollbackPdfFile(StoreSql::Transaction &transaction)
{
    const int rollback = transaction.rollback();
    logLine(QStringLiteral("addPdfFile: ROLLBACK result = %1").arg(rollback));
    logLine(QStringLiteral("事务回滚"));
}

} // namespace

int64_t DatabaseManager::addPdfFile(const PdfFile &file)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("addPdfFile: 开始添加PDF文件"));
    logLine(QStringLiteral("addPdfFile: path = '%1'").arg(file.path));
    logLine(QStringLiteral("addPdfFile: fileName = '%1'").arg(file.fileName));
    logLine(QStringLiteral("addPdfFile: fileSize = %1").arg(file.fileSize));
    // Checked before any transaction is opened, so this early return leaves nothing to roll back.
    if (file.path.isEmpty() || file.fileName.isEmpty()) {
        logLine(QStringLiteral("Error: PDF file path or fileName is empty"));
        return 0;
    }

    StoreSql::Transaction transaction(m_db);
    const int begin = transaction.beginResult();
    logLine(QStringLiteral("addPdfFile: BEGIN TRANSACTION result = %1").arg(begin));
    // A failed BEGIN is only logged. The insert is still attempted, and the commit result below
    // decides the outcome.
    if (begin != SQLITE_OK)
        logLine(QStringLiteral("addPdfFile: BEGIN TRANSACTION error = ") + errorMessage(m_db));

    Statement statement(m_db, QStringLiteral("INSERT INTO pdf_files (path, file_name, file_size, added_time, "
                                             "page_count, sort_order)\nVALUES (?, ?, ?, ?, ?, ?);"));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("Error preparing statement: ") + statement.prepareError());
        rollbackPdfFile(transaction);
        return 0;
    }
    logLine(QStringLiteral("addPdfFile: SQL语句准备成功"));
    logLine(QStringLiteral("addPdfFile: 绑定参数"));
    logLine(QStringLiteral("addPdfFile: pathCString = ") + file.path);
    logLine(QStringLiteral("addPdfFile: fileNameCString = ") + file.fileName);
    statement.bindText(1, file.path);
    statement.bindText(2, file.fileName);
    // Integers are bound as 32-bit values. One outside that range makes bindingsOk() false, and
    // the insert is rolled back.
    statement.bindInt(3, file.fileSize);
    statement.bindInt(4, file.addedTime);
    statement.bindInt(5, file.pageCount);
    statement.bindInt(6, file.sortOrder);
    if (!statement.bindingsOk()) {
        logLine(QStringLiteral("Error inserting PDF file: ") + statement.bindError());
        // Each failure path finalizes the statement before rolling back, so no statement of the
        // connection is still pending when the transaction ends.
        statement.finalize();
        rollbackPdfFile(transaction);
        return 0;
    }

    const int result = statement.step();
    logLine(QStringLiteral("addPdfFile: sqlite3_step result = %1").arg(result));
    if (result != SQLITE_DONE) {
        logLine(QStringLiteral("Error inserting PDF file: ") + errorMessage(m_db));
        statement.finalize();
        rollbackPdfFile(transaction);
        return 0;
    }
    // Read before the commit and under the lock, so it is the rowid of this insert.
    const int64_t id = sqlite3_last_insert_rowid(m_db);
    logLine(QStringLiteral("PDF文件插入成功，ID: %1").arg(id));
    statement.finalize();
    // A non-positive id is rolled back and returned unchanged.
    if (id <= 0) {
        rollbackPdfFile(transaction);
        return id;
    }
    const int commit = transaction.commit();
    logLine(QStringLiteral("addPdfFile: COMMIT result = %1").arg(commit));
    if (commit != SQLITE_OK) {
        // The row is not stored: report the failure instead of an id that
        // does not exist.
        logLine(QStringLiteral("addPdfFile: COMMIT error = ") + errorMessage(m_db));
        rollbackPdfFile(transaction);
        return 0;
    }
    logLine(QStringLiteral("事务提交成功"));
    return id;
}

QList<PdfFile> DatabaseManager::getAllPdfFiles()
{
    std::lock_guard lock(m_mutex);
    QList<PdfFile> files;
    logLine(QStringLiteral("getAllPdfFiles: 开始查询PDF文件，数据库连接状态: ")
            + (m_db ? QStringLiteral("已连接") : QStringLiteral("未连接")));
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return files;
    }
    // Rows are ordered by sort_order ascending, then newest first among equal sort orders. Sort
    // orders 0, 0, 1 with times 5 and 9 for the zeros come out as 9, then 5, then the row with 1.
    Statement statement(m_db, QStringLiteral("SELECT * FROM pdf_files ORDER BY sort_order, added_time DESC"));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("getAllPdfFiles: SQL语句准备失败 - ") + statement.prepareError());
        return files;
    }
    logLine(QStringLiteral("getAllPdfFiles: SQL语句准备成功"));

    int rowsRead = 0;
    while (statement.step() == SQLITE_ROW) {
        ++rowsRead;
        PdfFile file;
        // Only id is read as 64-bit; the other integers go through int32, following the 32-bit
        // storage of integer fields.
        file.id = statement.int64(0);
        file.path = statement.text(1);
        file.fileName = statement.text(2);
        file.fileSize = statement.int32(3);
        file.addedTime = statement.int32(4);
        file.pageCount = statement.int32(5);
        file.sortOrder = statement.int32(6);
        logLine(QStringLiteral("getAllPdfFiles: 找到PDF文件 - ID: %1, 文件名: %2, 路径: %3")
                    .arg(file.id)
                    .arg(file.fileName, file.path));
        // Rows with an empty file name are counted but not returned. For example, 5 rows of which
        // 1 has no name log 5 found and 4 added.
        if (file.fileName.isEmpty())
            continue;
        files.append(file);
    }
    logLine(QStringLiteral("getAllPdfFiles: 查询完成，共找到 %1 行，添加了 %2 个有效PDF文件")
                .arg(rowsRead)
                .arg(files.size()));
    return files;
}

void DatabaseManager::deletePdfFile(const QString &path)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("deletePdfFile: 开始删除PDF文件，path = '%1'").arg(path));
    if (path.isEmpty()) {
        logLine(QStringLiteral("Error: PDF path is empty"));
        return;
    }

    StoreSql::Transaction transaction(m_db);
    bool success = false;
    {
        // Removes every row with this path, since path is not unique in the table.
        Statement statement(m_db, QStringLiteral("DELETE FROM pdf_files WHERE path = ?"));
        if (!statement.isPrepared()) {
            logLine(QStringLiteral("Error preparing delete statement: ") + statement.prepareError());
        } else {
            statement.bindText(1, path);
            success = statement.step() == SQLITE_DONE;
            // sqlite3_changes counts only the rows of this document delete, because it is read
            // before the items delete runs.
            if (success)
                logLine(QStringLiteral("Deleted PDF file: %1, 影响行数: %2").arg(path, QString::number(sqlite3_changes(m_db))));
            else
                logLine(QStringLiteral("Error deleting PDF file: ") + errorMessage(m_db));
        }
    }
    {
        // The document and its placed seals go together: if the items cannot
        // be removed, the document stays as well.
        Statement statement(m_db, QStringLiteral("DELETE FROM sealed_items WHERE pdf_path = ?"));
        if (!statement.isPrepared()) {
            logLine(QStringLiteral("Error preparing delete statement: ") + statement.prepareError());
            success = false;
        } else {
            statement.bindText(1, path);
            // The items delete runs even when the document delete failed. success then stays false
            // from the first step, and the transaction is rolled back.
            if (statement.step() != SQLITE_DONE) {
                logLine(QStringLiteral("Error deleting sealed items: ") + errorMessage(m_db));
                success = false;
            }
        }
    }

    if (success) {
        if (transaction.commit() == SQLITE_OK) {
            logLine(QStringLiteral("deletePdfFile: 事务提交成功"));
            return;
        }
        // A failed commit falls through to the rollback below, as does any failed step.
        logLine(QStringLiteral("deletePdfFile: COMMIT error = ") + errorMessage(m_db));
    }
    transaction.rollback();
    logLine(QStringLiteral("deletePdfFile: 事务回滚"));
}
