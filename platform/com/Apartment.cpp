/*
 * Each thread's apartment kind and entry count live in thread-local state. A process-wide counter
 * tracks how many threads are in the multithreaded apartment, so threads that never entered any
 * apartment still run in it while that count is above zero. CoInitialize, CoInitializeEx and
 * OleInitialize all go through Apartment::enter, and CoUninitialize and OleUninitialize go through
 * leave.
 */
#include "platform/com/Apartment.h"

#include "platform/com/ComApi.h"
#include "platform/user/Apartment.h"

#include <atomic>

namespace sarnet::com {

namespace {

struct ThreadState {
    ApartmentKind kind = ApartmentKind::None;
    ULONG count = 0;
};

thread_local ThreadState t_state;
// Threads inside the multithreaded apartment; it exists while this is above zero.
std::atomic<int> g_multithreadedThreads{0};

} // namespace

HRESULT Apartment::enter(DWORD coInit) {
    // Any flags without the COINIT_APARTMENTTHREADED bit, 0 included, select the multithreaded
    // apartment.
    ApartmentKind wanted = (coInit & COINIT_APARTMENTTHREADED) ? ApartmentKind::SingleThreaded
                                                               : ApartmentKind::MultiThreaded;
    // A repeat call of the same kind adds one to the count and returns S_FALSE. A call of the
    // other kind fails without counting, so a CoUninitialize matched to that failed call would
    // undo one of the earlier entries.
    if (t_state.count > 0) {
        if (t_state.kind != wanted)
            return RPC_E_CHANGED_MODE;
        ++t_state.count;
        return S_FALSE;
    }
    t_state.kind = wanted;
    t_state.count = 1;
    if (wanted == ApartmentKind::MultiThreaded)
        ++g_multithreadedThreads;
    else
        sarnet::Apartment::enter(); // a single-threaded apartment is a thread with its queue
    return S_OK;
}

void Apartment::leave() {
    // Extra leave calls after the last one do nothing, so the count never wraps below zero.
    if (t_state.count == 0)
        return;
    if (--t_state.count > 0)
        return;
    if (t_state.kind == ApartmentKind::MultiThreaded)
        --g_multithreadedThreads;
    t_state.kind = ApartmentKind::None;
}

ApartmentKind Apartment::current() {
    return t_state.kind;
}

ApartmentKind Apartment::effective() {
    if (t_state.kind != ApartmentKind::None)
        return t_state.kind;
    // Suppose thread A entered the multithreaded apartment and thread B never initialized. B then
    // reports MultiThreaded until A's last leave brings the counter back to zero.
    return g_multithreadedThreads.load() > 0 ? ApartmentKind::MultiThreaded : ApartmentKind::None;
}

} // namespace sarnet::com

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved)
        return E_INVALIDARG;
    return sarnet::com::Apartment::enter(dwCoInit);
}

HRESULT CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    sarnet::com::Apartment::leave();
}

HRESULT OleInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void OleUninitialize() {
    CoUninitialize();
}
