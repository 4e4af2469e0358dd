// Waiting for one or all of several kernel objects, with a time-out and an optional extra
// wake source. A message-pumping wait is built on it like this:
//
//     Waiter waiter;
//     queue.attach(waiter);           // the queue calls waiter.wake() when input arrives
//     DWORD r = WaitSet::wait(objects, waitAll, ms, waiter, [&] { return queue.hasInput(); });
//     queue.detach(waiter);           // r == objects.size() means "input is waiting"
#pragma once

#include "platform/kernel/KernelObject.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sarnet {

class WaitSet {
public:
    static constexpr DWORD kFirstObject = 0; // WAIT_OBJECT_0
    static constexpr DWORD kTimeout = 258;   // WAIT_TIMEOUT

    // Returns kFirstObject + i for the object taken (the lowest signalled index; with waitAll
    // kFirstObject once every object is taken together), kFirstObject + objects.size() when
    // `extraReady` says so, or kTimeout. `extraReady` is called without stateMutex() held,
    // after the objects were tested. Every object must be waitable().
    static DWORD wait(std::span<const std::shared_ptr<KernelObject>> objects, bool waitAll,
                      DWORD milliseconds, Waiter& waiter,
                      const std::function<bool()>& extraReady = {});

    // The objects behind `count` handles, for wait(); nullopt with ERROR_INVALID_HANDLE when a
    // handle names nothing one can wait for.
    static std::optional<std::vector<std::shared_ptr<KernelObject>>>
    objectsOf(const HANDLE* handles, DWORD count);

private:
    static std::optional<DWORD> tryTake(std::span<const std::shared_ptr<KernelObject>> objects,
                                        bool waitAll);
};

} // namespace sarnet
