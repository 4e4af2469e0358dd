/*
 * Implements Win32-style critical sections, events, mutexes, waits and interlocked operations for
 * the threads of one process. A critical section wraps a heap std::recursive_mutex, created by
 * InitializeCriticalSection and freed by DeleteCriticalSection, with the owner and recursion count
 * kept beside it. Events and mutexes are shared objects placed in HandleTable. A name maps to a
 * weak reference, so a second create returns the first object while that object is still alive.
 * Waits resolve handles through WaitSet, and the interlocked calls are GCC atomic builtins with
 * sequential consistency.
 */
#include "platform/kernel/Synchronization.h"

#include "platform/kernel/Event.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Mutex.h"
#include "platform/kernel/WaitSet.h"
#include "platform/kernel/Waiter.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::recursive_mutex* lockOf(LPCRITICAL_SECTION section) {
    return static_cast<std::recursive_mutex*>(section->Lock);
}

// The owner is read by threads that do not hold the lock, so it is accessed atomically.
DWORD ownerOf(LPCRITICAL_SECTION section) {
    return __atomic_load_n(&section->OwningThread, __ATOMIC_RELAXED);
}

void setOwner(LPCRITICAL_SECTION section, DWORD owner) {
    __atomic_store_n(&section->OwningThread, owner, __ATOMIC_RELAXED);
}

// Named objects of this process: a second create with the same name opens the first object.
template <typename T>
class NamedObjects {
public:
    // An unnamed create always makes a new object and never touches the map. A named slot whose
    // object has been freed by every holder fails to lock, so it is refilled with the new object
    // and the name reports ERROR_SUCCESS again.
    template <typename Make>
    std::shared_ptr<T> findOrMake(LPCSTR name, Make make) {
        if (name == nullptr || *name == '\0') {
            SetLastError(ERROR_SUCCESS);
            return make();
        }
        std::lock_guard lock(m_mutex);
        auto& slot = m_objects[name];
        if (auto existing = slot.lock()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return existing;
        }
        auto object = make();
        slot = object;
        SetLastError(ERROR_SUCCESS);
        return object;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::weak_ptr<T>> m_objects;
};

template <typename T>
NamedObjects<T>& namedObjects() {
    // Created on first use and never destroyed.
    static auto* objects = new NamedObjects<T>;
    return *objects;
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->Lock = new std::recursive_mutex;
    section->OwningThread = 0;
    section->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

// The owner and count are written only after lock() returns, so only the holding thread writes
// them.
void EnterCriticalSection(LPCRITICAL_SECTION section) {
    lockOf(section)->lock();
    setOwner(section, GetCurrentThreadId());
    ++section->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    if (!lockOf(section)->try_lock()) {
        return FALSE;
    }
    setOwner(section, GetCurrentThreadId());
    ++section->RecursionCount;
    return TRUE;
}

// The owner is cleared before unlock, because clearing it afterwards could wipe the id that a
// thread entering in between has just written. A recursion count of 2 needs two calls before the
// lock is free.
void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (ownerOf(section) != GetCurrentThreadId() || section->RecursionCount <= 0) {
        return; // leaving a section one does not hold is ignored rather than corrupting it
    }
    if (--section->RecursionCount == 0) {
        setOwner(section, 0);
    }
    lockOf(section)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete lockOf(section);
    section->Lock = nullptr;
    section->OwningThread = 0;
    section->RecursionCount = 0;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    auto event = namedObjects<sarnet::Event>().findOrMake(name, [&] {
        return std::make_shared<sarnet::Event>(manualReset != FALSE, initialState != FALSE);
    });
    return sarnet::HandleTable::insert(std::move(event));
}

BOOL SetEvent(HANDLE handle) {
    auto event = sarnet::HandleTable::get<sarnet::Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = sarnet::HandleTable::get<sarnet::Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    bool created = false;
    auto mutex = namedObjects<sarnet::Mutex>().findOrMake(name, [&] {
        created = true;
        return std::make_shared<sarnet::Mutex>(initialOwner != FALSE);
    });
    // created tells whether the lambda ran. The last error from findOrMake is saved and restored
    // so the caller sees ERROR_ALREADY_EXISTS or ERROR_SUCCESS, whatever the calls in between set.
    const DWORD error = GetLastError();
    if (!created && initialOwner) {
        mutex->wait(0); // an existing mutex is taken only when it is free
    }
    HANDLE handle = sarnet::HandleTable::insert(std::move(mutex));
    SetLastError(error);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
    auto mutex = sarnet::HandleTable::get<sarnet::Mutex>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!mutex->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // A single handle is a one-element wait, so waitAll has no effect.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // When a handle cannot be resolved, the wait fails here without setting an error of its own.
    const auto objects = sarnet::WaitSet::objectsOf(handles, count);
    if (!objects) {
        return WAIT_FAILED;
    }
    sarnet::Waiter waiter;
    return sarnet::WaitSet::wait(*objects, waitAll != FALSE, milliseconds, waiter);
}

// Increment and decrement return the new value, while exchange and exchange-add return the old
// one.
LONG InterlockedIncrement(LONG volatile* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
    // On a mismatch the builtin stores the current value into comparand, and on a match comparand
    // already equals it, so the old value comes back either way. With 5 stored: comparand 5 and
    // exchange 9 store 9 and return 5, while comparand 3 leaves 5 and returns 5.
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) {
    return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
