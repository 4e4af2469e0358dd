// Critical sections, events, mutexes, waits and interlocked operations.
#pragma once

#include "platform/base/Types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// A recursive lock for the threads of one process. Our own layout: the lock lives on the heap
// from Initialize to Delete; the other fields tell who holds it.
struct CRITICAL_SECTION {
    void* Lock;
    DWORD OwningThread;
    LONG RecursionCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

SARNET_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
SARNET_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
SARNET_API void EnterCriticalSection(LPCRITICAL_SECTION section);
SARNET_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
SARNET_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
SARNET_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

SARNET_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                               BOOL initialState, LPCSTR name);
SARNET_API BOOL SetEvent(HANDLE event);
SARNET_API BOOL ResetEvent(HANDLE event);

SARNET_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
SARNET_API BOOL ReleaseMutex(HANDLE mutex);

// Waits for threads, processes, events and mutexes. WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set (a handle that is not waitable, a bad count).
SARNET_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
SARNET_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                        DWORD milliseconds);

SARNET_API LONG InterlockedIncrement(LONG volatile* value);
SARNET_API LONG InterlockedDecrement(LONG volatile* value);
SARNET_API LONG InterlockedExchange(LONG volatile* target, LONG value);
SARNET_API LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange,
                                           LONG comparand);
SARNET_API LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value);
