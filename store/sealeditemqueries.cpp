// DatabaseManager: seals placed on documents (table `sealed_items`).
#include "store/databasemanager.h"

#include "store/sqlitestatement.h"

#include <sqlite3.h>

using StoreSql::errorMessage;
using StoreSql::logLine;
using StoreSql::Statement;

namespace {

// Parameters 1 to 10 follow this column list, and bindItem binds them in the same order. A column
// added here needs a matching bind at the next index.
const QString kInsertItem = QStringLiteral("INSERT INTO sealed_items (pdf_path, seal_id, page_number, "
                                           "x_percentage, y_percentage, rotation, is_continuous, start_page, "
                                           "end_page, added_time)\n"
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
// Only position and rotation are rewritten. The row is chosen by id, the fourth parameter, which
// is where bindPosition binds it.
const QString kUpdateItem = QStringLiteral("UPDATE sealed_items SET \n"
                                           "x_percentage = ?, \n"
                                           "y_percentage = ?, \n"
                                           "rotation = ? \n"
                                           "WHERE id = ?;");
const QString kDeleteItem = QStringLiteral("DELETE FROM sealed_items WHERE id = ?");

// Binds every column of kInsertItem except id, which SQLite assigns. An absent page number becomes
// NULL. An int outside the 32-bit range, such as an addedTime of 3000000000, leaves a bind error
// and no value, and callers check for that before stepping.
void bindItem(Statement &statement, const SealedItem &item)
{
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
}

void bindPosition(Statement &statement, const SealedItem &item)
{
    statement.bindDouble(1, item.xPercentage);
    statement.bindDouble(2, item.yPercentage);
    statement.bindDouble(3, item.rotation);
    statement.bindInt(4, item.id);
}

} // namespace

// Inserts one item and returns its new row id. It returns 0 on any failure: no connection, a
// failed prepare, a refused value, or a step that does not end with SQLITE_DONE. The mutex is held
// until the id is read, so no other call through this manager can insert in between.
int64_t DatabaseManager::addSealedItem(const SealedItem &item)
{
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return 0;
    }
    Statement statement(m_db, kInsertItem);
    if (!statement.isPrepared())
        return 0;
    bindItem(statement, item);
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

QList<int64_t> DatabaseManager::addSealedItems(const QList<SealedItem> &items)
{
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return {};
    }
    // The transaction is declared before the statement. On an early return the statement is
    // therefore destroyed, and finalized, first. The transaction's destructor then rolls back
    // every row inserted so far.
    StoreSql::Transaction transaction(m_db);
    Statement statement(m_db, kInsertItem);
    if (transaction.beginResult() != SQLITE_OK || !statement.isPrepared())
        return {};
    QList<int64_t> ids;
    ids.reserve(items.size());
    for (const SealedItem &item : items) {
        // Clears the previous row's bindings and bind error, so one item's values or failure
        // cannot carry over to the next.
        statement.reset();
        bindItem(statement, item);
        if (!statement.bindingsOk()) {
            logLine(QStringLiteral("addSealedItems: ") + statement.bindError());
            return {};
        }
        if (statement.step() != SQLITE_DONE) {
            logLine(QStringLiteral("addSealedItems: ") + errorMessage(m_db));
            return {};
        }
        // Ids are appended in input order, so ids[i] belongs to items[i]. Any failure returns an
        // empty list and keeps no rows. An empty input also commits and returns an empty list.
        ids.append(sqlite3_last_insert_rowid(m_db));
    }
    // Finalized before COMMIT, so no statement of this call is still open when the transaction
    // ends.
    statement.finalize();
    if (transaction.commit() != SQLITE_OK) {
        logLine(QStringLiteral("addSealedItems: COMMIT error = ") + errorMessage(m_db));
        return {};
    }
    logLine(QStringLiteral("addSealedItems: 添加了 %1 个盖章项").arg(ids.size()));
    return ids;
}

// Reads every item of one document, newest addedTime first. An unknown path, no connection or a
// failed prepare all give an empty list. Columns are read by position, so this relies on SELECT *
// returning them in the order id, pdf_path, seal_id and so on. NULL page numbers come back as
// absent.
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
    // Stops at the first result other than SQLITE_ROW. An error midway therefore returns the rows
    // read so far, without a log line.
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
    // setup() runs before the connection check on each update and delete path. addSealedItem and
    // getSealedItems do not call it.
    setup();
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return false;
    }
    Statement statement(m_db, kUpdateItem);
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("updateSealedItem: SQL准备失败，错误 = ") + statement.prepareError());
        return false;
    }
    bindPosition(statement, item);
    if (!statement.bindingsOk()) {
        logLine(QStringLiteral("updateSealedItem: 印章位置更新失败，错误 = ") + statement.bindError());
        return false;
    }
    // SQLITE_DONE also comes back when no row has the given id. That case returns true and logs 0
    // changed rows.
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

// Returns nothing: success and each failure show only in the log. As with the update, an id that
// matches no row still counts as deleted.
void DatabaseManager::deleteSealedItem(const SealedItem &item)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("deleteSealedItem: 开始删除印章，ID = %1").arg(item.id));
    setup();
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return;
    }
    Statement statement(m_db, kDeleteItem);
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

namespace {

// Runs `sql` once per item (bound by `bind`) in one transaction. `name`
// starts the log lines. True when every row was written and committed.
template<typename Bind>
bool forEachInOneTransaction(sqlite3 *db, const QString &sql, const QList<SealedItem> &items, const QString &name,
                             Bind bind)
{
    // Transaction before statement, as in addSealedItems. Any early return finalizes the statement
    // and then rolls back, so a batch is written completely or not at all. For three items where
    // the second fails, the first item's change is undone too.
    StoreSql::Transaction transaction(db);
    Statement statement(db, sql);
    if (transaction.beginResult() != SQLITE_OK || !statement.isPrepared()) {
        logLine(name + QStringLiteral(": SQL准备失败，错误 = ") + errorMessage(db));
        return false;
    }
    for (const SealedItem &item : items) {
        statement.reset();
        bind(statement, item);
        // Bind and step failures share one branch. The log line takes the bind error when a value
        // was refused, and the connection's message when the step failed.
        if (!statement.bindingsOk() || statement.step() != SQLITE_DONE) {
            logLine(name + QStringLiteral(": 失败，ID = %1, 错误 = %2")
                               .arg(QString::number(item.id),
                                    statement.bindingsOk() ? errorMessage(db) : statement.bindError()));
            return false;
        }
    }
    statement.finalize();
    if (transaction.commit() != SQLITE_OK) {
        logLine(name + QStringLiteral(": COMMIT error = ") + errorMessage(db));
        return false;
    }
    // An empty list also reaches here. Its empty transaction commits and the result is true.
    logLine(name + QStringLiteral(": 成功，共 %1 项").arg(items.size()));
    return true;
}

} // namespace

bool DatabaseManager::updateSealedItems(const QList<SealedItem> &items)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("updateSealedItems: 开始更新 %1 个印章位置").arg(items.size()));
    setup();
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return false;
    }
    // bindPosition puts the id at parameter 4, as kUpdateItem expects. One id beyond 32 bits stops
    // and rolls back the whole batch.
    return forEachInOneTransaction(m_db, kUpdateItem, items, QStringLiteral("updateSealedItems"), bindPosition);
}

bool DatabaseManager::deleteSealedItems(const QList<SealedItem> &items)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("deleteSealedItems: 开始删除 %1 个印章").arg(items.size()));
    setup();
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return false;
    }
    // The lambda binds only the id, the single parameter of kDeleteItem.
    return forEachInOneTransaction(m_db, kDeleteItem, items, QStringLiteral("deleteSealedItems"),
                                   [](Statement &statement, const SealedItem &item) { statement.bindInt(1, item.id); });
}
