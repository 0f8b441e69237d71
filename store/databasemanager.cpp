/*
 * Opens and prepares the store's SQLite database. It works out the path, creates the folder
 * owner-only and creates a missing database file with mode 0600 before SQLite opens it. It then
 * opens the connection, re-applies 0600, creates the four tables if absent and adds columns that
 * older seals tables lack. Both constructors run setup() with the recursive mutex held, and the
 * destructor closes the connection under the same lock. setup() closes any connection still held
 * before opening, and the path is recomputed on each open.
 */
#include "store/databasemanager.h"

#include "platform/folders.h"
#include "store/sqlitestatement.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using StoreSql::logLine;

namespace {

// IF NOT EXISTS lets setup run on every open without failing on an existing database. An existing
// seals table keeps its old columns, which migrate() brings up to date.
const char *const kCreateSeals =
    "CREATE TABLE IF NOT EXISTS seals (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    name TEXT NOT NULL,\n"
    "    path TEXT NOT NULL,\n"
    "    added_time INTEGER NOT NULL,\n"
    "    width REAL DEFAULT 124.0,\n"
    "    height REAL DEFAULT 124.0,\n"
    "    batch_seal INTEGER DEFAULT 0,\n"
    "    random_rotation INTEGER DEFAULT 0,\n"
    "    random_position INTEGER DEFAULT 0,\n"
    "    left_margin REAL DEFAULT 0.0,\n"
    "    top_margin REAL DEFAULT 0.0,\n"
    "    page_range TEXT DEFAULT '1-10000',\n"
    "    print_mode TEXT DEFAULT '单面盖章',\n"
    "    certificate_id INTEGER DEFAULT 0,\n"
    "    continuous_batch_seal INTEGER DEFAULT 0,\n"
    "    continuous_top_margin TEXT DEFAULT '50%',\n"
    "    continuous_page_range TEXT DEFAULT '1-10000',\n"
    "    continuous_print_mode TEXT DEFAULT '单面盖章',\n"
    "    is_deleted INTEGER DEFAULT 0,\n"
    "    min_pages INTEGER DEFAULT 0,\n"
    "    continuous_min_pages INTEGER DEFAULT 0,\n"
    "    continuous_pages_per_seal INTEGER DEFAULT 36,\n"
    "    continuous_first_page_extra_width TEXT DEFAULT '',\n"
    "    sort_order INTEGER DEFAULT 0\n"
    ");";

const char *const kCreatePdfFiles =
    "CREATE TABLE IF NOT EXISTS pdf_files (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    path TEXT NOT NULL,\n"
    "    file_name TEXT NOT NULL,\n"
    "    file_size INTEGER NOT NULL,\n"
    "    added_time INTEGER NOT NULL,\n"
    "    page_count INTEGER DEFAULT 0,\n"
    "    sort_order INTEGER DEFAULT 0\n"
    ");";

const char *const kCreateSealedItems =
    "CREATE TABLE IF NOT EXISTS sealed_items (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    pdf_path TEXT NOT NULL,\n"
    "    seal_id INTEGER NOT NULL,\n"
    "    page_number INTEGER,\n"
    "    x_percentage REAL NOT NULL,\n"
    "    y_percentage REAL NOT NULL,\n"
    "    rotation REAL NOT NULL,\n"
    "    is_continuous INTEGER DEFAULT 0,\n"
    "    start_page INTEGER,\n"
    "    end_page INTEGER,\n"
    "    added_time INTEGER NOT NULL\n"
    ");";

const char *const kCreateCertificates =
    "CREATE TABLE IF NOT EXISTS certificates (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    name TEXT NOT NULL,\n"
    "    path TEXT NOT NULL,\n"
    "    password TEXT NOT NULL,\n"
    "    added_time INTEGER NOT NULL,\n"
    "    is_default INTEGER DEFAULT 0\n"
    ");";

// FULLMUTEX opens the connection in serialized mode. CREATE makes a missing file, though
// createOwnerOnlyFile has normally made it already.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
static_assert(kOpenFlags == 0x10006);

constexpr std::filesystem::perms kOwnerOnlyFolder = std::filesystem::perms::owner_all;

// Creates `folder` (and missing parents) with the last folder owner-only.
// With `tightenExisting`, an existing folder is made owner-only as well (the
// application's own folder). Returns an error text, empty on success.
QString ensureFolder(const QString &folder, bool tightenExisting)
{
    namespace fs = std::filesystem;
    const fs::path target(folder.toStdString());
    std::error_code error;
    const bool existed = fs::is_directory(target, error);
    if (!existed) {
        // Parents get default permissions, and only the last folder is made 0700. A failure here
        // is not returned by itself: mkdir then fails, and its errno is reported.
        if (target.has_parent_path())
            fs::create_directories(target.parent_path(), error);
        // EEXIST is tolerated so that a folder appearing at the same moment is not a failure. The
        // is_directory check below still rejects a plain file with that name.
        if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (!fs::is_directory(target, error))
            return QStringLiteral("not a folder: %1").arg(folder);
    }
    if (!existed || tightenExisting) {
        // replace sets exactly owner read, write and execute, removing any wider bits from the
        // umask or from an existing folder. The non-throwing overload clears error on success, so
        // the check below reflects this call alone.
        fs::permissions(target, kOwnerOnlyFolder, fs::perm_options::replace, error);
        if (error)
            return QString::fromStdString(error.message());
    }
    return QString();
}

bool isFileDatabase(const QString &path)
{
    // An empty name, ":memory:" and a "file:" URI do not name a plain file, so the permission
    // steps skip them.
    return !path.isEmpty() && path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:"));
}

// Creates a missing database file as owner-only before SQLite opens it, so it
// is never readable by others, not even for a moment.
void createOwnerOnlyFile(const QString &path)
{
    if (!isFileDatabase(path))
        return;
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail on an existing file, which is left untouched. A new file gets
    // mode 0600, which the umask can only narrow. The descriptor is closed at once, and SQLite
    // opens the file by name afterwards.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Makes an existing database file owner-only.
void restrictFile(const QString &path)
{
    if (!isFileDatabase(path))
        return;
    const QByteArray native = QFile::encodeName(path);
    // Tightens a file that existed before with wider permissions. A failure is only logged, and
    // the open goes on.
    if (::chmod(native.constData(), 0600) != 0)
        logLine(QStringLiteral("Error setting database file permissions: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

DatabaseManager &DatabaseManager::shared()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // call at once.
    static DatabaseManager instance;
    return instance;
}

DatabaseManager::DatabaseManager()
{
    std::lock_guard lock(m_mutex);
    setup();
}

DatabaseManager::DatabaseManager(const QString &databasePath) : m_explicitPath(databasePath)
{
    std::lock_guard lock(m_mutex);
    setup();
}

DatabaseManager::~DatabaseManager()
{
    std::lock_guard lock(m_mutex);
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

QString DatabaseManager::databasePath() const
{
    std::lock_guard lock(m_mutex);
    return m_openedPath;
}

bool DatabaseManager::hasConnection() const
{
    std::lock_guard lock(m_mutex);
    return m_db != nullptr;
}

QString DatabaseManager::getDatabasePath() const
{
    if (m_explicitPath) {
        const QString folder = QFileInfo(*m_explicitPath).absolutePath();
        // Only a missing folder of a file database is created here. tightenExisting is false, so
        // an existing folder chosen by the caller keeps its permissions.
        if (isFileDatabase(*m_explicitPath) && !QFileInfo(folder).isDir()) {
            const QString error = ensureFolder(folder, false);
            if (!error.isEmpty())
                logLine(QStringLiteral("Error creating app directory: ") + error);
        }
        return *m_explicitPath;
    }

    const QString support = Folders::applicationSupport();
    QString folder;
    if (!support.isEmpty()) {
        folder = support + QStringLiteral("/Tessaro");
        const QString error = ensureFolder(folder, true);
        if (!error.isEmpty())
            logLine(QStringLiteral("Error creating app directory: ") + error);
    } else {
        // An error creating this fallback folder is not logged.
        folder = Folders::temporary() + QStringLiteral("/RuziDud");
        ensureFolder(folder, true);
    }
    return folder + QStringLiteral("/seal_app.db");
}

void DatabaseManager::setup()
{
    const QString path = getDatabasePath();
    // Recorded before the open, so databasePath() names the file even when the open fails.
    m_openedPath = path;
    logLine(QStringLiteral("Database path: ") + path);

    if (m_db) {
        // SQLITE_BUSY (a statement still unfinished) leaves the old connection
        // open; the store goes on with the new one either way.
        sqlite3_close(m_db);
        m_db = nullptr;
    }

    createOwnerOnlyFile(path);
    const QByteArray utf8 = path.toUtf8();
    // On failure SQLite still returns a handle unless memory ran out, and it stays in m_db. That
    // is why hasConnection() can be true after a failed open.
    const int result = sqlite3_open_v2(utf8.constData(), &m_db, kOpenFlags, nullptr);
    if (result != SQLITE_OK) {
        logLine(QStringLiteral("Error opening database: ") + StoreSql::errorMessage(m_db));
        return;
    }
    restrictFile(path);

    logLine(QStringLiteral("Database opened successfully"));
    executeStatement(QString::fromUtf8(kCreateSeals));
    executeStatement(QString::fromUtf8(kCreatePdfFiles));
    executeStatement(QString::fromUtf8(kCreateSealedItems));
    executeStatement(QString::fromUtf8(kCreateCertificates));
    migrate();
}

void DatabaseManager::executeStatement(const QString &sql)
{
    // Runs one statement per call. Failures are only logged, so setup and migrate carry on after
    // them.
    StoreSql::Statement statement(m_db, sql);
    if (!statement.isPrepared()) {
        logLine(QStringLiteral("Error preparing statement: ") + statement.prepareError());
        return;
    }
    if (statement.step() != SQLITE_DONE)
        logLine(QStringLiteral("Error executing statement: ") + StoreSql::errorMessage(m_db));
    else
        logLine(QStringLiteral("Statement executed successfully"));
    statement.finalize();
}

void DatabaseManager::migrate()
{
    bool hasPagesPerSeal = false;
    bool hasFirstPageExtraWidth = false;
    {
        StoreSql::Statement pragma(m_db, QStringLiteral("PRAGMA table_info(seals);"));
        if (pragma.isPrepared()) {
            while (pragma.step() == SQLITE_ROW) {
                // Column 1 of each table_info row holds the column name.
                const QString column = pragma.text(1);
                if (column == QLatin1String("continuous_pages_per_seal"))
                    hasPagesPerSeal = true;
                if (column == QLatin1String("continuous_first_page_extra_width"))
                    hasFirstPageExtraWidth = true;
            }
        }
    }

    if (!hasPagesPerSeal) {
        logLine(QStringLiteral("Migrating: Adding continuous_pages_per_seal column"));
        executeStatement(QStringLiteral(
            "ALTER TABLE seals ADD COLUMN continuous_pages_per_seal INTEGER DEFAULT 36;"));
    }
    if (!hasFirstPageExtraWidth) {
        logLine(QStringLiteral("Migrating: Adding continuous_first_page_extra_width column"));
        executeStatement(QStringLiteral(
            "ALTER TABLE seals ADD COLUMN continuous_first_page_extra_width TEXT DEFAULT '';"));
    }
}
