/*
 * Checks the registry across processes started with fork. Concurrent writers in separate children
 * must lose no value. A writer killed with SIGKILL mid-stream must leave a database that passes
 * SQLite's integrity check, with every committed round whole. A child forked inside the parent's
 * open transaction must not see its pending write. Children report through their exit status,
 * which forkChild takes from the body's return value and the parent reads back with waitpid.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTransaction.h"
#include "platform/registry/tests/ScopedKey.h"
#include "tests/support/TempPrefix.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// 4 writers of 1000 values each: the shared key must end with 4000 values.
constexpr int kWriters = 4;
constexpr int kValuesPerWriter = 1000;

// Names are unique per writer and index, e.g. writer 2, index 5 gives w2-5, so no two children
// write the same value.
std::string valueName(int writer, int index) {
    return "w" + std::to_string(writer) + "-" + std::to_string(index);
}

// Runs in a child process: exit status 0 when every write succeeded.
int writeValues(int writer) {
    ScopedKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Load", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        key.out(), nullptr) != ERROR_SUCCESS) {
        // Distinct non-zero codes tell the parent which step failed: 2 for opening the key, 3 for
        // a write.
        return 2;
    }
    for (int i = 0; i < kValuesPerWriter; ++i) {
        // The data is derived from the name, e.g. w2-5 holds 2005, so the parent can check that
        // each value came from its own write.
        const DWORD data = static_cast<DWORD>(writer * kValuesPerWriter + i);
        if (RegSetValueExA(key.get(), valueName(writer, i).c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&data), sizeof data) != ERROR_SUCCESS) {
            return 3;
        }
    }
    return 0;
}

pid_t forkChild(int (*body)(int), int argument) {
    const pid_t pid = ::fork();
    // In the child, _exit ends the process with the body's result and skips the atexit handlers
    // and static destructors inherited from the parent.
    if (pid == 0) {
        ::_exit(body(argument));
    }
    // -1 when fork fails, which callers catch with ASSERT_GT.
    return pid;
}

TEST(RegistryProcessTest, ConcurrentWritersLoseNothing) {
    sarnet::test::TempPrefix prefix;
    // The parent is in the middle of its own work: the children must not share its connection.
    ScopedKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Load", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = forkChild(writeValues, writer);
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    // Each child must exit normally with 0; a signal or a non-zero code fails the test, but the
    // remaining children are still reaped.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kWriters * kValuesPerWriter));
    // wrong counts values that are missing or hold data other than their own.
    int wrong = 0;
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            DWORD data = 0;
            DWORD size = sizeof data;
            const LONG status = RegQueryValueExA(key.get(), valueName(writer, i).c_str(), nullptr,
                                                 nullptr, reinterpret_cast<BYTE*>(&data), &size);
            if (status != ERROR_SUCCESS ||
                data != static_cast<DWORD>(writer * kValuesPerWriter + i)) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Byte i is (n*31 + i) mod 251, e.g. n=2 gives 62, 63, 64, and so on, so rounds differ from each
// other and a partly written or mixed-up value does not match.
std::string pattern(int n, std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((n * 31 + static_cast<int>(i)) % 251);
    }
    return data;
}

LONG setBytes(HKEY key, const char* name, const std::string& data) {
    return RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// Writes until killed: each round makes a key with two large values and raises the counter,
// all in one transaction, and adds a large value on its own.
int writeForever(int) {
    ScopedKey root;
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Crash", root.out()) != ERROR_SUCCESS) {
        return 2;
    }
    // Round n creates key kn with values a and b and sets count to n+1 in one commit, so after any
    // commit count equals the number of round keys.
    for (int n = 0;; ++n) {
        {
            sarnet::RegistryTransaction transaction;
            ScopedKey round;
            const std::string name = "k" + std::to_string(n);
            const std::string data = pattern(n, 4096);
            const DWORD count = static_cast<DWORD>(n + 1);
            if (RegCreateKeyA(root.get(), name.c_str(), round.out()) != ERROR_SUCCESS ||
                setBytes(round.get(), "a", data) != ERROR_SUCCESS ||
                setBytes(round.get(), "b", data) != ERROR_SUCCESS ||
                RegSetValueExA(root.get(), "count", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&count),
                               sizeof count) != ERROR_SUCCESS ||
                transaction.commit() != ERROR_SUCCESS) {
                return 3;
            }
        }
        // The 65536-byte blob is written outside the transaction, so a kill may leave the latest
        // one absent; the test only checks that the blobs present are complete.
        const std::string blob = "blob" + std::to_string(n);
        if (setBytes(root.get(), blob.c_str(), pattern(n, 65536)) != ERROR_SUCCESS) {
            return 4;
        }
    }
}

// 0 when the key or the counter is not there yet, which keeps the waiting loop going until the
// first commit.
DWORD readCount() {
    ScopedKey root;
    DWORD count = 0;
    DWORD size = sizeof count;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Crash", 0, KEY_READ, root.out()) !=
            ERROR_SUCCESS ||
        RegQueryValueExA(root.get(), "count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count),
                         &size) != ERROR_SUCCESS) {
        return 0;
    }
    return count;
}

std::string readBytes(HKEY key, const char* name) {
    // 70000 bytes exceed the largest value written (65536), so any stored value fits; on failure
    // the placeholder can't equal a pattern of 4096 or 65536 bytes.
    std::string data(70000, '\0');
    DWORD size = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS) {
        return "(missing)";
    }
    // size now holds the number of bytes actually stored.
    data.resize(size);
    return data;
}

TEST(RegistryProcessTest, KilledWriterLeavesAConsistentRegistry) {
    sarnet::test::TempPrefix prefix;
    const pid_t pid = forkChild(writeForever, 0);
    ASSERT_GT(pid, 0);
    // Waits for 40 committed rounds, polling every 5 ms, and gives up after 60 seconds; ASSERT_GE
    // below then catches a writer that was too slow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readCount() < 40 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A normal exit would mean a write failed (codes 2 to 4) before the kill arrived.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself with " << status;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((prefix.path() / "registry.db").c_str(), &db, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    // count may exceed 40, since the writer went on until the kill landed.
    const DWORD count = readCount();
    ASSERT_GE(count, 40u);
    ScopedKey root;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Crash", 0, KEY_READ, root.out()),
              ERROR_SUCCESS);
    DWORD subKeys = 0;
    ASSERT_EQ(RegQueryInfoKeyA(root.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Every round the counter names is there whole, and no round beyond it.
    EXPECT_EQ(subKeys, count);
    // Every key from k0 to k(count-1) must open and hold both values whole.
    for (DWORD n = 0; n < count; ++n) {
        ScopedKey round;
        const std::string name = "k" + std::to_string(n);
        ASSERT_EQ(RegOpenKeyExA(root.get(), name.c_str(), 0, KEY_READ, round.out()), ERROR_SUCCESS)
            << name;
        const std::string expected = pattern(static_cast<int>(n), 4096);
        EXPECT_EQ(readBytes(round.get(), "a"), expected) << name;
        EXPECT_EQ(readBytes(round.get(), "b"), expected) << name;
    }
    // Stops at the first failure, normally ERROR_NO_MORE_ITEMS; count and the blobN values share
    // this key, so only names starting with blob are compared.
    for (DWORD index = 0;; ++index) {
        char name[64];
        DWORD length = sizeof name;
        if (RegEnumValueA(root.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (std::string(name).rfind("blob", 0) == 0) {
            // name + 4 skips the blob prefix, so blob12 is compared with pattern(12, 65536).
            EXPECT_EQ(readBytes(root.get(), name), pattern(std::stoi(name + 4), 65536)) << name;
        }
    }
    // The registry takes writes again.
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(root.get(), "after", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                             sizeof one),
              ERROR_ACCESS_DENIED); // opened for reading
    ScopedKey writable;
    // A handle with KEY_SET_VALUE shows that writes work again after the crash.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Crash", 0, KEY_SET_VALUE, writable.out()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(writable.get(), "after", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
}

} // namespace

namespace {

// Runs in a child forked inside the parent's transaction: 0 when the parent's pending value is
// invisible, as for any other process.
int readPending(int) {
    ScopedKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Forked", 0, KEY_READ, key.out()) !=
        ERROR_SUCCESS) {
        return 2;
    }
    const LONG status = RegQueryValueExA(key.get(), "pending", nullptr, nullptr, nullptr, nullptr);
    // Exit 0 when the value is absent, 1 when the child saw it, 3 for any other error, and 2 when
    // the key could not be opened.
    return status == ERROR_FILE_NOT_FOUND ? 0 : status == ERROR_SUCCESS ? 1 : 3;
}

TEST(RegistryProcessTest, ChildForkedInATransactionDoesNotShareIt) {
    sarnet::test::TempPrefix prefix;
    ScopedKey key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Forked", key.out()), ERROR_SUCCESS);
    // The transaction starts after the key exists, so only the value is pending when the child
    // forks.
    sarnet::RegistryTransaction transaction;
    ASSERT_EQ(RegSetValueExA(key.get(), "pending", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    const pid_t pid = forkChild(readPending, 0);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Once committed, the value is visible to the parent as well.
    EXPECT_EQ(transaction.commit(), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key.get(), "pending", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
}

} // namespace
