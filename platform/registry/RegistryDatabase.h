// The process's connection to the registry database of the current prefix.
//
// One connection serves the whole process, guarded by a lock that a thread may take more than
// once. It is opened on first use, reopened when SARNET_PREFIX names another prefix, and never
// used in a child made by fork(): the child opens its own. Every call runs in a transaction (a
// savepoint when the thread already has one open), so other processes sharing the prefix see
// it whole or not at all.
#pragma once

#include "platform/base/Types.h"
#include "platform/registry/SqliteStatement.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

struct sqlite3;

namespace sarnet {

class RegistryDatabase {
public:
    static RegistryDatabase& instance();

    // Takes the lock (again, when this thread already holds it); false after a long wait for
    // another thread, which then gets ERROR_TIMEOUT.
    bool acquire();
    void release();

    // With the lock held: makes sure the connection belongs to this process and prefix.
    LONG ensureOpen();

    // Takes the lock, opens the connection and begins a transaction; `locked` tells whether
    // the lock was taken (and must be released), whatever the result.
    LONG enter(bool write, bool& locked);

    // With the lock held and the connection open. Outer transactions of writers take the
    // write lock at once, so that two processes never both wait to upgrade.
    LONG begin(bool write);
    LONG end(bool commit);
    int depth() const { return m_depth; }
    // Changes whenever the connection is reopened; a transaction begun on an older connection
    // has nothing left to end.
    std::uint64_t generation() const { return m_generation; }

    SqliteStatement statement(const char* sql);
    // Rows changed by the last statement.
    int changes() const;
    // The database path the connection belongs to; key handles remember it.
    const std::string& path() const { return m_path; }

    // Error code for a failed SQLite call.
    static LONG error(int sqliteResult);

    // Takes the lock and writes what the log holds into the database file proper.
    LONG flush();

private:
    RegistryDatabase() = default;

    LONG open(const std::string& path);
    LONG createSchema();
    // The schema version the database file records, -1 when it cannot be read.
    std::int64_t schemaVersion();
    LONG exec(const char* sql);
    // Runs a fixed statement through the statement cache.
    LONG step(const char* sql);
    void close();
    void abandon();
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();

    // The registry lock: owned by one thread at a time, any number of times over.
    std::mutex m_stateMutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_lockCount = 0;

    sqlite3* m_db = nullptr;
    std::string m_path;
    long m_pid = 0;
    std::uint64_t m_generation = 0;
    int m_depth = 0;
    bool m_forkLocked = false;
    // The environment the path was derived from, to skip recomputing it on every call.
    std::string m_prefixVariable;
    std::string m_homeVariable;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

} // namespace sarnet
