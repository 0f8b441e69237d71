// DatabaseManager: seals placed on documents (table `sealed_items`).
#include "store/databasemanager.h"

#include "store/sqlitestatement.h"

#include <sqlite3.h>

using StoreSql::errorMessage;
using StoreSql::logLine;
using StoreSql::Statement;

int64_t DatabaseManager::addSealedItem(const SealedItem &item)
{
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return 0;
    }
    Statement statement(m_db, QStringLiteral("INSERT INTO sealed_items (pdf_path, seal_id, page_number, "
                                             "x_percentage, y_percentage, rotation, is_continuous, start_page, "
                                             "end_page, added_time)\n"
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
    if (!statement.isPrepared())
        return 0;
    statement.bindText(1, item.pdfPath);
    statement.bindInt(2, item.sealId);
    statement.bindOptionalInt(3, item.pageNumber);
    statement.bindDouble(4, item.xPercentage);
    statement.bindDouble(5, item.yPercentage);
    statement.bindDouble(6, item.rotation);
    statement.bindBool(7, item.isContinuous);
    statement.bindOptionalInt(8, item.startPage);
    statement.bindOptionalInt(9, item.endPage);
    statement.bindInt(10, item.addedTime);
    if (!statement.bindingsOk()) {
        // The only log line of this operation: a refused value would
        // otherwise vanish without a trace.
        logLine(QStringLiteral("addSealedItem: ") + statement.bindError());
        return 0;
    }
    if (statement.step() != SQLITE_DONE)
        return 0;
    return sqlite3_last_insert_rowid(m_db);
}

QList<SealedItem> DatabaseManager::getSealedItems(const QString &pdfPath)
{
    std::lock_guard lock(m_mutex);
    QList<SealedItem> items;
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return items;
    }
    Statement statement(m_db,
                        QStringLiteral("SELECT * FROM sealed_items WHERE pdf_path = ? ORDER BY added_time DESC"));
    if (!statement.isPrepared())
        return items;
    statement.bindText(1, pdfPath);
    while (statement.step() == SQLITE_ROW) {
        SealedItem item;
        item.id = statement.int32(0);
        item.pdfPath = statement.text(1);
        item.sealId = statement.int32(2);
        item.pageNumber = statement.optionalInt32(3);
        item.xPercentage = statement.real(4);
        item.yPercentage = statement.real(5);
        item.rotation = statement.real(6);
        item.isContinuous = statement.boolean(7);
        item.startPage = statement.optionalInt32(8);
        item.endPage = statement.optionalInt32(9);
        item.addedTime = statement.int32(10);
        items.append(item);
    }
    return items;
}

bool DatabaseManager::updateSealedItem(const SealedItem &item)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("updateSealedItem: 开始更新印章位置，ID = %1").arg(item.id));
    setup();
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return false;
    }
    Statement statement(m_db, QStringLiteral("UPDATE sealed_items SET \n"
                                             "x_percentage = ?, \n"
                                             "y_percentage = ?, \n"
                                             "rotation = ? \n"
                                             "WHERE id = ?;"));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("updateSealedItem: SQL准备失败，错误 = ") + statement.prepareError());
        return false;
    }
    statement.bindDouble(1, item.xPercentage);
    statement.bindDouble(2, item.yPercentage);
    statement.bindDouble(3, item.rotation);
    statement.bindInt(4, item.id);
    if (!statement.bindingsOk()) {
        logLine(QStringLiteral("updateSealedItem: 印章位置更新失败，错误 = ") + statement.bindError());
        return false;
    }
    const bool done = statement.step() == SQLITE_DONE;
    if (done)
        logLine(QStringLiteral("updateSealedItem: 印章位置更新成功，ID = %1, 影响行数: %2")
                    .arg(item.id)
                    .arg(sqlite3_changes(m_db)));
    else
        logLine(QStringLiteral("updateSealedItem: 印章位置更新失败，错误 = ") + errorMessage(m_db));
    statement.finalize();
    return done;
}

void DatabaseManager::deleteSealedItem(const SealedItem &item)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("deleteSealedItem: 开始删除印章，ID = %1").arg(item.id));
    setup();
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return;
    }
    Statement statement(m_db, QStringLiteral("DELETE FROM sealed_items WHERE id = ?"));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("deleteSealedItem: SQL语句准备失败 - ") + statement.prepareError());
        return;
    }
    statement.bindInt(1, item.id);
    if (!statement.bindingsOk()) {
        logLine(QStringLiteral("deleteSealedItem: 删除失败 - ") + statement.bindError());
        return;
    }
    if (statement.step() == SQLITE_DONE)
        logLine(QStringLiteral("deleteSealedItem: 删除成功"));
    else
        logLine(QStringLiteral("deleteSealedItem: 删除失败 - ") + errorMessage(m_db));
    statement.finalize();
}
