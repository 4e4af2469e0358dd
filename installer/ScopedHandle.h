// Closes a kernel handle (a file, a search, a process) when its owner is done with it.
#pragma once

#include "platform/base/Types.h"

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedHandle();
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    // CreateFileA fails with INVALID_HANDLE_VALUE, other calls with null.
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};
