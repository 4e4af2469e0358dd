// A mutex object: owned by one thread at a time, recursively; waiting for it takes it.
#pragma once

#include "platform/kernel/KernelObject.h"

namespace sarnet {

class Mutex : public KernelObject {
public:
    explicit Mutex(bool initiallyOwned);

    bool waitable() const override { return true; }
    // Free, or already owned by the thread that tests it (waits run on the waiting thread).
    bool isSignalled() const override;
    void acquire() override;

    // False when the calling thread does not own the mutex.
    bool release();

private:
    DWORD m_owner = 0;     // thread id, 0 when free; guarded by stateMutex()
    DWORD m_recursion = 0; // guarded by stateMutex()
};

} // namespace sarnet
