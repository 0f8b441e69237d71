// DatabaseManager: signing certificates (table `certificates`).
#include "store/databasemanager.h"

#include "store/sqlitestatement.h"

#include <sqlite3.h>

using StoreSql::errorMessage;
using StoreSql::logLine;
using StoreSql::Statement;

namespace {

// Stands in for a password in log lines: says nothing about its characters
// or its length.
const QString kMaskedPassword = QStringLiteral("******");

// Reads, writes and removes rows of the certificates table, each public method holding the
// object's recursive mutex for its whole run. Every method prepares one statement on m_db, binds
// values by 1-based position, steps it and maps the outcome to a plain value: a row id or 0, a
// list, an optional, a bool or nothing. readCertificate turns a result row into a Certificate by
// column position, so it depends on the table's column order as created: id, name, path, password,
// added_time, is_default.
Certificate readCertificate(const Statement &statement)
{
    Certificate certificate;
    certificate.id = statement.int32(0);
    certificate.name = statement.text(1);
    certificate.path = statement.text(2);
    certificate.password = statement.text(3);
    certificate.addedTime = statement.int32(4);
    certificate.isDefault = statement.boolean(5);
    return certificate;
}

} // namespace

int64_t DatabaseManager::addCertificate(const Certificate &certificate)
{
    std::lock_guard lock(m_mutex);
    logLine(QStringLiteral("addCertificate: 开始添加证书"));
    logLine(QStringLiteral("addCertificate: name = '%1'").arg(certificate.name));
    logLine(QStringLiteral("addCertificate: path = '%1'").arg(certificate.path));
    // The password is never logged; both log lines that mention it print the fixed mask.
    logLine(QStringLiteral("addCertificate: password = '%1'").arg(kMaskedPassword));
    logLine(QStringLiteral("addCertificate: addedTime = %1").arg(certificate.addedTime));
    logLine(QStringLiteral("addCertificate: isDefault = ")
            + (certificate.isDefault ? QStringLiteral("true") : QStringLiteral("false")));

    // Placeholders are numbered from 1 in the order of the column list, and the bind calls below
    // must keep that order.
    Statement statement(m_db, QStringLiteral("INSERT INTO certificates (name, path, password, added_time, "
                                             "is_default)\nVALUES (?, ?, ?, ?, ?);"));
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("addCertificate: SQL准备失败，错误 = ") + statement.prepareError());
        return 0;
    }
    logLine(QStringLiteral("addCertificate: SQL语句准备成功"));
    logLine(QStringLiteral("addCertificate: 绑定参数"));
    logLine(QStringLiteral("addCertificate: nameCString = ") + certificate.name);
    logLine(QStringLiteral("addCertificate: pathCString = ") + certificate.path);
    logLine(QStringLiteral("addCertificate: passwordCString = ") + kMaskedPassword);
    statement.bindText(1, certificate.name);
    statement.bindText(2, certificate.path);
    statement.bindText(3, certificate.password);
    statement.bindInt(4, certificate.addedTime);
    statement.bindBool(5, certificate.isDefault);
    // Binds are checked once, after all five. A value outside the signed 32-bit range makes this
    // fail, so the row is refused, not stored wrapped.
    if (!statement.bindingsOk()) {
        logLine(QStringLiteral("addCertificate: 证书添加失败，错误 = ") + statement.bindError());
        return 0;
    }
    const int result = statement.step();
    logLine(QStringLiteral("addCertificate: sqlite3_step result = %1").arg(result));
    if (result != SQLITE_DONE) {
        logLine(QStringLiteral("addCertificate: 证书添加失败，错误 = ") + errorMessage(m_db));
        return 0;
    }
    // The lock is still held, so this rowid comes from this insert and not from another thread's
    // insert on the same connection.
    const int64_t id = sqlite3_last_insert_rowid(m_db);
    logLine(QStringLiteral("addCertificate: 证书添加成功，ID = %1").arg(id));
    return id;
}

QList<Certificate> DatabaseManager::getAllCertificates()
{
    std::lock_guard lock(m_mutex);
    QList<Certificate> certificates;
    if (!m_db) {
        logLine(QStringLiteral("Database connection is nil"));
        return certificates;
    }
    // Default certificates come first, because is_default 1 sorts before 0 in descending order.
    // Within each group the larger added_time comes first: defaults at 200 and 100, then a
    // non-default at 300.
    Statement statement(m_db,
                        QStringLiteral("SELECT * FROM certificates ORDER BY is_default DESC, added_time DESC"));
    if (!statement.isPrepared())
        return certificates;
    while (statement.step() == SQLITE_ROW)
        certificates.append(readCertificate(statement));
    return certificates;
}

std::optional<Certificate> DatabaseManager::getCertificateById(int64_t id)
{
    std::lock_guard lock(m_mutex);
    Statement statement(m_db, QStringLiteral("SELECT * FROM certificates WHERE id = ?"));
    if (!statement.isPrepared())
        return std::nullopt;
    statement.bindInt(1, id);
    // Only the first row is read, and since id is the primary key there is at most one. A missing
    // row and a failed bind both give nullopt.
    if (!statement.bindingsOk() || statement.step() != SQLITE_ROW)
        return std::nullopt;
    return readCertificate(statement);
}

bool DatabaseManager::updateCertificate(const Certificate &certificate)
{
    std::lock_guard lock(m_mutex);
    // added_time is not in the SET list, so the stored time stays as it was first inserted,
    // whatever the record carries.
    Statement statement(m_db, QStringLiteral("UPDATE certificates SET \n"
                                             "name = ?, \n"
                                             "path = ?, \n"
                                             "password = ?, \n"
                                             "is_default = ? \n"
                                             "WHERE id = ?;"));
    if (!statement.isPrepared())
        return false;
    statement.bindText(1, certificate.name);
    statement.bindText(2, certificate.path);
    statement.bindText(3, certificate.password);
    statement.bindBool(4, certificate.isDefault);
    // id is bound last because its placeholder is the fifth, after the four SET values.
    statement.bindInt(5, certificate.id);
    if (!statement.bindingsOk())
        return false;
    // An UPDATE that matches no row still ends with SQLITE_DONE, so an unknown id also returns
    // true.
    return statement.step() == SQLITE_DONE;
}

void DatabaseManager::deleteCertificate(int64_t id)
{
    std::lock_guard lock(m_mutex);
    Statement statement(m_db, QStringLiteral("DELETE FROM certificates WHERE id = ?"));
    if (!statement.isPrepared())
        return;
    statement.bindInt(1, id);
    // Prepare, bind and step failures are not reported, and a missing id removes nothing.
    if (statement.bindingsOk())
        statement.step();
}
