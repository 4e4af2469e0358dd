// A call handed to another thread's queue: a sent window message or a piece of work for an
// apartment. The sender waits until the owner thread has run it, or until it is dropped because
// its window went away or its thread ended.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <memory>

namespace sarnet {

class MessageQueue;

struct PendingCall {
    enum class State { Pending, Done, Dropped };

    HWND hwnd = nullptr; // the window the message is for; null for apartment work
    std::function<LRESULT()> work;
    std::shared_ptr<MessageQueue> sender; // woken when the call ends

    // Guarded by the sender's queue lock.
    State state = State::Pending;
    LRESULT result = 0;
};

} // namespace sarnet
