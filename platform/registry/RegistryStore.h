// Keys and values as rows of the registry database. Every operation runs inside the caller's
// transaction and answers with an error code.
#pragma once

#include "platform/base/Types.h"
#include "platform/registry/RegistryDatabase.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sarnet {

class RegistryStore {
public:
    // Ids of the keys every registry has. HKEY_CLASSES_ROOT is HKLM\Software\Classes.
    static constexpr std::int64_t kLocalMachine = 1;
    static constexpr std::int64_t kCurrentUser = 2;
    static constexpr std::int64_t kUsers = 3;
    static constexpr std::int64_t kClassesRoot = 5;
    // Ids up to this one are built in and cannot be deleted.
    static constexpr std::int64_t kLastBuiltIn = 6;

    struct Value {
        std::string name;
        DWORD type = 0;
        std::string data;
    };

    struct KeyInfo {
        DWORD subKeys = 0;
        DWORD maxSubKeyLength = 0;
        DWORD values = 0;
        DWORD maxValueNameLength = 0;
        DWORD maxValueLength = 0;
        std::int64_t written = 0;
    };

    explicit RegistryStore(RegistryDatabase& database) : m_database(database) {}
    RegistryDatabase& database() const { return m_database; }

    // ERROR_KEY_DELETED when the key no longer exists.
    LONG checkKey(std::int64_t id);
    LONG openPath(std::int64_t base, std::string_view path, std::int64_t& id);
    // Opens or creates each key along the path; creating a key directly below `base` needs
    // `mayCreate` (the base handle's right to create subkeys).
    LONG createPath(std::int64_t base, std::string_view path, bool mayCreate, std::int64_t& id,
                    bool& created);
    // Deletes a key without subkeys, with its values.
    LONG deleteKey(std::int64_t id);

    LONG getValue(std::int64_t key, std::string_view name, Value& value);
    LONG setValue(std::int64_t key, std::string_view name, DWORD type, std::string_view data);
    LONG deleteValue(std::int64_t key, std::string_view name);

    LONG subKeyAt(std::int64_t key, DWORD index, std::string& name, std::int64_t& written);
    LONG valueAt(std::int64_t key, DWORD index, Value& value);
    LONG info(std::int64_t key, KeyInfo& info);

    // Now, as a FILETIME count of 100-nanosecond intervals since 1601.
    static std::int64_t now();

private:
    LONG findChild(std::int64_t parent, std::string_view name, std::int64_t& id);
    LONG addChild(std::int64_t parent, std::string_view name, std::int64_t& id);
    LONG touch(std::int64_t key);
    LONG done(SqliteStatement& statement);
    // Steps a query of (name, type, data); `none` when it has no row.
    static LONG readValue(SqliteStatement& query, LONG none, Value& value);

    RegistryDatabase& m_database;
};

} // namespace sarnet
