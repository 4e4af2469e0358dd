/*
 * Keeps the page's timers in a map from id to Timer, each holding engine references to its
 * callback and arguments so those values stay alive while the timer waits. add stores a timer with
 * its due time. The host waits for as long as untilNext says, then calls runDue, which runs the
 * due timers in due-time order and either reschedules or drops each one. remove, clear, the
 * destructor and the dropping of a one-shot timer all release references through forget, so a
 * timer's values are released when it leaves the map.
 */
#include "host/ScriptTimers.h"

#include "platform/base/Types.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sarnet::host {

// Releases the engine references of any timers still pending.
ScriptTimers::~ScriptTimers() {
    clear();
}

int ScriptTimers::add(duk_idx_t callback, duk_idx_t firstArgument, duk_idx_t argumentCount,
                      double milliseconds, bool repeat) {
    // NaN, infinities and negative delays all become 0, so such a timer is due at once.
    if (!std::isfinite(milliseconds) || milliseconds < 0)
        milliseconds = 0;
    // Capped at the largest 32-bit signed value so the integer cast and the DWORD wait stay in
    // range; for example 1e12 becomes 2147483647 ms.
    milliseconds = std::min(milliseconds, 2147483647.0);
    Timer timer;
    timer.callback = m_engine.retain(callback);
    for (duk_idx_t i = 0; i < argumentCount; ++i)
        timer.arguments.push_back(m_engine.retain(firstArgument + i));
    // A repeating timer never runs back to back without a pause.
    timer.interval = std::chrono::milliseconds(
        static_cast<long long>(repeat ? std::max(milliseconds, 1.0) : milliseconds));
    timer.repeat = repeat;
    // Timing uses the steady clock, so changes to the wall clock neither advance nor delay a
    // timer.
    timer.due = Clock::now() + timer.interval;
    // order breaks ties between equal due times; it rises with every add and every reschedule, so
    // the earlier scheduled timer runs first.
    timer.order = m_nextOrder++;
    // Ids start at 1 and are never reused by this object.
    const int id = m_nextId++;
    m_timers.emplace(id, std::move(timer));
    return id;
}

void ScriptTimers::forget(Timer& timer) {
    m_engine.release(timer.callback);
    for (int argument : timer.arguments)
        m_engine.release(argument);
}

void ScriptTimers::remove(int id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    forget(found->second);
    m_timers.erase(found);
}

void ScriptTimers::clear() {
    for (auto& [id, timer] : m_timers)
        forget(timer);
    m_timers.clear();
}

// A linear scan, since the map is ordered by id rather than by due time.
DWORD ScriptTimers::untilNext() const {
    if (m_timers.empty())
        return INFINITE;
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [id, timer] : m_timers)
        next = std::min(next, timer.due);
    const auto now = Clock::now();
    if (next <= now)
        return 0;
    // Rounded up, so a wake after the wait finds the timer due: 0.3 ms left gives 1, not 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<DWORD>(std::min<long long>(wait, 0x7FFFFFFF));
}

// The due set is fixed before anything runs, so timers added by a callback, even with delay 0,
// wait for the next call.
bool ScriptTimers::runDue() {
    const auto now = Clock::now();
    // In the order they fell due; timers due at the same time in the order they were set.
    std::vector<std::tuple<Clock::time_point, std::uint64_t, int>> due;
    for (const auto& [id, timer] : m_timers)
        if (timer.due <= now)
            due.emplace_back(timer.due, timer.order, id);
    std::sort(due.begin(), due.end());
    duk_context* ctx = m_engine.context();
    for (const auto& [when, order, id] : due) {
        // Looked up again because an earlier callback may have removed this timer.
        auto found = m_timers.find(id);
        if (found == m_timers.end())
            continue; // cleared by an earlier timer
        Timer& timer = found->second;
        m_engine.push(timer.callback);
        // A string callback is code text: no arguments are pushed for it, and it is compiled
        // below.
        const bool code = duk_is_string(ctx, -1);
        duk_idx_t count = 0;
        if (!code) {
            for (int argument : timer.arguments) {
                m_engine.push(argument);
                ++count;
            }
        }
        // Rescheduled from now and before the call, so a late interval does not fire repeatedly to
        // catch up, and clearInterval inside the callback removes the rescheduled timer.
        if (timer.repeat) {
            timer.due = Clock::now() + timer.interval;
            timer.order = m_nextOrder++;
        } else {
            // Gone before it runs, so clearTimeout from inside it is harmless.
            Timer finished = std::move(timer);
            m_timers.erase(found);
            // The callback and arguments are already on the stack, so releasing their references
            // here leaves the call its values.
            forget(finished);
        }
        if (code) {
            // Code text runs as a script of its own.
            duk_push_string(ctx, "timer");
            // duk_pcompile replaces the source and the name "timer" with a function or with an
            // error; the error is reported and popped.
            if (duk_pcompile(ctx, 0) != 0) {
                m_engine.reportError(-1);
                duk_pop(ctx);
                return false;
            }
        }
        // A throw stops the loop; due timers not yet run keep their due times for the next call.
        if (!m_engine.call(count))
            return false;
    }
    return true;
}

} // namespace sarnet::host
