// A thread started by the platform (_beginthreadex, CreateThread). Its handle is signalled
// when the thread ends; its exit code is what the start routine returned or what the thread
// passed to _endthreadex/ExitThread.
#pragma once

#include "platform/kernel/KernelObject.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>

namespace sarnet {

class Thread : public KernelObject {
public:
    using Routine = std::function<DWORD()>;

    // Starts `routine` on a new thread; a suspended thread waits for resume() before running
    // it. Returns nullptr with a platform error code in `error` when no thread can be made.
    static std::shared_ptr<Thread> start(Routine routine, SIZE_T stackSize, bool suspended,
                                         DWORD& error);

    // Ends the calling thread with `code`, unwinding its stack.
    [[noreturn]] static void exitCurrent(DWORD code);

    DWORD id() const { return m_id; }
    // Lowers the suspend count; returns the count before the call.
    DWORD resume();
    // The exit code, or nothing while the thread runs.
    std::optional<DWORD> exitCode() const;

    bool waitable() const override { return true; }
    bool isSignalled() const override { return m_finished; }

private:
    explicit Thread(Routine routine, bool suspended);
    static void* entry(void* self);
    void run();
    void finish(DWORD code);

    Routine m_routine;
    std::mutex m_startMutex;
    std::condition_variable m_startCondition;
    DWORD m_id = 0;           // set by the new thread before start() returns
    DWORD m_suspendCount = 0; // guarded by m_startMutex
    bool m_finished = false;  // guarded by stateMutex()
    DWORD m_exitCode = 0;     // guarded by stateMutex()
};

} // namespace sarnet
