// setTimeout and setInterval of the page: timers due at a time, run on the page's thread by
// the host's message loop, in the order they fall due.
#pragma once

#include "host/ScriptEngine.h"
#include "platform/base/Types.h"

#include <chrono>
#include <map>
#include <vector>

namespace sarnet::host {

class ScriptTimers {
public:
    using Clock = std::chrono::steady_clock;

    explicit ScriptTimers(ScriptEngine& engine) : m_engine(engine) {}
    ~ScriptTimers();
    ScriptTimers(const ScriptTimers&) = delete;
    ScriptTimers& operator=(const ScriptTimers&) = delete;

    // A timer for the function (or code text) at `callback`, with the values from
    // `firstArgument` on (count `argumentCount`) as its arguments. Returns its id (from 1).
    int add(duk_idx_t callback, duk_idx_t firstArgument, duk_idx_t argumentCount,
            double milliseconds, bool repeat);
    void remove(int id);
    void clear();
    bool empty() const { return m_timers.empty(); }
    // Milliseconds until the next timer falls due: 0 when one is due, INFINITE when none.
    DWORD untilNext() const;
    // Runs the timers that are due; false when one of them threw.
    bool runDue();

private:
    struct Timer {
        int callback = 0;
        std::vector<int> arguments;
        Clock::duration interval{};
        bool repeat = false;
        Clock::time_point due;
        std::uint64_t order = 0;
    };

    void forget(Timer& timer);

    ScriptEngine& m_engine;
    std::map<int, Timer> m_timers;
    int m_nextId = 1;
    std::uint64_t m_nextOrder = 0;
};

} // namespace sarnet::host
