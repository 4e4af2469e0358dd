/*
 * Tests sarnet::RegistryTransaction against plain registry calls made while it is alive. Changes
 * made on the test's thread are kept by commit(). They are undone when the object is destroyed
 * without a commit, or when rollback() is called. The helpers open keys under HKEY_CURRENT_USER
 * themselves, so each helper call joins whatever transaction is current. Nested transactions, a
 * commit after the end and a reader on another thread are checked as well.
 */
#include "platform/registry/RegistryTransaction.h"
#include "platform/registry/Registry.h"
#include "platform/registry/tests/ScopedKey.h"
#include "tests/support/TempPrefix.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class RegistryTransactionTest : public ::testing::Test {
protected:
    // Creates the key path if needed and writes value as a four-byte REG_DWORD. Returns the first
    // failing status, so a failure to create the key is not hidden behind the write.
    static LONG setDword(const char* path, const char* name, DWORD value) {
        ScopedKey key;
        if (LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE,
                                          nullptr, key.out(), nullptr);
            status != ERROR_SUCCESS) {
            return status;
        }
        return RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value);
    }
    // True when the key opens for reading and, if a name is given, that value can also be queried.
    // A null name only checks that the key exists.
    static bool exists(const char* path, const char* name = nullptr) {
        ScopedKey key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, key.out()) != ERROR_SUCCESS) {
            return false;
        }
        return name == nullptr || RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr,
                                                   nullptr) == ERROR_SUCCESS;
    }

    sarnet::test::TempPrefix prefix;
};

TEST_F(RegistryTransactionTest, CommitKeepsEverything) {
    {
        sarnet::RegistryTransaction transaction;
        ASSERT_EQ(transaction.status(), ERROR_SUCCESS);
        ASSERT_EQ(setDword("Software\\T\\A", "v", 1), ERROR_SUCCESS);
        ASSERT_EQ(setDword("Software\\T\\B", "v", 2), ERROR_SUCCESS);
        EXPECT_TRUE(exists("Software\\T\\A", "v"));
        EXPECT_EQ(transaction.commit(), ERROR_SUCCESS);
        // commit() has ended the transaction, so the destructor at the closing brace has nothing
        // left to undo.
        EXPECT_FALSE(transaction.active());
    }
    EXPECT_TRUE(exists("Software\\T\\A", "v"));
    EXPECT_TRUE(exists("Software\\T\\B", "v"));
}

TEST_F(RegistryTransactionTest, WithoutCommitNothingStays) {
    ASSERT_EQ(setDword("Software\\T", "before", 1), ERROR_SUCCESS);
    // Declared outside the transaction's scope so the handle outlives the rollback and can still
    // be tried afterwards.
    ScopedKey made;
    {
        sarnet::RegistryTransaction transaction;
        ASSERT_EQ(setDword("Software\\T\\New", "v", 1), ERROR_SUCCESS);
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\T\\Made", made.out()), ERROR_SUCCESS);
        ScopedKey t;
        ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\T", t.out()), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueA(t.get(), "before"), ERROR_SUCCESS);
        // A failing call inside changes nothing and does not end the transaction.
        EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\T"), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(transaction.active());
    }
    // New was created inside the transaction, so the rollback removes the key itself and not only
    // its value.
    EXPECT_FALSE(exists("Software\\T\\New"));
    // The deletion of "before" was undone along with everything else.
    EXPECT_TRUE(exists("Software\\T", "before"));
    // The handle names a key that was never made.
    EXPECT_EQ(RegSetValueExA(made.get(), "x", 0, REG_NONE, nullptr, 0), ERROR_KEY_DELETED);
}

TEST_F(RegistryTransactionTest, NestedTransactionsUndoOnlyTheirOwnPart) {
    {
        sarnet::RegistryTransaction outer;
        ASSERT_EQ(setDword("Software\\N", "outer", 1), ERROR_SUCCESS);
        {
            sarnet::RegistryTransaction rolledBack;
            ASSERT_EQ(rolledBack.status(), ERROR_SUCCESS);
            // Destroyed without commit(), so only this write is undone; the outer transaction and
            // its "outer" value carry on.
            ASSERT_EQ(setDword("Software\\N", "inner rolled back", 1), ERROR_SUCCESS);
        }
        {
            sarnet::RegistryTransaction committed;
            ASSERT_EQ(setDword("Software\\N", "inner committed", 1), ERROR_SUCCESS);
            // This change survives in the end because the outer transaction also commits
            // afterwards.
            EXPECT_EQ(committed.commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(outer.commit(), ERROR_SUCCESS);
    }
    EXPECT_TRUE(exists("Software\\N", "outer"));
    EXPECT_TRUE(exists("Software\\N", "inner committed"));
    EXPECT_FALSE(exists("Software\\N", "inner rolled back"));
}

TEST_F(RegistryTransactionTest, ExplicitRollbackAndCommitTwice) {
    sarnet::RegistryTransaction transaction;
    ASSERT_EQ(setDword("Software\\R", "v", 1), ERROR_SUCCESS);
    transaction.rollback();
    // The key was created inside the transaction, so nothing of it remains after the rollback.
    EXPECT_FALSE(exists("Software\\R"));
    // A transaction that has already ended cannot be committed.
    EXPECT_EQ(transaction.commit(), ERROR_INVALID_FUNCTION);
    // After the end, calls run on their own again.
    ASSERT_EQ(setDword("Software\\R", "v", 1), ERROR_SUCCESS);
    EXPECT_TRUE(exists("Software\\R", "v"));
}

TEST_F(RegistryTransactionTest, OtherThreadsWaitForTheOutcome) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    bool seen = false;
    std::thread reader;
    {
        sarnet::RegistryTransaction transaction;
        ASSERT_EQ(setDword("Software\\W", "v", 1), ERROR_SUCCESS);
        // The reader's query must wait until the transaction ends; it records whether the
        // committed value was then visible.
        reader = std::thread([&] {
            started = true;
            seen = exists("Software\\W", "v");
            finished = true;
        });
        // Spin until the reader is running, then give it 50 ms to reach its query. finished must
        // still be false because that query is waiting.
        while (!started) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(finished.load());
        EXPECT_EQ(transaction.commit(), ERROR_SUCCESS);
    }
    // Joined after the transaction's scope, so the reader can finish; the join also makes its
    // write to seen visible here.
    reader.join();
    EXPECT_TRUE(seen);
}

} // namespace
