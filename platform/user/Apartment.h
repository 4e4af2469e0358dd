// An apartment is a thread with a message queue. Objects that live in an apartment are called
// on its thread only: a call from another thread is handed to the apartment's queue, run there
// while the apartment thread retrieves messages or waits in a pumping wait, and the caller
// waits for it, running calls made to its own thread meanwhile (so that callbacks into the
// caller's apartment do not deadlock). CoInitializeEx(COINIT_APARTMENTTHREADED) enters it
// (platform/com/Apartment.h keeps the COM side: the kind and the CoInitialize count).
#pragma once

#include "platform/base/Errors.h"

#include <functional>

namespace sarnet {

class Apartment {
public:
    // The object's apartment thread has ended.
    static constexpr HRESULT kDisconnected = static_cast<HRESULT>(0x80010108);

    // Makes the calling thread an apartment: it gets its message queue now.
    static void enter();
    // Runs `fn` on the apartment thread and returns its result; RPC_E_DISCONNECTED when the
    // thread has no queue or ends before running it.
    static HRESULT callOn(DWORD apartmentThreadId, std::function<HRESULT()> fn);
};

} // namespace sarnet
