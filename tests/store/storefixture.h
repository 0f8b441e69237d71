/*
 * Gives the store tests gtest printers for the record types, a RawDatabase that opens the same
 * file through the sqlite3 C API, and the StoreTest fixture. StoreTest creates its DatabaseManager
 * only on the first store() call, so a test can first write an old schema or rows with
 * RawDatabase. closeStore() drops the manager, and the next store() reopens the same file.
 * RawDatabase reports SQL errors as non-fatal gtest failures and carries on.
 */
#pragma once

// A store on a fresh database file in a temporary folder, plus a second,
// plain SQLite connection to look at (or tamper with) the file directly.

#include "store/databasemanager.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <ostream>

// Readable records in failure messages.
inline std::string describe(const std::optional<int64_t> &value)
{
    // An unset optional prints as "absent" rather than as a number.
    return value ? std::to_string(*value) : std::string("absent");
}
// gtest finds these PrintTo overloads by argument-dependent lookup and uses them when a comparison
// of these records fails.
inline void PrintTo(const SealedItem &i, std::ostream *out)
{
    *out << "SealedItem{id " << i.id << ", " << i.pdfPath.toStdString() << ", seal " << i.sealId << ", page "
         << describe(i.pageNumber) << ", x " << i.xPercentage << ", y " << i.yPercentage << ", rot "
         << i.rotation << ", continuous " << i.isContinuous << ", start " << describe(i.startPage) << ", end "
         << describe(i.endPage) << ", added " << i.addedTime << "}";
}
inline void PrintTo(const Certificate &c, std::ostream *out)
{
    *out << "Certificate{id " << c.id << ", " << c.name.toStdString() << ", " << c.path.toStdString()
         << ", added " << c.addedTime << ", default " << c.isDefault << "}";
}
inline void PrintTo(const Seal &s, std::ostream *out)
{
    *out << "Seal{id " << s.id << ", " << s.name.toStdString() << ", " << s.path.toStdString() << ", added "
         << s.addedTime << ", sort " << s.sortOrder << ", deleted " << s.isDeleted << ", ...}";
}

class RawDatabase {
public:
    explicit RawDatabase(const QString &path)
    {
        // READWRITE with CREATE lets a test create the file and an old table before the store
        // first opens it.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDatabase() { sqlite3_close(m_db); }
    // Copying is deleted, so each handle is closed by exactly one destructor.
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    // Runs statements without results; fails the test on an error.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        const int result = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(result, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
        // sqlite3_exec allocates the message, so it is released with sqlite3_free; freeing a null
        // pointer is allowed.
        sqlite3_free(error);
    }

    // The first column of every row, as text.
    QStringList column(const QString &sql)
    {
        QStringList values;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql.toStdString();
            return values;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            // A NULL value becomes "<NULL>", so it cannot be mistaken for empty text.
            values << (text ? QString::fromUtf8(text) : QStringLiteral("<NULL>"));
        }
        sqlite3_finalize(statement);
        return values;
    }

    // If the query fails, value(0) gives an empty string and toInt turns it into 0.
    int count(const QString &table) { return column(QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0).toInt(); }

    QStringList tables()
    {
        // sqlite_sequence is left out because SQLite creates it for AUTOINCREMENT tables.
        return column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                     "AND name <> 'sqlite_sequence' ORDER BY name"));
    }

    QStringList columns(const QString &table)
    {
        // Rows are ordered by cid, the column's position in the table, so names come back in
        // declaration order.
        return column(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table));
    }

private:
    sqlite3 *m_db = nullptr;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_path = m_folder.path() + QStringLiteral("/seal_app.db");
    }

    DatabaseManager &store()
    {
        if (!m_store)
            m_store = std::make_unique<DatabaseManager>(m_path);
        return *m_store;
    }
    // Closes the store (as at the end of the process).
    void closeStore() { m_store.reset(); }

    QTemporaryDir m_folder;
    QString m_path;
    // Declared after m_folder, so it is destroyed first and the database is closed before the
    // temporary folder is removed.
    std::unique_ptr<DatabaseManager> m_store;
};
