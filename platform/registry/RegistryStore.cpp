/*
 * Reads and writes keys and values in the reg_keys and reg_values tables, using the shared
 * connection's cached statements. Keys form a tree by parent id, and names are matched through
 * their folded form. Each change to a key, to its values or to its children stamps that key's
 * written time. None of these methods begins a transaction, so a multi-step change such as
 * deleteKey or createPath is kept or undone as a whole only by the transaction around it.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/base/Errors.h"
#include "platform/registry/RegistryName.h"

#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace sarnet {

// Example: one second after the Unix epoch gives 116444736000000000 + 10000000 =
// 116444736010000000 ticks of 100 ns.
std::int64_t RegistryStore::now() {
    constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochAsFileTime +
           std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

// Used by info for count queries, which always return a single row.
LONG RegistryStore::done(SqliteStatement& statement) {
    const int result = statement.step();
    return result == SQLITE_ROW ? ERROR_SUCCESS : RegistryDatabase::error(result);
}

// none is the code for a missing row: ERROR_FILE_NOT_FOUND for a lookup by name,
// ERROR_NO_MORE_ITEMS for an index past the end. The query's columns must be name, type and data,
// in that order.
LONG RegistryStore::readValue(SqliteStatement& query, LONG none, Value& value) {
    const int result = query.step();
    if (result == SQLITE_DONE) {
        return none;
    }
    if (result != SQLITE_ROW) {
        return RegistryDatabase::error(result);
    }
    value.name = query.bytes(0);
    value.type = static_cast<DWORD>(query.integer(1));
    value.data = query.bytes(2);
    return ERROR_SUCCESS;
}

// An empty result becomes ERROR_KEY_DELETED, which tells a key that is gone (for example, deleted
// through another handle) apart from a failed query.
LONG RegistryStore::checkKey(std::int64_t id) {
    auto query = m_database.statement("SELECT 1 FROM reg_keys WHERE id = ?1");
    query.bind(1, id);
    const int result = query.step();
    if (result == SQLITE_ROW) {
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_KEY_DELETED : RegistryDatabase::error(result);
}

// Matching is on the folded name within one parent, so "software" finds the row stored as
// "Software". UNIQUE(parent, fold) allows at most one such row.
LONG RegistryStore::findChild(std::int64_t parent, std::string_view name, std::int64_t& id) {
    auto query = m_database.statement("SELECT id FROM reg_keys WHERE parent = ?1 AND fold = ?2");
    query.bind(1, parent).bind(2, RegistryName::fold(name));
    const int result = query.step();
    if (result == SQLITE_ROW) {
        id = query.integer(0);
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : RegistryDatabase::error(result);
}

// The name is stored as given, next to its folded form. Touching the parent records that its list
// of subkeys changed. A name that already exists breaks UNIQUE(parent, fold), and that failure
// comes back through error() as ERROR_REGISTRY_IO_FAILED.
LONG RegistryStore::addChild(std::int64_t parent, std::string_view name, std::int64_t& id) {
    auto insert = m_database.statement(
        "INSERT INTO reg_keys(parent, name, fold, written) VALUES (?1, ?2, ?3, ?4) RETURNING id");
    insert.bind(1, parent).bind(2, name).bind(3, RegistryName::fold(name)).bind(4, now());
    const int result = insert.step();
    if (result != SQLITE_ROW) {
        return RegistryDatabase::error(result);
    }
    id = insert.integer(0);
    return touch(parent);
}

LONG RegistryStore::touch(std::int64_t key) {
    auto update = m_database.statement("UPDATE reg_keys SET written = ?2 WHERE id = ?1");
    update.bind(1, key).bind(2, now());
    return RegistryDatabase::error(update.step());
}

// The walk goes one name at a time from base, with current as both the input and the output of
// findChild. The first missing name stops it with ERROR_FILE_NOT_FOUND, and an empty path yields
// base itself.
LONG RegistryStore::openPath(std::int64_t base, std::string_view path, std::int64_t& id) {
    std::vector<std::string_view> names;
    if (LONG status = RegistryName::split(path, names); status != ERROR_SUCCESS) {
        return status;
    }
    std::int64_t current = base;
    for (const auto name : names) {
        if (LONG status = findChild(current, name, current); status != ERROR_SUCCESS) {
            return status;
        }
    }
    id = current;
    return ERROR_SUCCESS;
}

// Once one name has had to be created, every later name is new as well, so the lookups stop and
// only inserts follow. Example: with A present under base, "A\B\C" finds A, creates B, then
// creates C without a lookup. created therefore ends true exactly when the final key is new.
LONG RegistryStore::createPath(std::int64_t base, std::string_view path, bool mayCreate,
                               std::int64_t& id, bool& created) {
    std::vector<std::string_view> names;
    if (LONG status = RegistryName::split(path, names); status != ERROR_SUCCESS) {
        return status;
    }
    created = false;
    std::int64_t current = base;
    for (const auto name : names) {
        std::int64_t child = 0;
        LONG status = created ? ERROR_FILE_NOT_FOUND : findChild(current, name, child);
        if (status == ERROR_FILE_NOT_FOUND) {
            // mayCreate only guards a creation directly under base. With it false, "A\B" still
            // creates B when A exists, but a missing A fails with ERROR_ACCESS_DENIED.
            if (current == base && !mayCreate) {
                return ERROR_ACCESS_DENIED;
            }
            status = addChild(current, name, child);
            created = true;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        current = child;
    }
    id = current;
    return ERROR_SUCCESS;
}

LONG RegistryStore::deleteKey(std::int64_t id) {
    if (id <= kLastBuiltIn) {
        return ERROR_ACCESS_DENIED;
    }
    std::int64_t parent = 0;
    {
        // One query returns both the parent and whether any child exists. This tells a missing key
        // (ERROR_KEY_DELETED) apart from one that still has subkeys.
        auto query = m_database.statement(
            "SELECT parent, EXISTS(SELECT 1 FROM reg_keys AS c WHERE c.parent = k.id)"
            " FROM reg_keys AS k WHERE id = ?1");
        query.bind(1, id);
        const int result = query.step();
        if (result == SQLITE_DONE) {
            return ERROR_KEY_DELETED;
        }
        if (result != SQLITE_ROW) {
            return RegistryDatabase::error(result);
        }
        if (query.integer(1) != 0) {
            // As on the platform: a key that still has subkeys cannot be deleted.
            return ERROR_ACCESS_DENIED;
        }
        parent = query.integer(0);
    }
    // The order is values, then the key row, then the parent's written time. A failure partway
    // leaves the earlier deletes for the surrounding transaction to roll back.
    auto values = m_database.statement("DELETE FROM reg_values WHERE key = ?1");
    if (LONG status = RegistryDatabase::error(values.bind(1, id).step()); status != ERROR_SUCCESS) {
        return status;
    }
    auto key = m_database.statement("DELETE FROM reg_keys WHERE id = ?1");
    if (LONG status = RegistryDatabase::error(key.bind(1, id).step()); status != ERROR_SUCCESS) {
        return status;
    }
    return touch(parent);
}

LONG RegistryStore::getValue(std::int64_t key, std::string_view name, Value& value) {
    auto query = m_database.statement(
        "SELECT name, type, data FROM reg_values WHERE key = ?1 AND fold = ?2");
    query.bind(1, key).bind(2, RegistryName::fold(name));
    return readValue(query, ERROR_FILE_NOT_FOUND, value);
}

LONG RegistryStore::setValue(std::int64_t key, std::string_view name, DWORD type,
                             std::string_view data) {
    // A value keeps its place in the enumeration order and its spelling when overwritten.
    auto upsert = m_database.statement(
        "INSERT INTO reg_values(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    // The folded name is the conflict target. Setting "Path" over an existing "PATH" replaces the
    // type and data but keeps the spelling "PATH" and the row id.
    upsert.bind(1, key).bind(2, name).bind(3, RegistryName::fold(name));
    upsert.bind(4, static_cast<std::int64_t>(type)).bind(5, data);
    if (LONG status = RegistryDatabase::error(upsert.step()); status != ERROR_SUCCESS) {
        return status;
    }
    return touch(key);
}

LONG RegistryStore::deleteValue(std::int64_t key, std::string_view name) {
    auto remove = m_database.statement("DELETE FROM reg_values WHERE key = ?1 AND fold = ?2");
    remove.bind(1, key).bind(2, RegistryName::fold(name));
    if (LONG status = RegistryDatabase::error(remove.step()); status != ERROR_SUCCESS) {
        return status;
    }
    // changes() counts the rows this DELETE removed. Zero means there was no such value, which is
    // reported without touching the key.
    if (m_database.changes() == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    return touch(key);
}

// Subkeys come in folded-name order, one row per call through OFFSET, so index 0 is the first name
// whatever its case. Adding or deleting subkeys between calls shifts the later indices.
LONG RegistryStore::subKeyAt(std::int64_t key, DWORD index, std::string& name,
                             std::int64_t& written) {
    auto query = m_database.statement(
        "SELECT name, written FROM reg_keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    query.bind(1, key).bind(2, static_cast<std::int64_t>(index));
    const int result = query.step();
    if (result == SQLITE_DONE) {
        return ERROR_NO_MORE_ITEMS;
    }
    if (result != SQLITE_ROW) {
        return RegistryDatabase::error(result);
    }
    name = query.bytes(0);
    written = query.integer(1);
    return ERROR_SUCCESS;
}

// Values come in id order, which is insertion order, because setValue's upsert keeps a value's id
// when it is overwritten.
LONG RegistryStore::valueAt(std::int64_t key, DWORD index, Value& value) {
    auto query = m_database.statement("SELECT name, type, data FROM reg_values WHERE key = ?1"
                                      " ORDER BY id LIMIT 1 OFFSET ?2");
    query.bind(1, key).bind(2, static_cast<std::int64_t>(index));
    return readValue(query, ERROR_NO_MORE_ITEMS, value);
}

// Three queries run in turn: the subkey count and longest subkey name, the value count with the
// longest value name and data, then the key's own written time. length() of a BLOB counts bytes,
// so the maxima are in bytes. For a deleted key the counts come back zero, and only the last query
// reports ERROR_KEY_DELETED.
LONG RegistryStore::info(std::int64_t key, KeyInfo& info) {
    {
        auto query = m_database.statement(
            "SELECT count(*), coalesce(max(length(name)), 0) FROM reg_keys WHERE parent = ?1");
        query.bind(1, key);
        if (LONG status = done(query); status != ERROR_SUCCESS) {
            return status;
        }
        info.subKeys = static_cast<DWORD>(query.integer(0));
        info.maxSubKeyLength = static_cast<DWORD>(query.integer(1));
    }
    {
        auto query = m_database.statement(
            "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0)"
            " FROM reg_values WHERE key = ?1");
        query.bind(1, key);
        if (LONG status = done(query); status != ERROR_SUCCESS) {
            return status;
        }
        info.values = static_cast<DWORD>(query.integer(0));
        info.maxValueNameLength = static_cast<DWORD>(query.integer(1));
        info.maxValueLength = static_cast<DWORD>(query.integer(2));
    }
    auto query = m_database.statement("SELECT written FROM reg_keys WHERE id = ?1");
    query.bind(1, key);
    const int result = query.step();
    if (result == SQLITE_DONE) {
        return ERROR_KEY_DELETED;
    }
    if (result != SQLITE_ROW) {
        return RegistryDatabase::error(result);
    }
    info.written = query.integer(0);
    return ERROR_SUCCESS;
}

} // namespace sarnet
