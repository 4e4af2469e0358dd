/*
 * Waits for kernel objects named by handles. objectsOf() turns the handles into objects; wait()
 * then attaches one Waiter to all of them and loops. Each pass tries tryTake(), which tests and
 * acquires under stateMutex(), then the caller's extra source, and then sleeps until a wake or the
 * deadline. Before returning, wait() detaches the Waiter from every object.
 */
#include "platform/kernel/WaitSet.h"

#include "platform/base/Errors.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Waiter.h"

namespace sarnet {

std::optional<std::vector<std::shared_ptr<KernelObject>>> WaitSet::objectsOf(const HANDLE* handles,
                                                                             DWORD count) {
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = HandleTable::lookup(handles[i]);
        // One bad or non-waitable handle fails the whole set; no partial list is returned.
        if (!object || !object->waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return std::nullopt;
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

std::optional<DWORD> WaitSet::tryTake(std::span<const std::shared_ptr<KernelObject>> objects,
                                      bool waitAll) {
    // The test and the acquire happen under one lock, so no other waiter can take a signalled
    // object between them, and waitAll takes all objects or none.
    std::lock_guard lock(KernelObject::stateMutex());
    if (waitAll) {
        for (const auto& object : objects) {
            if (!object->isSignalled()) {
                return std::nullopt;
            }
        }
        for (const auto& object : objects) {
            object->acquire();
        }
        return kFirstObject;
    }
    // The lowest signalled index wins: with objects 1 and 3 signalled, 1 is taken and kFirstObject
    // + 1 returned.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->isSignalled()) {
            objects[i]->acquire();
            return kFirstObject + static_cast<DWORD>(i);
        }
    }
    return std::nullopt;
}

DWORD WaitSet::wait(std::span<const std::shared_ptr<KernelObject>> objects, bool waitAll,
                    DWORD milliseconds, Waiter& waiter, const std::function<bool()>& extraReady) {
    // An empty deadline means no limit, which is how INFINITE is passed on.
    Waiter::Deadline deadline;
    if (milliseconds != INFINITE) {
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    }
    for (const auto& object : objects) {
        // Attaching before the first test means a signal arriving between a test and the sleep
        // still sets the Waiter, so that sleep returns at once.
        object->attach(waiter);
    }
    DWORD result = kTimeout;
    for (;;) {
        if (auto taken = tryTake(objects, waitAll)) {
            result = *taken;
            break;
        }
        // Signalled objects take precedence over the extra source, which, with two objects,
        // returns kFirstObject + 2.
        if (extraReady && extraReady()) {
            result = kFirstObject + static_cast<DWORD>(objects.size());
            break;
        }
        // A wake only means something changed; the loop tests again because another waiter may
        // already have taken the object.
        if (!waiter.sleep(deadline)) {
            // The last look: a signal may have come with the deadline.
            if (auto taken = tryTake(objects, waitAll)) {
                result = *taken;
            } else if (extraReady && extraReady()) {
                result = kFirstObject + static_cast<DWORD>(objects.size());
            }
            break;
        }
    }
    for (const auto& object : objects) {
        // Detached so the objects stop waking a Waiter the caller may destroy.
        object->detach(waiter);
    }
    return result;
}

} // namespace sarnet
