// Base of every object a kernel HANDLE names: files, threads, processes, events, find handles.
#pragma once

#include "platform/base/Types.h"

namespace sarnet {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Waitable objects override these; the rest are never signalled.
    virtual bool waitable() const { return false; }
    // Blocks until signalled or until `milliseconds` (INFINITE for no limit) pass; true when
    // signalled.
    virtual bool wait(DWORD milliseconds) { return false; }
};

} // namespace sarnet
