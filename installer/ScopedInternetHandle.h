// Closes an Internet handle (a session or an opened URL) when its owner is done with it.
#pragma once

#include "platform/inet/WinInet.h"

class ScopedInternetHandle {
public:
    explicit ScopedInternetHandle(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~ScopedInternetHandle();
    ScopedInternetHandle(const ScopedInternetHandle&) = delete;
    ScopedInternetHandle& operator=(const ScopedInternetHandle&) = delete;

    // Closes the handle held so far and takes `handle`.
    void reset(HINTERNET handle = nullptr);
    HINTERNET get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};
