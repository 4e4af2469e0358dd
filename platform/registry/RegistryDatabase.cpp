#include "platform/registry/RegistryDatabase.h"

#include "platform/base/Errors.h"
#include "platform/fs/Prefix.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace sarnet {
namespace {

// How long a call waits for another process or thread before giving up.
constexpr int kBusyMilliseconds = 30000;
constexpr int kSchemaVersion = 1;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

RegistryDatabase& RegistryDatabase::instance() {
    // Never destroyed: handles closed by static destructors may still reach it.
    static RegistryDatabase* database = [] {
        auto* created = new RegistryDatabase;
        ::pthread_atfork(&RegistryDatabase::beforeFork, &RegistryDatabase::afterForkInParent,
                         &RegistryDatabase::afterForkInChild);
        return created;
    }();
    return *database;
}

bool RegistryDatabase::acquire() {
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_stateMutex);
    if (m_owner == self) {
        ++m_lockCount;
        return true;
    }
    if (!m_released.wait_for(lock, std::chrono::milliseconds(kBusyMilliseconds),
                             [this] { return m_owner == std::thread::id(); })) {
        return false;
    }
    m_owner = self;
    m_lockCount = 1;
    return true;
}

void RegistryDatabase::release() {
    {
        std::lock_guard lock(m_stateMutex);
        if (--m_lockCount > 0) {
            return;
        }
        m_owner = std::thread::id();
    }
    m_released.notify_one();
}

LONG RegistryDatabase::enter(bool write, bool& locked) {
    locked = acquire();
    if (!locked) {
        return ERROR_TIMEOUT;
    }
    const LONG status = ensureOpen();
    return status == ERROR_SUCCESS ? begin(write) : status;
}

LONG RegistryDatabase::ensureOpen() {
    if (m_db != nullptr && m_pid != static_cast<long>(::getpid())) {
        abandon();
    }
    std::string prefixVariable = environmentValue("SARNET_PREFIX");
    std::string homeVariable = environmentValue("HOME");
    if (m_db != nullptr && prefixVariable == m_prefixVariable && homeVariable == m_homeVariable) {
        return ERROR_SUCCESS;
    }
    std::string path = Prefix::registryDatabase().string();
    if (m_db != nullptr && path != m_path) {
        if (m_depth > 0) {
            // A transaction stays on the database it began on.
            return ERROR_SUCCESS;
        }
        close();
    }
    m_prefixVariable = std::move(prefixVariable);
    m_homeVariable = std::move(homeVariable);
    if (m_db != nullptr) {
        return ERROR_SUCCESS;
    }
    return open(path);
}

LONG RegistryDatabase::open(const std::string& path) {
    sqlite3* db = nullptr;
    int result =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close(db);
        return result == SQLITE_CANTOPEN ? ERROR_REGISTRY_IO_FAILED : error(result);
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    m_db = db;
    m_path = path;
    m_pid = static_cast<long>(::getpid());
    ++m_generation;
    m_depth = 0;

    // Several processes may meet on a new prefix; switching to WAL needs a moment alone.
    // With the log, commits need no flush to disk to survive the process; the database
    // file is flushed when the log is written back into it.
    LONG status = exec("PRAGMA synchronous=NORMAL");
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
    while (status == ERROR_SUCCESS && (status = exec("PRAGMA journal_mode=WAL")) == ERROR_BUSY &&
           std::chrono::steady_clock::now() < deadline) {
        ::usleep(2000);
        status = ERROR_SUCCESS;
    }
    if (status == ERROR_SUCCESS) {
        status = createSchema();
    }
    if (status != ERROR_SUCCESS) {
        close();
    }
    return status;
}

std::int64_t RegistryDatabase::schemaVersion() {
    auto query = statement("PRAGMA user_version");
    return query.step() == SQLITE_ROW ? query.integer(0) : -1;
}

LONG RegistryDatabase::createSchema() {
    // Only the first user of a prefix needs the write lock; the rest must not wait for a
    // writer elsewhere just to open.
    if (schemaVersion() == kSchemaVersion) {
        return ERROR_SUCCESS;
    }
    if (LONG status = exec("BEGIN IMMEDIATE"); status != ERROR_SUCCESS) {
        return status;
    }
    const std::int64_t version = schemaVersion();
    LONG status = ERROR_SUCCESS;
    if (version < 0 || version > kSchemaVersion) {
        status = ERROR_REGISTRY_CORRUPT;
    } else if (version == 0) {
        // Key ids are never reused, so a handle to a deleted key cannot reach a newer one.
        // Names are kept as given and compared through their folded (upper-case) form.
        status = exec(
            "CREATE TABLE reg_keys("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " parent INTEGER NOT NULL,"
            " name BLOB NOT NULL,"
            " fold BLOB NOT NULL,"
            " written INTEGER NOT NULL,"
            " UNIQUE(parent, fold));"
            "CREATE TABLE reg_values("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " key INTEGER NOT NULL,"
            " name BLOB NOT NULL,"
            " fold BLOB NOT NULL,"
            " type INTEGER NOT NULL,"
            " data BLOB NOT NULL,"
            " UNIQUE(key, fold));"
            "INSERT INTO reg_keys VALUES"
            " (1, 0, CAST('HKEY_LOCAL_MACHINE' AS BLOB), CAST('HKEY_LOCAL_MACHINE' AS BLOB), 0),"
            " (2, 0, CAST('HKEY_CURRENT_USER' AS BLOB), CAST('HKEY_CURRENT_USER' AS BLOB), 0),"
            " (3, 0, CAST('HKEY_USERS' AS BLOB), CAST('HKEY_USERS' AS BLOB), 0),"
            " (4, 1, CAST('Software' AS BLOB), CAST('SOFTWARE' AS BLOB), 0),"
            " (5, 4, CAST('Classes' AS BLOB), CAST('CLASSES' AS BLOB), 0),"
            " (6, 2, CAST('Software' AS BLOB), CAST('SOFTWARE' AS BLOB), 0);"
            "PRAGMA user_version=1;");
    }
    if (status == ERROR_SUCCESS) {
        return exec("COMMIT");
    }
    exec("ROLLBACK");
    return status;
}

LONG RegistryDatabase::exec(const char* sql) {
    return error(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

LONG RegistryDatabase::step(const char* sql) {
    auto prepared = statement(sql);
    return error(prepared.step());
}

void RegistryDatabase::close() {
    for (auto& [sql, prepared] : m_statements) {
        sqlite3_finalize(prepared);
    }
    m_statements.clear();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_path.clear();
    m_depth = 0;
}

void RegistryDatabase::abandon() {
    // The connection belongs to the parent process; closing it here could release the
    // parent's locks or checkpoint under its feet, so it is dropped unclosed.
    m_statements.clear();
    m_db = nullptr;
    m_path.clear();
    m_depth = 0;
    ++m_generation;
}

LONG RegistryDatabase::begin(bool write) {
    LONG status;
    if (m_depth == 0) {
        status = step(write ? "BEGIN IMMEDIATE" : "BEGIN");
    } else {
        const std::string sql = "SAVEPOINT s" + std::to_string(m_depth);
        status = exec(sql.c_str());
    }
    if (status == ERROR_SUCCESS) {
        ++m_depth;
    }
    return status;
}

LONG RegistryDatabase::end(bool commit) {
    if (m_depth == 0 || m_db == nullptr) {
        return ERROR_SUCCESS;
    }
    --m_depth;
    if (m_depth == 0) {
        if (commit) {
            const LONG status = step("COMMIT");
            if (status == ERROR_SUCCESS) {
                return status;
            }
            step("ROLLBACK");
            return status;
        }
        return step("ROLLBACK");
    }
    const std::string name = "s" + std::to_string(m_depth);
    if (!commit) {
        exec(("ROLLBACK TO " + name).c_str());
    }
    return exec(("RELEASE " + name).c_str());
}

SqliteStatement RegistryDatabase::statement(const char* sql) {
    if (const auto it = m_statements.find(sql); it != m_statements.end()) {
        return SqliteStatement(it->second, SQLITE_OK);
    }
    sqlite3_stmt* prepared = nullptr;
    const int result =
        sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return SqliteStatement(nullptr, result);
    }
    m_statements.emplace(sql, prepared);
    return SqliteStatement(prepared, SQLITE_OK);
}

int RegistryDatabase::changes() const {
    return sqlite3_changes(m_db);
}

LONG RegistryDatabase::flush() {
    if (!acquire()) {
        return ERROR_TIMEOUT;
    }
    LONG status = ensureOpen();
    if (status == ERROR_SUCCESS && m_depth == 0) {
        // Committed changes already survive the process; this only shortens the log. Readers
        // in other processes may keep part of it, which is no failure.
        const int result =
            sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        status = result == SQLITE_BUSY ? ERROR_SUCCESS : error(result);
    }
    release();
    return status;
}

LONG RegistryDatabase::error(int sqliteResult) {
    switch (sqliteResult & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

void RegistryDatabase::beforeFork() {
    auto& database = instance();
    // Closing before the fork leaves neither process with a connection the other shares;
    // the parent reopens on its next call. A thread that forks inside a transaction keeps it.
    if (!database.acquire()) {
        return;
    }
    database.m_forkLocked = true;
    if (database.m_db != nullptr && database.m_depth == 0) {
        database.close();
    }
}

void RegistryDatabase::afterForkInParent() {
    auto& database = instance();
    if (database.m_forkLocked) {
        database.m_forkLocked = false;
        database.release();
    }
}

void RegistryDatabase::afterForkInChild() {
    auto& database = instance();
    if (database.m_db != nullptr) {
        database.abandon();
    }
    // Only this thread exists here: the lock starts afresh, owned by it only if it was before.
    database.m_stateMutex.~mutex();
    new (&database.m_stateMutex) std::mutex;
    database.m_released.~condition_variable();
    new (&database.m_released) std::condition_variable;
    if (database.m_forkLocked) {
        database.m_forkLocked = false;
        database.release();
    } else {
        database.m_owner = std::thread::id();
        database.m_lockCount = 0;
    }
}

} // namespace sarnet
