// The calling thread's apartment. A thread enters one with CoInitialize(Ex) and leaves it with
// the matching number of CoUninitialize calls. A single-threaded apartment is the apartment of
// platform/user (sarnet::Apartment): entering it gives the thread its message queue, and calls
// from other threads reach its objects through that queue. Objects of the multithreaded
// apartment are handed to other threads as they are. Threads that never entered one still belong to
// the process's multithreaded apartment while any thread has entered it.
#pragma once

#include "platform/com/ComTypes.h"

namespace sarnet::com {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded };

class Apartment {
public:
    // CoInitializeEx: S_OK, S_FALSE when already entered in the same kind, RPC_E_CHANGED_MODE.
    static HRESULT enter(DWORD coInit);
    // CoUninitialize: one step back; the thread leaves with its last call.
    static void leave();

    // The kind the thread entered explicitly.
    static ApartmentKind current();
    // What COM calls on this thread run in: the thread's own apartment, else the
    // multithreaded one when it exists, else None.
    static ApartmentKind effective();
    static bool initialized() { return effective() != ApartmentKind::None; }
};

} // namespace sarnet::com
