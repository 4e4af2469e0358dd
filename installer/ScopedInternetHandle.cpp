/*
 * Closes the held Internet handle when reset replaces it or on destruction; null is skipped.
 */
#include "installer/ScopedInternetHandle.h"

ScopedInternetHandle::~ScopedInternetHandle() {
    reset();
}

void ScopedInternetHandle::reset(HINTERNET handle) {
    if (m_handle != nullptr) {
        InternetCloseHandle(m_handle);
    }
    m_handle = handle;
}
