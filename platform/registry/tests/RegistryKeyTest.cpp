/*
 * Exercises the Reg*A registry functions: creating and opening keys by path, case folding, path
 * validation, handle rights, deletion rules, enumeration order and buffer sizing, the HKCR alias
 * of HKLM\Software\Classes, and recovery from a damaged database file. The fixture holds a
 * TempPrefix, and with it its own registry.db, so each test starts from a registry of its own. The
 * helpers wrap the long Reg*A signatures with the defaults most tests want.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/tests/ScopedKey.h"
#include "tests/support/TempPrefix.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    // Defaults to full access and a non-volatile key; disposition is filled only when a pointer is
    // passed.
    LONG create(HKEY parent, const char* path, ScopedKey& key, REGSAM access = KEY_ALL_ACCESS,
                DWORD* disposition = nullptr) {
        return RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                               key.out(), disposition);
    }
    // KEY_READ by default, so a test that writes through the handle must ask for more.
    LONG open(HKEY parent, const char* path, ScopedKey& key, REGSAM access = KEY_READ) {
        return RegOpenKeyExA(parent, path, 0, access, key.out());
    }
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
    // after a failure; the path is streamed into the message to show which key failed.
    void makeKey(HKEY parent, const char* path) {
        ScopedKey key;
        ASSERT_EQ(create(parent, path, key), ERROR_SUCCESS) << path;
    }
    std::vector<std::string> subKeys(HKEY key) {
        std::vector<std::string> names;
        // Reads names by increasing index until the call fails; any failure other than
        // ERROR_NO_MORE_ITEMS is flagged but still ends the list. The 256-byte buffer fits the
        // longest name the path test accepts, 255 characters plus the terminator.
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD length = sizeof name;
            const LONG status =
                RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                return names;
            }
            // length comes back without the terminator, so it is the name's size.
            names.emplace_back(name, length);
        }
    }

    sarnet::test::TempPrefix prefix;
};

TEST_F(RegistryKeyTest, CreateReportsWhetherTheKeyIsNew) {
    DWORD disposition = 0;
    ScopedKey key;
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Sarnet\\New", key, KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ScopedKey again;
    // The trailing separator is ignored, so this reaches the key just made rather than making a
    // second one.
    ASSERT_EQ(
        create(HKEY_CURRENT_USER, "SOFTWARE\\sarnet\\NEW\\", again, KEY_ALL_ACCESS, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ScopedKey parent;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "software\\SARNET", parent), ERROR_SUCCESS);
    // Case-insensitive lookups, but the spelling of the first creation is kept.
    EXPECT_EQ(subKeys(parent.get()), std::vector<std::string>{"New"});
}

TEST_F(RegistryKeyTest, PathsAreCheckedBeforeAnythingIsCreated) {
    // 256 characters is one past the accepted length and 255 is the longest allowed, as the
    // expectations below show.
    const std::string longName(256, 'k');
    const std::string longestName(255, 'k');
    struct Case {
        std::string path;
        LONG expected;
    };
    const Case cases[] = {
        {"\\Leading", ERROR_BAD_PATHNAME},
        {"Double\\\\Separator", ERROR_BAD_PATHNAME},
        {"Too\\" + longName, ERROR_INVALID_PARAMETER},
        {"Longest\\" + longestName, ERROR_SUCCESS},
        {"Trailing\\", ERROR_SUCCESS},
        {"Spaces and.dots\\{1115D8B6-0889-11D3-85DA-006097C4BDE0}", ERROR_SUCCESS},
    };
    // Each case goes through create and then open, so a bad path must be refused by both.
    for (const auto& c : cases) {
        ScopedKey key;
        EXPECT_EQ(create(HKEY_LOCAL_MACHINE, c.path.c_str(), key), c.expected) << c.path;
        ScopedKey opened;
        EXPECT_EQ(open(HKEY_LOCAL_MACHINE, c.path.c_str(), opened),
                  c.expected == ERROR_SUCCESS ? ERROR_SUCCESS : c.expected)
            << c.path;
    }
    // Prefixes of the rejected paths must not exist, which shows the whole path is checked before
    // any key along it is made; otherwise Double or Too would be left behind.
    ScopedKey none;
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "Double", none), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "Too", none), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, OpenFailsForMissingKeysAndBadArguments) {
    makeKey(HKEY_CURRENT_USER, "Software\\Present");
    ScopedKey key;
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Software\\Absent", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Software\\Present\\Absent", key), ERROR_FILE_NOT_FOUND);
    // A null pointer for the returned handle is refused, as is a null subkey for RegCreateKeyExA.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, nullptr, 0, nullptr, 0, KEY_READ, nullptr,
                              key.out(), nullptr),
              ERROR_INVALID_PARAMETER);
    // A handle value the registry never issued gives ERROR_INVALID_HANDLE.
    EXPECT_EQ(open(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234)), "Software", key),
              ERROR_INVALID_HANDLE);
    // Unlike create, open accepts a null subkey and opens the base key itself.
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, nullptr, key), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, ClassesRootIsTheMachineClassesKey) {
    ScopedKey viaRoot;
    ASSERT_EQ(create(HKEY_CLASSES_ROOT, "Sarnet.Thing\\CLSID", viaRoot), ERROR_SUCCESS);
    const char clsid[] = "{5D5F097C-295C-4065-9F6E-C9B96A018310}";
    // The default value is set with a null name through HKCR and read back with an empty name
    // through HKLM, so both spellings reach the same value.
    ASSERT_EQ(RegSetValueExA(viaRoot.get(), nullptr, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(clsid), sizeof clsid),
              ERROR_SUCCESS);

    ScopedKey viaMachine;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "Software\\Classes\\Sarnet.Thing\\CLSID", viaMachine),
              ERROR_SUCCESS);
    char data[64] = {};
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(viaMachine.get(), "", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(data, clsid);

    // And the other way: a deletion through HKLM is gone from HKCR.
    viaRoot.reset();
    viaMachine.reset();
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Classes\\Sarnet.Thing\\CLSID"),
              ERROR_SUCCESS);
    EXPECT_EQ(open(HKEY_CLASSES_ROOT, "Sarnet.Thing\\CLSID", viaRoot), ERROR_FILE_NOT_FOUND);
    // Only CLSID was deleted; its parent is still found through HKCR, even spelled in lower case.
    EXPECT_EQ(open(HKEY_CLASSES_ROOT, "sarnet.thing", viaRoot), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, RootsAreSeparate) {
    makeKey(HKEY_CURRENT_USER, "Software\\OnlyUser");
    ScopedKey key;
    // A key made under HKCU must be absent from each of the other three roots.
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "Software\\OnlyUser", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_USERS, "Software\\OnlyUser", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_CLASSES_ROOT, "OnlyUser", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Software\\OnlyUser", key), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, HandleRightsAreEnforced) {
    makeKey(HKEY_CURRENT_USER, "Software\\Rights\\Existing");
    const DWORD one = 1;
    const auto* data = reinterpret_cast<const BYTE*>(&one);
    struct Case {
        const char* name;
        REGSAM access;
        bool canSet;
        bool canQuery;
        bool canEnumerate;
        bool canCreate;
    };
    // Each row opens Software\Rights with one access mask and lists which operations it must
    // allow; adding KEY_WOW64_64KEY gives the same results as KEY_READ alone.
    const Case cases[] = {
        {"KEY_READ", KEY_READ, false, true, true, false},
        {"KEY_WRITE", KEY_WRITE, true, false, false, true},
        {"KEY_SET_VALUE", KEY_SET_VALUE, true, false, false, false},
        {"KEY_QUERY_VALUE", KEY_QUERY_VALUE, false, true, false, false},
        {"KEY_CREATE_SUB_KEY", KEY_CREATE_SUB_KEY, false, false, false, true},
        {"KEY_ALL_ACCESS", KEY_ALL_ACCESS, true, true, true, true},
        {"KEY_READ | KEY_WOW64_64KEY", KEY_READ | KEY_WOW64_64KEY, false, true, true, false},
        {"GENERIC_WRITE", 0x40000000u, true, false, false, true},
    };
    const auto expected = [](bool allowed) {
        return allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    };
    // n gives each round its own Fresh name, so every round creates a new key and really tests the
    // create right.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedKey key;
        ASSERT_EQ(open(HKEY_CURRENT_USER, "Software\\Rights", key, c.access), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key.get(), "v", 0, REG_DWORD, data, sizeof one),
                  expected(c.canSet));
        // Deleting an absent value tells the rights check apart from the lookup: with the set
        // right the call gets as far as ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(RegDeleteValueA(key.get(), "absent"),
                  c.canSet ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        DWORD size = 0;
        // No data buffer is passed and the value may not exist yet in early rounds, so only the
        // presence or absence of ERROR_ACCESS_DENIED is checked.
        const LONG query = RegQueryValueExA(key.get(), "v", nullptr, nullptr, nullptr, &size);
        EXPECT_TRUE(c.canQuery ? query != ERROR_ACCESS_DENIED : query == ERROR_ACCESS_DENIED);
        DWORD values = 0;
        // By this table, RegQueryInfoKeyA follows the query right, not the enumerate right.
        EXPECT_EQ(RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr),
                  expected(c.canQuery));
        char name[64];
        DWORD length = sizeof name;
        // Enumerating subkeys needs more than KEY_QUERY_VALUE, even though Existing is there to
        // list.
        EXPECT_EQ(RegEnumKeyExA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  expected(c.canEnumerate));
        // A new subkey needs the right to create; an existing one opens whatever the handle.
        ScopedKey child;
        const std::string fresh = "Fresh" + std::to_string(n++);
        EXPECT_EQ(create(key.get(), fresh.c_str(), child), expected(c.canCreate));
        EXPECT_EQ(create(key.get(), "Existing", child), ERROR_SUCCESS);
    }
}

TEST_F(RegistryKeyTest, OnlyKeysWithoutSubkeysAreDeleted) {
    makeKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf");
    // Branch still holds Leaf, so deleting it is refused.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Missing"),
              ERROR_FILE_NOT_FOUND);
    // The path is matched without regard to case.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\tree\\branch\\LEAF"), ERROR_SUCCESS);
    // With Leaf gone, Branch has no subkeys and can be deleted.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), ERROR_SUCCESS);
    ScopedKey tree;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Software\\Tree", tree, KEY_READ), ERROR_SUCCESS);
    EXPECT_TRUE(subKeys(tree.get()).empty());
    // A null subkey path is rejected here.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryKeyTest, BuiltInKeysCannotBeDeleted) {
    struct Case {
        HKEY root;
        const char* path;
    };
    // An empty path names the root itself; each of the five must be refused.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, ""},         {HKEY_CURRENT_USER, ""},
        {HKEY_CLASSES_ROOT, ""},          {HKEY_LOCAL_MACHINE, "Software\\Classes"},
        {HKEY_LOCAL_MACHINE, "Software"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegDeleteKeyA(c.root, c.path), ERROR_ACCESS_DENIED) << c.path;
    }
    ScopedKey key;
    // The refused deletion left the key in place.
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "Software\\Classes", key), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, HandlesOfDeletedKeysFail) {
    ScopedKey doomed;
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Doomed", doomed), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Doomed"), ERROR_SUCCESS);
    // A key of the same name made afterwards is another key.
    ScopedKey successor;
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Doomed", successor), ERROR_SUCCESS);

    const BYTE byte = 7;
    DWORD size = 0;
    char name[16];
    DWORD length = sizeof name;
    ScopedKey child;
    // Each kind of call through the stale handle, including open with a null subkey and delete of
    // an empty path, gives ERROR_KEY_DELETED, although a key of the same path exists again.
    EXPECT_EQ(RegSetValueExA(doomed.get(), "v", 0, REG_BINARY, &byte, 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(doomed.get(), "v", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyExA(doomed.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(create(doomed.get(), "Child", child), ERROR_KEY_DELETED);
    EXPECT_EQ(open(doomed.get(), nullptr, child), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(doomed.get(), ""), ERROR_KEY_DELETED);
    // Closing a stale handle still succeeds and gives up the handle.
    EXPECT_EQ(RegCloseKey(doomed.release()), ERROR_SUCCESS);
    // The set through the stale handle must not have landed on the new key of the same path.
    EXPECT_EQ(RegQueryValueExA(successor.get(), "v", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, ClosedHandlesAreInvalid) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Closing", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close of the same handle is refused, as is any later use of it.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // Predefined roots can be closed and flushed without error.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryKeyTest, ShortFormsOpenAndCreateWithFullAccess) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Short", &created), ERROR_SUCCESS);
    const BYTE byte = 1;
    EXPECT_EQ(RegSetValueExA(created, "b", 0, REG_BINARY, &byte, 1), ERROR_SUCCESS);
    HKEY same = nullptr;
    // An empty subkey gives back the handle passed in.
    ASSERT_EQ(RegOpenKeyA(created, "", &same), ERROR_SUCCESS);
    EXPECT_EQ(same, created);
    // RegCreateKeyA with a null subkey returns the same handle too.
    ASSERT_EQ(RegCreateKeyA(created, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, created);
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SHORT", &opened), ERROR_SUCCESS);
    // RegOpenKeyA grants enough to delete a value, and value names match without regard to case: B
    // removes b.
    EXPECT_EQ(RegDeleteValueA(opened, "B"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Long", &same), ERROR_FILE_NOT_FOUND);
    // same is created itself, so it is not closed a second time.
    RegCloseKey(opened);
    RegCloseKey(created);
}

TEST_F(RegistryKeyTest, SubkeysAreEnumeratedInNameOrder) {
    // Mixed-case names show that the order ignores case: Alpha, beta, Delta, gamma.
    for (const char* name : {"beta", "Alpha", "gamma", "Delta"}) {
        makeKey(HKEY_CURRENT_USER, ("Software\\List\\" + std::string(name)).c_str());
    }
    ScopedKey list;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Software\\List", list), ERROR_SUCCESS);
    EXPECT_EQ(subKeys(list.get()), (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));

    struct Case {
        DWORD bufferLength;
        LONG expected;
    };
    // "Alpha" needs six characters with its terminator.
    const Case cases[] = {{0, ERROR_MORE_DATA}, {5, ERROR_MORE_DATA}, {6, ERROR_SUCCESS}};
    for (const auto& c : cases) {
        // The buffer starts filled with x so a successful call can be seen to write both the name
        // and its terminator.
        char name[8] = "xxxxxxx";
        DWORD length = c.bufferLength;
        EXPECT_EQ(RegEnumKeyExA(list.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
                  c.expected)
            << c.bufferLength;
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_STREQ(name, "Alpha");
            // On success length counts the characters without the terminator: 5 for Alpha.
            EXPECT_EQ(length, 5u);
        }
    }
    char name[8];
    DWORD length = sizeof name;
    // Index 4 is one past the four subkeys.
    EXPECT_EQ(RegEnumKeyExA(list.get(), 4, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    FILETIME written{};
    length = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(list.get(), 1, name, &length, nullptr, nullptr, nullptr, &written),
              ERROR_SUCCESS);
    // A non-zero high word means a real time was stored: 2^32 intervals of 100 ns is only about
    // 429 seconds after 1601.
    EXPECT_NE(written.dwHighDateTime, 0u);
}

TEST_F(RegistryKeyTest, EachPrefixHasItsOwnRegistry) {
    makeKey(HKEY_CURRENT_USER, "Software\\First");
    ScopedKey fromFirst;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Software\\First", fromFirst), ERROR_SUCCESS);
    {
        // A nested TempPrefix switches the registry for as long as it lives; leaving the block
        // returns to the first one.
        sarnet::test::TempPrefix second;
        ScopedKey key;
        EXPECT_EQ(open(HKEY_CURRENT_USER, "Software\\First", key), ERROR_FILE_NOT_FOUND);
        makeKey(HKEY_CURRENT_USER, "Software\\Second");
        // A handle into the first prefix names nothing here.
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(fromFirst.get(), "", nullptr, nullptr, nullptr, &size),
                  ERROR_INVALID_HANDLE);
        EXPECT_TRUE(std::filesystem::exists(second.path() / "registry.db"));
    }
    ScopedKey key;
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Software\\Second", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_CURRENT_USER, "Software\\First", key), ERROR_SUCCESS);
}

} // namespace

namespace {

TEST(RegistryDatabaseTest, DamagedDatabaseGivesAnErrorNotACrash) {
    sarnet::test::TempPrefix prefix;
    {
        // A file of 8192 x bytes takes the place of the database before any registry call in this
        // prefix.
        std::FILE* file = std::fopen((prefix.path() / "registry.db").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string garbage(8192, 'x');
        std::fwrite(garbage.data(), 1, garbage.size(), file);
        std::fclose(file);
    }
    HKEY key = nullptr;
    // Both a create and a plain read report ERROR_REGISTRY_CORRUPT and leave the file as it is.
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key),
              ERROR_REGISTRY_CORRUPT);
    // Once the file is replaced, the registry works again.
    std::filesystem::remove(prefix.path() / "registry.db");
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
