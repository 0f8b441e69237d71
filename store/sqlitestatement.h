#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

// Internal to the store: one prepared statement that lives for one call, the
// store's console log and transaction control. Not for use outside store/.
namespace StoreSql {

// Writes one line to standard output (the store's log).
void logLine(const QString &line);

// The connection's last error message; a fixed text when there is no connection.
QString errorMessage(sqlite3 *db);

// sqlite3_exec of a statement without results ("BEGIN TRANSACTION", "COMMIT",
// "ROLLBACK", ...). Returns SQLite's result code; SQLITE_MISUSE without a
// connection.
int exec(sqlite3 *db, const char *sql);

// One transaction of one call: "BEGIN TRANSACTION" when made, "ROLLBACK"
// when it goes out of scope without a successful commit(), so no path out
// of an operation leaves a transaction open. The operations log the result
// codes themselves (their log lines differ).
class Transaction {
public:
    explicit Transaction(sqlite3 *db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Result code of "BEGIN TRANSACTION".
    int beginResult() const { return m_begin; }
    // "COMMIT"; on success the transaction is over. Returns the result code.
    int commit();
    // "ROLLBACK" now (when still open). Returns the result code.
    int rollback();

private:
    sqlite3 *m_db;
    int m_begin;
    bool m_open;
};

// Integers are stored as 32-bit values; anything outside that range is
// refused rather than silently wrapped.
bool fitsInt32(int64_t value);

// A statement prepared from its full text. Finalised by finalize() or, at the
// latest, by the destructor.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }
    // The message of a failed prepare.
    QString prepareError() const { return m_prepareError; }

    // Parameters are numbered from 1. A value that cannot be bound is
    // remembered as a bind error (see bindError()); the statement must not be
    // stepped then.
    void bindText(int index, const QString &value);      // UTF-8, copied by SQLite
    void bindInt(int index, int64_t value);              // 32-bit; out of range = bind error
    void bindOptionalInt(int index, const std::optional<int64_t> &value); // absent = NULL
    void bindBool(int index, bool value);                // 0 or 1
    void bindDouble(int index, double value);
    bool bindingsOk() const { return m_bindError.isEmpty(); }
    QString bindError() const { return m_bindError; }

    // One step; SQLite's result code.
    int step();
    // Ready for the next set of values (bindings and bind errors cleared).
    void reset();
    void finalize();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;                 // NULL reads as ""
    int64_t int32(int column) const;                // read as 32-bit, NULL reads as 0
    int64_t int64(int column) const;
    double real(int column) const;                  // NULL reads as 0.0
    bool boolean(int column) const;                 // true exactly when the value is 1
    std::optional<int64_t> optionalInt32(int column) const; // NULL reads as absent

private:
    void noteBindResult(int index, int result);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_prepareError;
    QString m_bindError;
};

} // namespace StoreSql
