/*
 * Checks how the ANSI registry calls store, read, name, enumerate and delete values on one key,
 * Software\Values under HKEY_CURRENT_USER, which SetUp opens with full access for every test. The
 * fixture's set writes raw bytes exactly as given. get reads them back with the usual pair of
 * calls: ask for the size, then read. valueNames lists names in enumeration order. The tests
 * compare types, sizes and status codes, including those for short buffers, missing values and the
 * default value.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/tests/ScopedKey.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Uses an explicit length so embedded and trailing NULs are kept; bytes("a", 2) is "a" plus its
// terminator.
std::string bytes(const char* data, std::size_t size) {
    return std::string(data, size);
}

class RegistryValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Values", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                                  nullptr),
                  ERROR_SUCCESS);
    }
    // The size passed is data.size(), so a terminator is stored only when the data itself contains
    // one.
    LONG set(const char* name, DWORD type, const std::string& data) {
        return RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }
    // The value's type and data, read with a buffer of exactly the size asked for first.
    LONG get(const char* name, DWORD& type, std::string& data) {
        // The first call passes no buffer and only reports the type and the size needed.
        DWORD size = 0;
        if (LONG status = RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size);
            status != ERROR_SUCCESS) {
            return status;
        }
        data.assign(size, '\0');
        const LONG status = RegQueryValueExA(key.get(), name, nullptr, &type,
                                             reinterpret_cast<BYTE*>(data.data()), &size);
        // Trims the string to the size the second call reports, in case it differs from the first.
        data.resize(size);
        return status;
    }
    std::vector<std::string> valueNames() {
        std::vector<std::string> names;
        // Walks indexes from 0 up to the first non-success, which must be ERROR_NO_MORE_ITEMS. A
        // 64-char buffer holds every name these tests use.
        for (DWORD index = 0;; ++index) {
            char name[64];
            // length goes in as the buffer size and comes back as the name's length without its
            // terminator, so each name is copied exactly.
            DWORD length = sizeof name;
            const LONG status =
                RegEnumValueA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    sarnet::test::TempPrefix prefix;
    // Opened by SetUp and closed by ScopedKey when the fixture is destroyed.
    ScopedKey key;
};

TEST_F(RegistryValueTest, DataComesBackAsStored) {
    const DWORD two = 2;
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    };
    const Case cases[] = {
        {"string", REG_SZ, bytes("10.1.2.3", 9)},
        {"unterminated", REG_SZ, bytes("abc", 3)},
        {"expand", REG_EXPAND_SZ, bytes("%TEMP%\\x", 9)},
        {"dword", REG_DWORD, bytes(reinterpret_cast<const char*>(&two), 4)},
        {"binary", REG_BINARY, bytes("\0\0", 2)},
        {"empty binary", REG_BINARY, ""},
        {"multi", REG_MULTI_SZ, bytes("one\0two\0\0", 9)},
        {"high bytes \xe9", REG_SZ, bytes("caf\xe9\0", 5)},
        {"unknown type", 0x1234, bytes("\x01\x02\x03", 3)},
    };
    // All values are written before any is read, so a later write that disturbed an earlier value
    // would show up.
    for (const auto& c : cases) {
        ASSERT_EQ(set(c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    }
    for (const auto& c : cases) {
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(get(c.name, type, data), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
}

TEST_F(RegistryValueTest, QueriesReportSizesAndShortBuffers) {
    // Ten digits plus the terminator give 11 bytes.
    const std::string data = bytes("0123456789", 11);
    ASSERT_EQ(set("v", REG_SZ, data), ERROR_SUCCESS);
    struct Case {
        DWORD bufferSize;
        LONG expected;
    };
    const Case cases[] = {
        {0, ERROR_MORE_DATA}, {10, ERROR_MORE_DATA}, {11, ERROR_SUCCESS}, {64, ERROR_SUCCESS}};
    for (const auto& c : cases) {
        char buffer[64];
        DWORD size = c.bufferSize;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExA(key.get(), "v", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                   &size),
                  c.expected)
            << c.bufferSize;
        // Either way the caller learns the size the data needs.
        EXPECT_EQ(size, 11u) << c.bufferSize;
        EXPECT_EQ(type, REG_SZ);
    }
    DWORD type = 0;
    // With both the data and size pointers null, the call only reports the type.
    EXPECT_EQ(RegQueryValueExA(key.get(), "v", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    char buffer[4];
    // A buffer given without a size pointer is rejected.
    EXPECT_EQ(RegQueryValueExA(key.get(), "v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                               nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key.get(), "missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // A null data pointer with a non-zero size is refused rather than read.
    EXPECT_EQ(RegSetValueExA(key.get(), "v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(RegistryValueTest, NamesIgnoreCaseAndKeepTheirSpelling) {
    ASSERT_EQ(set("Mixed", REG_SZ, bytes("a", 2)), ERROR_SUCCESS);
    ASSERT_EQ(set("Other", REG_SZ, bytes("b", 2)), ERROR_SUCCESS);
    // MIXED names the same value as Mixed, so this replaces its type and data instead of adding a
    // third name.
    ASSERT_EQ(set("MIXED", REG_DWORD, bytes("\x05\0\0\0", 4)), ERROR_SUCCESS);
    ASSERT_EQ(set("\xc9t\xe9", REG_SZ, bytes("c", 2)), ERROR_SUCCESS); // Été
    DWORD type = 0;
    std::string data;
    // Reading with yet another letter case finds the DWORD written under MIXED.
    ASSERT_EQ(get("mixed", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, bytes("\x05\0\0\0", 4));
    ASSERT_EQ(get("\xe9T\xc9", type, data), ERROR_SUCCESS); // éTÉ
    // Overwriting keeps the first spelling and the place in the enumeration.
    EXPECT_EQ(valueNames(), (std::vector<std::string>{"Mixed", "Other", "\xc9t\xe9"}));
}

TEST_F(RegistryValueTest, EmptyNameIsTheDefaultValue) {
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(get(nullptr, type, data), ERROR_FILE_NOT_FOUND);
    // Set through a null name, then read through an empty one, and later the reverse: both name
    // the same default value.
    ASSERT_EQ(set(nullptr, REG_SZ, bytes(" ", 2)), ERROR_SUCCESS);
    ASSERT_EQ(get("", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, bytes(" ", 2));
    ASSERT_EQ(set("", REG_SZ, bytes("x", 2)), ERROR_SUCCESS);
    ASSERT_EQ(get(nullptr, type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, bytes("x", 2));
    // Enumeration lists the default value under an empty name.
    EXPECT_EQ(valueNames(), std::vector<std::string>{""});
    EXPECT_EQ(RegDeleteValueA(key.get(), nullptr), ERROR_SUCCESS);
    EXPECT_EQ(get("", type, data), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValueTest, DefaultValueOfSubkeysAsStrings) {
    // Creates both levels of the path and stores "text" as the deepest key's default value. The
    // stored size is the string's 5 bytes with terminator, not the 999 passed.
    ASSERT_EQ(RegSetValueA(key.get(), "Sub\\Deeper", REG_SZ, "text", 999), ERROR_SUCCESS);
    ScopedKey deeper;
    // Subkey names ignore case as well.
    ASSERT_EQ(RegOpenKeyExA(key.get(), "sub\\deeper", 0, KEY_READ, deeper.out()), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(deeper.get(), "", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 5u);

    char text[16];
    // RegQueryValueA takes and returns a LONG byte count that includes the terminator.
    LONG length = sizeof text;
    ASSERT_EQ(RegQueryValueA(key.get(), "Sub\\Deeper", text, &length), ERROR_SUCCESS);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(length, 5);
    // 3 bytes is too small for 5, and the size needed is still reported.
    length = 3;
    EXPECT_EQ(RegQueryValueA(key.get(), "Sub\\Deeper", text, &length), ERROR_MORE_DATA);
    EXPECT_EQ(length, 5);
    // A key without a default value reads as the empty string.
    length = sizeof text;
    ASSERT_EQ(RegQueryValueA(key.get(), "Sub", text, &length), ERROR_SUCCESS);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 1);
    EXPECT_EQ(RegQueryValueA(key.get(), "Missing", text, &length), ERROR_FILE_NOT_FOUND);
    // This call accepts only REG_SZ.
    EXPECT_EQ(RegSetValueA(key.get(), "Sub", REG_DWORD, "x", 2), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryValueTest, DeletedValuesAreGone) {
    ASSERT_EQ(set("a", REG_SZ, bytes("1", 2)), ERROR_SUCCESS);
    ASSERT_EQ(set("b", REG_SZ, bytes("2", 2)), ERROR_SUCCESS);
    // "A" deletes "a" because names ignore case, so the second deletion finds nothing.
    EXPECT_EQ(RegDeleteValueA(key.get(), "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key.get(), "a"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(valueNames(), std::vector<std::string>{"b"});
    // A value deleted and set again goes to the end.
    ASSERT_EQ(set("a", REG_SZ, bytes("3", 2)), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(RegistryValueTest, EnumerationReportsShortBuffers) {
    ASSERT_EQ(set("name", REG_BINARY, bytes("\x01\x02\x03\x04\x05", 5)), ERROR_SUCCESS);
    struct Case {
        DWORD nameLength;
        DWORD dataSize;
        LONG expected;
        DWORD reportedDataSize;
    };
    // When the name buffer is too short, the data size is left as passed (16); only a short data
    // buffer reports the 5 bytes needed.
    const Case cases[] = {
        {4, 16, ERROR_MORE_DATA, 16}, // "name" needs five with its terminator
        {5, 4, ERROR_MORE_DATA, 5},
        {5, 5, ERROR_SUCCESS, 5},
        {64, 64, ERROR_SUCCESS, 5},
    };
    for (const auto& c : cases) {
        char name[64] = {};
        BYTE data[64] = {};
        DWORD nameLength = c.nameLength;
        DWORD dataSize = c.dataSize;
        DWORD type = 0;
        EXPECT_EQ(RegEnumValueA(key.get(), 0, name, &nameLength, nullptr, &type, data, &dataSize),
                  c.expected)
            << c.nameLength << "/" << c.dataSize;
        EXPECT_EQ(dataSize, c.reportedDataSize) << c.nameLength << "/" << c.dataSize;
        // On success the name length excludes the terminator, and data[4] checks that the last of
        // the five bytes arrived.
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_STREQ(name, "name");
            EXPECT_EQ(nameLength, 4u);
            EXPECT_EQ(type, REG_BINARY);
            EXPECT_EQ(data[4], 5);
        }
    }
    char name[8];
    DWORD nameLength = sizeof name;
    // Only one value exists, so index 1 is past the end.
    EXPECT_EQ(RegEnumValueA(key.get(), 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryValueTest, KeyInformationCountsAndMeasures) {
    ASSERT_EQ(set("short", REG_SZ, bytes("x", 2)), ERROR_SUCCESS);
    ASSERT_EQ(set("a longer name", REG_BINARY, std::string(300, 'z')), ERROR_SUCCESS);
    // Two direct subkeys; the grandchild below "one" must not be counted.
    for (const char* sub : {"one", "three"}) {
        ScopedKey child;
        ASSERT_EQ(RegCreateKeyA(key.get(), sub, child.out()), ERROR_SUCCESS);
    }
    ScopedKey grandChild;
    ASSERT_EQ(RegCreateKeyA(key.get(), "one\\not counted here", grandChild.out()), ERROR_SUCCESS);

    // Seeded with 99 so that any output left unwritten fails the checks.
    DWORD subKeys = 99, maxSubKey = 99, values = 99, maxValueName = 99, maxValue = 99;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                               &values, &maxValueName, &maxValue, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    // 5 is the length of "three", 13 that of "a longer name", and 300 the largest data size.
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 13u);
    EXPECT_EQ(maxValue, 300u);
    // A non-zero high part shows that a write time was recorded.
    EXPECT_NE(written.dwHighDateTime, 0u);

    ScopedKey empty;
    // "three" already exists, so this only opens it; it has no subkeys or values.
    ASSERT_EQ(RegCreateKeyA(key.get(), "three", empty.out()), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKeyA(empty.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey,
                               nullptr, &values, &maxValueName, &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    // The unsigned counts sum to zero only if each of them is zero.
    EXPECT_EQ(subKeys + maxSubKey + values + maxValueName + maxValue, 0u);
}

} // namespace
