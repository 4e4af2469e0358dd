/*
 * Closes the held handle on destruction unless it is null or INVALID_HANDLE_VALUE.
 */
#include "installer/ScopedHandle.h"

#include "platform/kernel/HandleTable.h"

ScopedHandle::~ScopedHandle() {
    if (valid()) {
        CloseHandle(m_handle);
    }
}
