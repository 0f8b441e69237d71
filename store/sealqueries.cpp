// DatabaseManager: the seal library (table `seals`).
#include "store/databasemanager.h"

#include "store/sqlitestatement.h"

#include <QHash>

#include <sqlite3.h>

using StoreSql::errorMessage;
using StoreSql::logLine;
using StoreSql::Statement;

namespace {

// 23 columns and 23 placeholders. bindSealFields with addedTime binds exactly these, in this
// order.
const char *const kInsertSeal =
    "INSERT INTO seals (name, path, added_time, width, height, batch_seal, random_rotation, "
    "random_position, left_margin, top_margin, page_range, print_mode, certificate_id, "
    "continuous_batch_seal, continuous_top_margin, continuous_page_range, continuous_print_mode, "
    "is_deleted, min_pages, continuous_min_pages, continuous_pages_per_seal, "
    "continuous_first_page_extra_width, sort_order)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

// 22 SET columns, then the id. bindSealFields without addedTime fills parameters 1 to 22 and
// returns 23, where updateSeal binds the id.
const char *const kUpdateSeal =
    "UPDATE seals SET\n"
    "name = ?,\n"
    "path = ?,\n"
    "width = ?,\n"
    "height = ?,\n"
    "batch_seal = ?,\n"
    "random_rotation = ?,\n"
    "random_position = ?,\n"
    "left_margin = ?,\n"
    "top_margin = ?,\n"
    "page_range = ?,\n"
    "print_mode = ?,\n"
    "certificate_id = ?,\n"
    "continuous_batch_seal = ?,\n"
    "continuous_top_margin = ?,\n"
    "continuous_page_range = ?,\n"
    "continuous_print_mode = ?,\n"
    "is_deleted = ?,\n"
    "min_pages = ?,\n"
    "continuous_min_pages = ?,\n"
    "continuous_pages_per_seal = ?,\n"
    "continuous_first_page_extra_width = ?,\n"
    "sort_order = ?\n"
    "WHERE id = ?;";

// Binds the fields from `name` to `sortOrder`, optionally skipping addedTime
// (the update does not write it). Returns the next free parameter index.
int bindSealFields(Statement &statement, const Seal &seal, bool withAddedTime)
{
    // Each bind uses the current index and then advances it. The order of these lines must
    // therefore match the column order in both statements. A field added in one place only would
    // shift every later parameter.
    int index = 1;
    statement.bindText(index++, seal.name);
    statement.bindText(index++, seal.path);
    // Skipping this bind keeps the update's parameters one lower than the insert's from width
    // onward. For example, width is parameter 4 in the insert and 3 in the update.
    if (withAddedTime)
        statement.bindInt(index++, seal.addedTime);
    statement.bindDouble(index++, seal.width);
    statement.bindDouble(index++, seal.height);
    statement.bindBool(index++, seal.batchSeal);
    statement.bindBool(index++, seal.randomRotation);
    statement.bindBool(index++, seal.randomPosition);
    statement.bindDouble(index++, seal.leftMargin);
    statement.bindDouble(index++, seal.topMargin);
    statement.bindText(index++, seal.pageRange);
    statement.bindText(index++, seal.printMode);
    statement.bindInt(index++, seal.certificateId);
    statement.bindBool(index++, seal.continuousBatchSeal);
    statement.bindText(index++, seal.continuousTopMargin);
    statement.bindText(index++, seal.continuousPageRange);
    statement.bindText(index++, seal.continuousPrintMode);
    statement.bindBool(index++, seal.isDeleted);
    statement.bindInt(index++, seal.minPages);
    statement.bindInt(index++, seal.continuousMinPages);
    statement.bindInt(index++, seal.continuousPagesPerSeal);
    statement.bindText(index++, seal.continuousFirstPageExtraWidth);
    statement.bindInt(index++, seal.sortOrder);
    // For the insert this is 24, one past the last placeholder, and is unused. For the update it
    // is 23.
    return index;
}

// Reads a seal row by column name: a column that is missing from the result
// gives the field of a freshly created seal; a NULL text does too, while a
// NULL number reads as 0.
class SealRowReader {
public:
    // The name-to-index map is built from the prepared statement before the first step. SQLite
    // reports result column names once a statement is prepared, so one map serves every row. The
    // reader keeps a reference, so it must not outlive the statement.
    explicit SealRowReader(const Statement &statement) : m_statement(statement)
    {
        for (int column = 0; column < statement.columnCount(); ++column)
            m_columns.insert(statement.columnName(column), column);
    }

    Seal read() const
    {
        // A default-constructed Seal supplies the fallback for some fields when their column is
        // missing. The other fields fall back to the 0, false or empty string written here.
        const Seal defaults;
        Seal seal;
        seal.id = integer("id", 0);
        seal.name = text("name", QString());
        seal.path = text("path", QString());
        // Read through int32, so numbers are taken as 32-bit values, the same range the binds
        // accept.
        seal.addedTime = integer("added_time", 0);
        seal.width = real("width", defaults.width);
        seal.height = real("height", defaults.height);
        seal.batchSeal = boolean("batch_seal");
        seal.randomRotation = boolean("random_rotation");
        seal.randomPosition = boolean("random_position");
        seal.leftMargin = real("left_margin", 0.0);
        seal.topMargin = real("top_margin", 0.0);
        // text() also returns the fallback for a NULL value. A NULL page_range therefore reads as
        // the default seal's page range, not as an empty string.
        seal.pageRange = text("page_range", defaults.pageRange);
        seal.printMode = text("print_mode", defaults.printMode);
        seal.certificateId = integer("certificate_id", 0);
        seal.continuousBatchSeal = boolean("continuous_batch_seal");
        seal.continuousTopMargin = text("continuous_top_margin", defaults.continuousTopMargin);
        seal.continuousPageRange = text("continuous_page_range", defaults.continuousPageRange);
        seal.continuousPrintMode = text("continuous_print_mode", defaults.continuousPrintMode);
        seal.isDeleted = boolean("is_deleted");
        seal.minPages = integer("min_pages", 0);
        seal.continuousMinPages = integer("continuous_min_pages", 0);
        seal.continuousPagesPerSeal = integer("continuous_pages_per_seal", defaults.continuousPagesPerSeal);
        seal.continuousFirstPageExtraWidth = text("continuous_first_page_extra_width", QString());
        seal.sortOrder = integer("sort_order", 0);
        return seal;
    }

private:
    // -1 marks a column the result lacks; each reader below checks for it first.
    int column(const char *name) const { return m_columns.value(QLatin1String(name), -1); }

    int64_t integer(const char *name, int64_t fallback) const
    {
        const int index = column(name);
        // A NULL in a present column reads as 0 here, not as the fallback. Only a missing column
        // selects the fallback.
        return index < 0 ? fallback : m_statement.int32(index);
    }
    double real(const char *name, double fallback) const
    {
        const int index = column(name);
        return index < 0 ? fallback : m_statement.real(index);
    }
    bool boolean(const char *name) const
    {
        const int index = column(name);
        // A missing column gives false. Otherwise the result is true only when the stored value is
        // exactly 1.
        return index >= 0 && m_statement.boolean(index);
    }
    QString text(const char *name, const QString &fallback) const
    {
        const int index = column(name);
        if (index < 0 || m_statement.isNull(index))
            return fallback;
        return m_statement.text(index);
    }

    const Statement &m_statement;
    QHash<QString, int> m_columns;
};

} // namespace

// Inserts a seal and returns its row id, or 0 on failure. There is no separate connection check.
// Without a connection, Statement reports itself unprepared and its fixed no-connection text
// becomes the logged prepare error.
int64_t DatabaseManager::addSeal(const Seal &seal)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("addSeal: 开始添加印章，name = '%1', path = '%2'").arg(seal.name, seal.path));
    Statement statement(m_db, QString::fromUtf8(kInsertSeal));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("addSeal: SQL准备失败，错误 = ") + statement.prepareError());
        return 0;
    }
    // The returned next index is ignored, because the insert has no parameter after the fields.
    bindSealFields(statement, seal, true);
    if (!statement.bindingsOk()) {
        logLine(QStringLiteral("addSeal: 印章添加失败，错误 = ") + statement.bindError());
        return 0;
    }
    if (statement.step() != SQLITE_DONE) {
        logLine(QStringLiteral("addSeal: 印章添加失败，错误 = ") + errorMessage(m_db));
        return 0;
    }
    const int64_t id = sqlite3_last_insert_rowid(m_db);
    logLine(QStringLiteral("addSeal: 印章添加成功，ID = %1").arg(id));
    return id;
}

// Returns only seals with is_deleted = 0, ordered by ascending sort_order. Within equal
// sort_order, the newest added_time comes first. Any failure gives an empty list.
QList<Seal> DatabaseManager::getAllSeals()
{
    std::lock_guard lock(m_mutex);
    QList<Seal> seals;
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return seals;
    }
    Statement statement(
        m_db, QStringLiteral("SELECT * FROM seals WHERE is_deleted = 0 ORDER BY sort_order, added_time DESC"));
    if (!statement.isPrepared())
        return seals;
    // Built once per query; each read() then applies the same column map to the current row.
    const SealRowReader reader(statement);
    while (statement.step() == SQLITE_ROW)
        seals.append(reader.read());
    return seals;
}

// Removes the row itself, unlike is_deleted, which only hides a seal from getAllSeals. Nothing is
// returned; the outcome is only logged, and every failure ends in an explicit rollback.
void DatabaseManager::deleteSeal(int64_t id)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("deleteSeal: 开始删除印章，ID = %1").arg(id));
    StoreSql::Transaction transaction(m_db);
    Statement statement(m_db, QStringLiteral("DELETE FROM seals WHERE id = ?"));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("Error preparing delete statement: ") + statement.prepareError());
        // Explicit rollback, so the transaction is closed before the rollback line is logged.
        // Otherwise the destructor would issue the ROLLBACK without a log line.
        transaction.rollback();
        logLine(QStringLiteral("deleteSeal: 事务回滚"));
        return;
    }
    statement.bindInt(1, id);
    const bool bound = statement.bindingsOk();
    // The step runs only when every value bound, so a refused id is never executed.
    if (bound && statement.step() == SQLITE_DONE) {
        logLine(QStringLiteral("Deleted seal: ID = %1, 影响行数: %2").arg(id).arg(sqlite3_changes(m_db)));
        // Finalized before COMMIT. After a failed commit, the second finalize() does nothing
        // because the handle is already cleared.
        statement.finalize();
        if (transaction.commit() == SQLITE_OK) {
            logLine(QStringLiteral("deleteSeal: 事务提交成功"));
            return;
        }
        logLine(QStringLiteral("deleteSeal: COMMIT error = ") + errorMessage(m_db));
    } else {
        logLine(QStringLiteral("Error deleting seal: ") + (bound ? errorMessage(m_db) : statement.bindError()));
    }
    statement.finalize();
    // Also reached after a failed COMMIT, which leaves the transaction open; this ROLLBACK ends
    // it.
    transaction.rollback();
    logLine(QStringLiteral("deleteSeal: 事务回滚"));
}

bool DatabaseManager::updateSeal(const Seal &seal)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("updateSeal: 开始更新印章，ID = %1, name = '%2', path = '%3'")
                .arg(seal.id)
                .arg(seal.name, seal.path));
    setup();

    StoreSql::Transaction transaction(m_db);
    const int begin = transaction.beginResult();
    logLine(QStringLiteral("updateSeal: BEGIN TRANSACTION result = %1").arg(begin));
    // A failed BEGIN is logged but does not stop the update. The later COMMIT or ROLLBACK result
    // is logged as well.
    if (begin != SQLITE_OK)
        logLine(QStringLiteral("updateSeal: BEGIN TRANSACTION error = ") + errorMessage(m_db));

    bool updated = false;
    {
        // Scoped to this block, so the statement is destroyed, and finalized, before COMMIT or
        // ROLLBACK runs. This holds even on paths that skip the explicit finalize().
        Statement statement(m_db, QString::fromUtf8(kUpdateSeal));
        if (!statement.isPrepared()) {
            logLine(QStringLiteral("updateSeal: SQL准备失败，错误 = ") + statement.prepareError());
        } else {
            // The fields take parameters 1 to 22; the returned 23 is where the WHERE id goes.
            const int idIndex = bindSealFields(statement, seal, false);
            statement.bindInt(idIndex, seal.id);
            if (!statement.bindingsOk()) {
                logLine(QStringLiteral("updateSeal: 印章更新失败，错误 = ") + statement.bindError());
            } else if (statement.step() == SQLITE_DONE) {
                logLine(QStringLiteral("updateSeal: 印章更新成功，ID = %1, 影响行数: %2")
                            .arg(seal.id)
                            .arg(sqlite3_changes(m_db)));
                updated = true;
            } else {
                logLine(QStringLiteral("updateSeal: 印章更新失败，错误 = ") + errorMessage(m_db));
            }
            statement.finalize();
        }
    }

    // Only a finished step commits. Every other outcome, including a failed COMMIT, falls through
    // to the rollback and returns false.
    if (updated) {
        const int commit = transaction.commit();
        logLine(QStringLiteral("updateSeal: COMMIT result = %1").arg(commit));
        if (commit == SQLITE_OK) {
            logLine(QStringLiteral("事务提交成功"));
            return true;
        }
        logLine(QStringLiteral("updateSeal: COMMIT error = ") + errorMessage(m_db));
    }
    const int rollback = transaction.rollback();
    logLine(QStringLiteral("updateSeal: ROLLBACK result = %1").arg(rollback));
    logLine(QStringLiteral("事务回滚"));
    return false;
}
