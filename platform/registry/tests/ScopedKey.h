// A key handle that tests close on every path.
#pragma once

#include "platform/registry/Registry.h"

class ScopedKey {
public:
    ScopedKey() = default;
    ~ScopedKey() { reset(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    HKEY get() const { return m_key; }
    // Closes any handle already held first, so passing out() to an opening call does not leak the
    // previous key.
    PHKEY out() {
        reset();
        return &m_key;
    }
    // Gives the handle away unclosed, so the destructor then has nothing to close.
    HKEY release() {
        HKEY key = m_key;
        m_key = nullptr;
        return key;
    }
    void reset() {
        if (m_key != nullptr) {
            RegCloseKey(m_key);
            m_key = nullptr;
        }
    }

private:
    HKEY m_key = nullptr;
};
