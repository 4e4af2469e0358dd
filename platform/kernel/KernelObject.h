// Base of every object a kernel HANDLE names: files, threads, processes, events, find handles.
//
// Waitable objects (threads, processes, events, mutexes) keep their signal state under one
// process-wide lock, stateMutex(), so that a wait for several objects can test and take them
// all at once. A wait works like this (see WaitSet):
//   1. attach a Waiter to each object;
//   2. under stateMutex(), test isSignalled() of the objects; when the wait is satisfied,
//      call acquire() on the object(s) it takes (an auto-reset event resets, a mutex becomes
//      owned) and stop;
//   3. otherwise sleep on the Waiter until an object calls signal() (or the time-out);
//      go to 2.
// Other wake sources, such as a message queue, simply call Waiter::wake() on the waiters
// attached to them.
#pragma once

#include "platform/base/Types.h"

#include <mutex>
#include <vector>

namespace sarnet {

class Waiter;

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    // Objects that can be waited for override this; the rest are never signalled.
    virtual bool waitable() const { return false; }

    // Blocks until signalled (and taken) or until `milliseconds` (INFINITE for no limit)
    // pass; true when signalled.
    bool wait(DWORD milliseconds);

    // The lock that guards the signal state of every waitable object.
    static std::mutex& stateMutex();

    // Called with stateMutex() held.
    virtual bool isSignalled() const { return false; }
    // Called with stateMutex() held on a signalled object that a wait takes.
    virtual void acquire() {}

    // Registers a waiter that signal() wakes; takes stateMutex().
    void attach(Waiter& waiter);
    void detach(Waiter& waiter);

protected:
    // Wakes the attached waiters; called with stateMutex() held after the state changed.
    void signal();

private:
    std::vector<Waiter*> m_waiters; // guarded by stateMutex()
};

} // namespace sarnet
