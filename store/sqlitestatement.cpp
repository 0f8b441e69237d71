/*
 * Wraps the SQLite C API for the store's queries: a console log, error text that copes with a
 * missing connection, a Transaction that rolls back unless committed, and a Statement that keeps
 * its first bind error. Callers build a Transaction, then a Statement, bind, check bindingsOk()
 * before step(), reset between rows and commit. Reverse destruction finalizes the statement before
 * any automatic ROLLBACK. A null connection is carried through: prepare records a fixed error, and
 * exec and step return SQLITE_MISUSE.
 */
#include "store/sqlitestatement.h"

#include <QByteArray>

#include <cstdio>
#include <limits>

namespace StoreSql {

namespace {
const char *const kNoConnection = "database connection is not open";
}

void logLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Flushed after every line, so each line reaches stdout at once, in call order.
    std::fflush(stdout);
}

QString errorMessage(sqlite3 *db)
{
    if (!db)
        return QString::fromUtf8(kNoConnection);
    return QString::fromUtf8(sqlite3_errmsg(db));
}

int exec(sqlite3 *db, const char *sql)
{
    if (!db)
        return SQLITE_MISUSE;
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// m_open starts true even when BEGIN failed, so the destructor still issues ROLLBACK. Callers
// check beginResult().
Transaction::Transaction(sqlite3 *db) : m_db(db), m_begin(exec(db, "BEGIN TRANSACTION")), m_open(true) {}

Transaction::~Transaction()
{
    if (m_open)
        exec(m_db, "ROLLBACK");
}

int Transaction::commit()
{
    const int result = exec(m_db, "COMMIT");
    // A failed COMMIT keeps the transaction open, so the destructor or an explicit rollback()
    // still ends it.
    if (result == SQLITE_OK)
        m_open = false;
    return result;
}

int Transaction::rollback()
{
    // Marked closed before ROLLBACK runs, so the destructor never issues a second one, whatever
    // this result is.
    m_open = false;
    return exec(m_db, "ROLLBACK");
}

bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min()
        && value <= std::numeric_limits<int32_t>::max();
}

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    if (!db) {
        m_prepareError = QString::fromUtf8(kNoConnection);
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_prepareError = errorMessage(db);
        // Releases anything partly prepared; sqlite3_finalize accepts a null handle.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() { finalize(); }

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_bindError.clear();
}

void Statement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void Statement::noteBindResult(int index, int result)
{
    // Only the first failure is kept. If parameters 3 and 5 both fail, the error names parameter
    // 3.
    if (result != SQLITE_OK && m_bindError.isEmpty())
        m_bindError = QStringLiteral("cannot bind parameter %1: %2").arg(index).arg(errorMessage(m_db));
}

void Statement::bindText(int index, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. This is needed because the local QByteArray is
    // freed when this method returns.
    noteBindResult(index, sqlite3_bind_text(m_stmt, index, bytes.constData(),
                                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
}

void Statement::bindInt(int index, int64_t value)
{
    // For example, 2147483648 is one past the 32-bit maximum. It is refused, and the parameter
    // stays unbound.
    if (!fitsInt32(value)) {
        if (m_bindError.isEmpty())
            m_bindError = QStringLiteral("cannot bind parameter %1: value %2 is outside the 32-bit integer range")
                              .arg(index)
                              .arg(value);
        return;
    }
    noteBindResult(index, sqlite3_bind_int(m_stmt, index, static_cast<int>(value)));
}

void Statement::bindOptionalInt(int index, const std::optional<int64_t> &value)
{
    if (value)
        bindInt(index, *value);
    else
        noteBindResult(index, sqlite3_bind_null(m_stmt, index));
}

void Statement::bindBool(int index, bool value) { bindInt(index, value ? 1 : 0); }

void Statement::bindDouble(int index, double value)
{
    noteBindResult(index, sqlite3_bind_double(m_stmt, index, value));
}

int Statement::step()
{
    if (!m_stmt)
        return SQLITE_MISUSE;
    return sqlite3_step(m_stmt);
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!bytes)
        return QString();
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

int64_t Statement::int32(int column) const { return sqlite3_column_int(m_stmt, column); }

int64_t Statement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

// Only exactly 1 is true; a stored 2 reads as false.
bool Statement::boolean(int column) const { return sqlite3_column_int(m_stmt, column) == 1; }

std::optional<int64_t> Statement::optionalInt32(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int32(column);
}

} // namespace StoreSql
