/*
 * Provides the C runtime and Win32 thread calls over sarnet::Thread. Both start calls wrap the
 * caller's function and argument in a routine, start it through startThread(), and store the
 * Thread in the HandleTable, whose handle they return. The other calls look the handle up again as
 * a Thread; GetExitCodeThread and GetThreadId also accept a child process handle.
 */
#include "platform/kernel/Threading.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Thread.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

HANDLE startThread(sarnet::Thread::Routine routine, SIZE_T stackSize, DWORD flags,
                   DWORD* threadId) {
    DWORD error = ERROR_SUCCESS;
    // Only the CREATE_SUSPENDED bit of the flags is read.
    auto thread = sarnet::Thread::start(std::move(routine), stackSize,
                                        (flags & CREATE_SUSPENDED) != 0, error);
    if (!thread) {
        SetLastError(error);
        return nullptr;
    }
    if (threadId != nullptr) {
        *threadId = thread->id();
    }
    // The table holds one reference and the running thread another, so closing the handle does not
    // end the thread.
    return sarnet::HandleTable::insert(std::move(thread));
}

} // namespace

uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*startAddress)(void*),
                         void* argument, unsigned initFlags, unsigned* threadId) {
    if (startAddress == nullptr) {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD id = 0;
    HANDLE handle = startThread([startAddress, argument] { return startAddress(argument); },
                                stackSize, initFlags, &id);
    if (handle == nullptr) {
        // Every start failure sets errno to EAGAIN; the last error keeps the code startThread()
        // set.
        errno = EAGAIN;
        return 0;
    }
    if (threadId != nullptr) {
        *threadId = id;
    }
    return reinterpret_cast<uintptr_t>(handle);
}

void _endthreadex(unsigned exitCode) {
    sarnet::Thread::exitCurrent(exitCode);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId) {
    if (startAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return startThread([startAddress, parameter] { return startAddress(parameter); }, stackSize,
                       creationFlags, threadId);
}

void ExitThread(DWORD exitCode) {
    sarnet::Thread::exitCurrent(exitCode);
}

DWORD ResumeThread(HANDLE handle) {
    auto thread = sarnet::HandleTable::get<sarnet::Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        // 0xFFFFFFFF is the failure value, which no real suspend count reaches here.
        return static_cast<DWORD>(-1);
    }
    return thread->resume();
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    std::optional<DWORD> code;
    // Thread handles are tried first, then child process handles.
    if (auto thread = sarnet::HandleTable::get<sarnet::Thread>(handle)) {
        code = thread->exitCode();
    } else if (auto process = sarnet::HandleTable::get<sarnet::ChildProcess>(handle)) {
        code = process->exitCode(); // a child's main thread ends with the child
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle is checked before the output pointer, so a bad handle reports
    // ERROR_INVALID_HANDLE even when exitCode is null.
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = code.value_or(STILL_ACTIVE);
    return TRUE;
}

DWORD GetThreadId(HANDLE handle) {
    if (auto thread = sarnet::HandleTable::get<sarnet::Thread>(handle)) {
        return thread->id();
    }
    if (auto process = sarnet::HandleTable::get<sarnet::ChildProcess>(handle)) {
        return process->id();
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

void Sleep(DWORD milliseconds) {
    // 0 gives up the rest of the time slice instead of sleeping.
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else if (milliseconds == INFINITE) {
        // INFINITE never returns; it sleeps in 24-hour steps instead of handing sleep_for one huge
        // duration.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(24));
        }
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
