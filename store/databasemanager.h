#pragma once

#include "store/records.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

struct sqlite3;

// The only owner of the application's SQLite database: creates the four
// tables, upgrades old databases and maps rows to records.
//
// Every operation is synchronous and returns plain values; a failure is
// written to standard output and turns into an empty list, 0, false or
// nothing. Integer fields are stored as 32-bit values: a record carrying an
// integer outside the signed 32-bit range is refused (the write fails and is
// logged) instead of being wrapped.
//
// Thread safety: an object may be used from several threads at once (the GUI
// on the main thread, the engine on a worker). One lock is held for the whole
// of each public operation, so the re-open done by updateSeal,
// updateSealedItem and deleteSealedItem never closes a connection that
// another thread of the same object is still using.
//
// The database folder is created owner-only (0700) and the database file is
// kept owner-only (0600): the certificates table holds passwords.
class DatabaseManager {
public:
    // The application's store, created and opened on first use:
    // Folders::applicationSupport() + "/Tessaro/seal_app.db" (or the
    // temporary folder + "/RuziDud/seal_app.db" when there is no such folder).
    static DatabaseManager &shared();

    // A store on an explicit database file (created if missing, with its
    // folder). Opens it at once.
    explicit DatabaseManager(const QString &databasePath);
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager &) = delete;
    DatabaseManager &operator=(const DatabaseManager &) = delete;

    // The database file of the last open.
    QString databasePath() const;
    // Whether a connection handle exists (it may belong to a failed open).
    bool hasConnection() const;

    // --- Seals ---------------------------------------------------------
    // New row id, 0 on failure.
    int64_t addSeal(const Seal &seal);
    // Seals not marked deleted, by sort order then newest first.
    QList<Seal> getAllSeals();
    // Removes the row; placed items of the seal stay.
    void deleteSeal(int64_t id);
    // Writes every field except id and addedTime; true when the statement
    // completed (also when no row matched).
    bool updateSeal(const Seal &seal);

    // --- Documents -----------------------------------------------------
    // New row id; 0 when path or fileName is empty or the insert fails.
    int64_t addPdfFile(const PdfFile &file);
    // Documents with a non-empty file name, by sort order then newest first.
    QList<PdfFile> getAllPdfFiles();
    // Removes the document and every item placed on it, in one transaction.
    void deletePdfFile(const QString &path);

    // --- Placed seals --------------------------------------------------
    int64_t addSealedItem(const SealedItem &item);
    // Items of one document (by path), newest first.
    QList<SealedItem> getSealedItems(const QString &pdfPath);
    // Writes position and rotation only.
    bool updateSealedItem(const SealedItem &item);
    void deleteSealedItem(const SealedItem &item);
    // Many items in one transaction (a cross-page seal is one item per page
    // of its run; one commit per item would take seconds for a long run).
    // All or nothing: the new row ids in order, or an empty list.
    QList<int64_t> addSealedItems(const QList<SealedItem> &items);
    // Positions and rotations of many items; true when all were written.
    bool updateSealedItems(const QList<SealedItem> &items);
    // True when all were removed.
    bool deleteSealedItems(const QList<SealedItem> &items);

    // --- Certificates --------------------------------------------------
    int64_t addCertificate(const Certificate &certificate);
    // Default certificates first, then newest first.
    QList<Certificate> getAllCertificates();
    std::optional<Certificate> getCertificateById(int64_t id);
    // Writes name, path, password and isDefault.
    bool updateCertificate(const Certificate &certificate);
    void deleteCertificate(int64_t id);

private:
    // The application's store: the path is computed on every open.
    DatabaseManager();

    void setup();
    void migrate();
    void executeStatement(const QString &sql);
    QString getDatabasePath() const;

    std::optional<QString> m_explicitPath;
    QString m_openedPath;
    sqlite3 *m_db = nullptr;
    mutable std::recursive_mutex m_mutex;
};
