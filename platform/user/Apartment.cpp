/*
 * Runs a function on an apartment thread: a call from that thread runs directly, otherwise the
 * function is wrapped in a shared PendingCall, delivered to the target's MessageQueue, and the
 * caller waits on its own queue for the result.
 */
#include "platform/user/Apartment.h"

#include "platform/kernel/LastError.h"
#include "platform/user/MessageQueue.h"

namespace sarnet {

void Apartment::enter() {
    // Calling current() is what gives this thread its queue.
    MessageQueue::current();
}

HRESULT Apartment::callOn(DWORD apartmentThreadId, std::function<HRESULT()> fn) {
    if (!fn)
        return E_INVALIDARG;
    if (apartmentThreadId == GetCurrentThreadId())
        return fn();
    const auto target = MessageQueue::find(apartmentThreadId);
    if (!target)
        return kDisconnected;
    const auto self = MessageQueue::current();
    auto pending = std::make_shared<PendingCall>();
    pending->sender = self;
    pending->work = [fn = std::move(fn)]() -> LRESULT { return fn(); };
    if (!target->deliver(pending))
        return kDisconnected;
    self->await(*pending, INFINITE, true);
    if (pending->state != PendingCall::State::Done)
        return kDisconnected;
    return static_cast<HRESULT>(pending->result);
}

} // namespace sarnet
