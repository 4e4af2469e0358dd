// An event object: manual-reset events stay signalled until reset and release every waiter;
// auto-reset events release one waiter and reset themselves.
#pragma once

#include "platform/kernel/KernelObject.h"

namespace sarnet {

class Event : public KernelObject {
public:
    Event(bool manualReset, bool initialState);

    bool waitable() const override { return true; }
    bool isSignalled() const override { return m_signalled; }
    void acquire() override;

    void set();
    void reset();

private:
    const bool m_manualReset;
    bool m_signalled; // guarded by stateMutex()
};

} // namespace sarnet
