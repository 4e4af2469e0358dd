/*
 * Keeps one message queue per thread: a thread-local holder creates it on first use, and a
 * process-wide registry maps thread ids to queues so other threads can find them, post to them and
 * send calls into them. All queue state sits behind m_mutex. Every change goes through
 * notifyLocked, which bumps m_wakeups, signals m_changed and wakes attached Waiters, so each kind
 * of wait sees it. Sent calls run before any message is taken, with the lock released while they
 * run. When the thread ends, shutdown drops whatever is left and unregisters the queue.
 */
#include "platform/user/MessageQueue.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/WaitSet.h"
#include "platform/kernel/Waiter.h"
#include "platform/user/InputState.h"
#include "platform/user/RemoteMessenger.h"
#include "platform/user/WindowTable.h"

#include <algorithm>
#include <unordered_map>

namespace sarnet {
namespace {

// Maps each thread id to its queue; the mutex guards only the map, not the queues themselves.
struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
};

Registry& registry() {
    static Registry* instance = new Registry; // outlives the threads' own clean-up at exit
    return *instance;
}

// Holds the calling thread's queue. Its destructor runs at thread exit: it marks the holder ended
// and shuts the queue down, so a current() call made later in the same thread's teardown gets a
// detached queue instead of registering a new one.
struct CurrentQueue {
    std::shared_ptr<MessageQueue> queue;
    bool ended = false;
    ~CurrentQueue() {
        ended = true;
        if (queue)
            queue->shutdown();
    }
};

thread_local CurrentQueue t_current;

// Treats the thread whose id equals the process id as the main thread; only that thread's queue
// starts the cross-process listener.
bool isMainThread() {
    return GetCurrentThreadId() == GetCurrentProcessId();
}

// How often waits look again at conditions that nobody signals (kernel objects, predicates).
constexpr auto kPollSlice = std::chrono::milliseconds(5);

} // namespace

MessageQueue::MessageQueue(DWORD threadId) : m_threadId(threadId) {}

std::shared_ptr<MessageQueue> MessageQueue::current() {
    if (t_current.queue)
        return t_current.queue;
    auto queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    if (t_current.ended) {
        // The thread is ending: a queue of its own that nobody else can reach.
        queue->m_ended = true;
        return queue;
    }
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Assignment replaces any queue left under the same id. shutdown later removes the entry
        // only if it still points to that queue.
        r.queues[queue->m_threadId] = queue;
    }
    t_current.queue = queue;
    if (isMainThread())
        RemoteMessenger::startListening(queue->m_threadId);
    return queue;
}

std::shared_ptr<MessageQueue> MessageQueue::find(DWORD threadId) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.queues.find(threadId);
    return it == r.queues.end() ? nullptr : it->second;
}

// The steady clock's count since its epoch, in milliseconds. The cast keeps only the low 32 bits,
// so the value wraps after 2^32 ms, about 49.7 days.
DWORD MessageQueue::tickCount() {
    const auto since = Clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void MessageQueue::stamp(MSG& msg) const {
    msg.time = tickCount();
    msg.pt = InputState::cursor();
}

// Caller holds m_mutex. Waiters compare m_wakeups against a snapshot taken before they wait, so a
// change made between their check and their wait is still seen, and spurious wakeups are ignored.
void MessageQueue::notifyLocked() {
    ++m_wakeups;
    m_changed.notify_all();
    for (Waiter* waiter : m_waiters)
        waiter->wake();
}

// The waiter is kept by address, so it must be detached before it is destroyed.
void MessageQueue::attach(Waiter& waiter) {
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(&waiter);
}

void MessageQueue::detach(Waiter& waiter) {
    std::lock_guard lock(m_mutex);
    std::erase(m_waiters, &waiter);
}

bool MessageQueue::hasSentCalls() {
    std::lock_guard lock(m_mutex);
    return !m_sent.empty();
}

std::optional<DWORD> MessageQueue::millisecondsToNextTimer() {
    std::lock_guard lock(m_mutex);
    const auto due = nextTimerDue();
    if (!due)
        return std::nullopt;
    // Rounded up, so a timer 2.4 ms away reports 3 rather than 2. An overdue timer gives a
    // negative count, which the clamp turns into 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, USER_TIMER_MAXIMUM));
}

// Each pass recomputes what is left of the deadline and gives WaitSet this queue's waiter plus a
// hasSentCalls predicate. A result one past the last object (kFirstObject + 3 for three objects)
// is taken as the sent-call signal: the calls run and the wait resumes. Any other result, an
// object index or WAIT_TIMEOUT, is returned.
DWORD MessageQueue::waitForObjects(std::span<const std::shared_ptr<KernelObject>> objects,
                                   bool waitAll, DWORD milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    Waiter waiter;
    attach(waiter);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const auto ms =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            left = static_cast<DWORD>(std::max<long long>(ms, 0));
        }
        result = WaitSet::wait(objects, waitAll, left, waiter, [this] { return hasSentCalls(); });
        if (result != WaitSet::kFirstObject + objects.size())
            break;
        handleSentCalls();
    }
    detach(waiter);
    return result;
}

bool MessageQueue::post(const MSG& msg) {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return false;
    // The copy takes the current tick count and cursor position; the caller's time and pt are
    // ignored.
    MSG stamped = msg;
    stamp(stamped);
    m_posted.push_back(stamped);
    notifyLocked();
    return true;
}

bool MessageQueue::deliver(const std::shared_ptr<PendingCall>& call) {
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return false;
    m_sent.push_back(call);
    notifyLocked();
    return true;
}

// Runs on the sender's queue, whose lock guards call.state. Only the first ending sticks: a Done
// after a Dropped, or the reverse, leaves state and result as they were. The notify happens either
// way, so await wakes up.
void MessageQueue::finish(PendingCall& call, PendingCall::State state, LRESULT result) {
    std::lock_guard lock(m_mutex);
    if (call.state == PendingCall::State::Pending) {
        call.state = state;
        call.result = result;
    }
    notifyLocked();
}

void MessageQueue::wake() {
    std::lock_guard lock(m_mutex);
    notifyLocked();
}

void MessageQueue::setNeedsPaint(HWND hwnd, bool needed) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_paint.begin(), m_paint.end(), hwnd);
    // A window is listed once, and nothing is added after shutdown. Removal sends no wakeup, since
    // it leaves less work to do.
    if (needed && it == m_paint.end() && !m_ended) {
        m_paint.push_back(hwnd);
        notifyLocked();
    } else if (!needed && it != m_paint.end()) {
        m_paint.erase(it);
    }
}

UINT_PTR MessageQueue::setTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // Clamped before the lock is taken, so 0 becomes 10 ms and larger values are capped at
    // USER_TIMER_MAXIMUM.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return 0;
    const auto due = Clock::now() + std::chrono::milliseconds(elapse);
    const auto same = [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; };
    // A null hwnd with id 0 never counts as known, so such a call always gets a fresh id.
    // Likewise, a thread timer asking for id 5 when none exists gets a generated id, not 5.
    const bool known = (hwnd != nullptr || id != 0) &&
                       std::find_if(m_timers.begin(), m_timers.end(), same) != m_timers.end();
    if (hwnd == nullptr && !known) {
        // A thread timer gets an identifier of its own unless it replaces one.
        const auto taken = [&](UINT_PTR candidate) {
            return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) {
                return t.hwnd == nullptr && t.id == candidate;
            });
        };
        // Skips 0, the value setTimer returns once the queue has ended, and any id a thread timer
        // already holds. Example: with thread timers 1 and 2 and the counter at 1, the new timer
        // gets 3 and the counter moves to 4.
        while (m_nextTimerId == 0 || taken(m_nextTimerId))
            ++m_nextTimerId;
        id = m_nextTimerId++;
    }
    // Drops the timer being replaced, so each (hwnd, id) pair appears once; the new entry counts
    // from now.
    std::erase_if(m_timers, same);
    m_timers.push_back(Timer{hwnd, id, elapse, proc, due});
    notifyLocked();
    // A thread timer returns its id. A window timer returns the caller's id, or 1 when that id was
    // 0.
    return hwnd == nullptr ? id : (id != 0 ? id : 1);
}

bool MessageQueue::killTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(m_mutex);
    return std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) >
           0;
}

void MessageQueue::forgetWindow(HWND hwnd) {
    // Calls for the window are collected under this queue's lock but finished after it is
    // released, so this lock is never held while the sender's lock is taken.
    std::deque<std::shared_ptr<PendingCall>> dropped;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_posted, [&](const MSG& m) { return m.hwnd == hwnd; });
        std::erase(m_paint, hwnd);
        std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
        for (auto it = m_sent.begin(); it != m_sent.end();) {
            if ((*it)->hwnd == hwnd) {
                dropped.push_back(*it);
                it = m_sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& call : dropped)
        call->sender->finish(*call, PendingCall::State::Dropped, 0);
}

bool MessageQueue::matches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) const {
    // Both bounds at 0 means no range filter. When min exceeds max the range wraps: min 0x200 with
    // max 0x100 accepts 0x250 and 0x050 but not 0x150.
    if (filterMin != 0 || filterMax != 0) {
        const bool inside = filterMin <= filterMax
                                ? msg.message >= filterMin && msg.message <= filterMax
                                : msg.message >= filterMin || msg.message <= filterMax;
        if (!inside)
            return false;
    }
    if (filter == nullptr)
        return true;
    // A filter of -1 selects only thread messages, those with no window.
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
        return msg.hwnd == nullptr;
    // Any other filter accepts messages for that window or any of its descendants.
    return msg.hwnd != nullptr && WindowTable::isSelfOrDescendant(filter, msg.hwnd);
}

// Caller holds m_mutex. The first hit wins, in this order: matching posted messages in arrival
// order, then the quit request, then a window needing paint, then a due timer.
bool MessageQueue::takeMessage(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (matches(*it, filter, filterMin, filterMax)) {
            msg = *it;
            if (remove)
                m_posted.erase(it);
            return true;
        }
    }
    if (m_quit) {
        // The quit request passes every filter.
        msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_exitCode), 0, 0, {}};
        stamp(msg);
        if (remove)
            m_quit = false;
        return true;
    }
    for (HWND hwnd : m_paint) {
        MSG paint{hwnd, WM_PAINT, 0, 0, 0, {}};
        if (matches(paint, filter, filterMin, filterMax)) {
            msg = paint;
            stamp(msg);
            return true; // stays until the window is validated
        }
    }
    const auto now = Clock::now();
    Timer* next = nullptr;
    for (auto& timer : m_timers) {
        MSG tick{timer.hwnd, WM_TIMER, timer.id, 0, 0, {}};
        // Among overdue timers that pass the filter, the one that came due earliest is picked.
        if (timer.due <= now && matches(tick, filter, filterMin, filterMax) &&
            (next == nullptr || timer.due < next->due))
            next = &timer;
    }
    if (next != nullptr) {
        // wParam carries the timer id and lParam its callback.
        msg = MSG{next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), 0, {}};
        stamp(msg);
        // Rescheduled from now, not from the old due time, so missed ticks collapse into one
        // message. A peek without remove leaves the timer due.
        if (remove)
            next->due = now + std::chrono::milliseconds(next->interval);
        return true;
    }
    return false;
}

// Earliest due time of any timer, overdue ones included, or none when there are no timers. Caller
// holds m_mutex.
std::optional<MessageQueue::Clock::time_point> MessageQueue::nextTimerDue() const {
    std::optional<Clock::time_point> due;
    for (const auto& timer : m_timers) {
        if (!due || timer.due < *due)
            due = timer.due;
    }
    return due;
}

// Precondition: the caller holds the lock and m_sent is not empty. The lock is dropped while the
// work runs, so the work may post to, send to or wait on this queue, and other threads can keep
// delivering. m_sentDepth counts the nesting for inSendMessage. The lock is retaken at the end
// because the caller's loop expects it held.
void MessageQueue::runCall(std::unique_lock<std::mutex>& lock) {
    auto call = m_sent.front();
    m_sent.pop_front();
    lock.unlock();
    ++m_sentDepth;
    // A call without work completes with 0.
    const LRESULT result = call->work ? call->work() : 0;
    --m_sentDepth;
    call->sender->finish(*call, PendingCall::State::Done, result);
    lock.lock();
}

bool MessageQueue::handleSentCalls() {
    std::unique_lock lock(m_mutex);
    bool any = false;
    while (!m_sent.empty()) {
        runCall(lock);
        any = true;
    }
    return any;
}

bool MessageQueue::peek(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    std::unique_lock lock(m_mutex);
    // Every waiting sent call runs before a message is looked for, including calls that arrive
    // while earlier ones run.
    while (!m_sent.empty())
        runCall(lock);
    return takeMessage(msg, filter, filterMin, filterMax, remove);
}

void MessageQueue::get(MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_sent.empty()) {
            runCall(lock);
            continue;
        }
        if (takeMessage(msg, filter, filterMin, filterMax, true))
            return;
        // Snapshot of the change counter. The wait ends when any notify bumps it, or when the next
        // timer comes due so its WM_TIMER can be produced.
        const auto wakeups = m_wakeups;
        const auto changed = [&] { return m_wakeups != wakeups; };
        if (const auto due = nextTimerDue())
            m_changed.wait_until(lock, *due, changed);
        else
            m_changed.wait(lock, changed);
    }
}

// The quit request is a flag, not a queued message: a second call before retrieval only replaces
// the exit code.
void MessageQueue::postQuit(int exitCode) {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_exitCode = exitCode;
    notifyLocked();
}

// Runs on the sender's own queue, whose lock guards call.state. On timeout it still reports true
// if the call ended at the last moment.
bool MessageQueue::await(const PendingCall& call, DWORD milliseconds, bool handleSent) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (call.state != PendingCall::State::Pending)
            return true;
        if (handleSent && !m_sent.empty()) {
            runCall(lock);
            continue;
        }
        const auto wakeups = m_wakeups;
        const auto changed = [&] { return m_wakeups != wakeups; };
        if (milliseconds == INFINITE) {
            m_changed.wait(lock, changed);
        } else if (!m_changed.wait_until(lock, deadline, changed)) {
            return call.state != PendingCall::State::Pending;
        }
    }
}

// done is checked without the lock, after sent calls have run and the counter was read, so a
// change made after that read cuts the next wait short. Each wait lasts at most kPollSlice, or
// until the deadline. done is checked before the deadline, so with 0 ms it is asked exactly once.
bool MessageQueue::waitUntil(const std::function<bool()>& done, DWORD milliseconds,
                             bool handleSent) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::uint64_t wakeups = 0;
        {
            std::unique_lock lock(m_mutex);
            while (handleSent && !m_sent.empty())
                runCall(lock);
            wakeups = m_wakeups;
        }
        if (done())
            return true;
        std::unique_lock lock(m_mutex);
        auto until = Clock::now() + kPollSlice;
        if (milliseconds != INFINITE) {
            if (Clock::now() >= deadline)
                return false;
            until = std::min(until, deadline);
        }
        m_changed.wait_until(lock, until, [&] { return m_wakeups != wakeups; });
    }
}

DWORD MessageQueue::status() {
    std::lock_guard lock(m_mutex);
    return statusLocked(Clock::now());
}

// Caller holds m_mutex. WM_MOUSEMOVE equals WM_MOUSEFIRST, so it is tested before the button
// range, which starts above it; WM_LBUTTONDOWN (0x201) maps to QS_MOUSEBUTTON. Other messages
// count as posted, as does a pending quit. Timers count only once they are due.
DWORD MessageQueue::statusLocked(Clock::time_point now) const {
    DWORD bits = 0;
    if (!m_sent.empty())
        bits |= QS_SENDMESSAGE;
    for (const auto& msg : m_posted) {
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
            bits |= QS_KEY;
        else if (msg.message == WM_MOUSEMOVE)
            bits |= QS_MOUSEMOVE;
        else if (msg.message > WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            bits |= QS_MOUSEBUTTON;
        else
            bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (m_quit)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!m_paint.empty())
        bits |= QS_PAINT;
    if (std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.due <= now; }))
        bits |= QS_TIMER;
    return bits;
}

// m_ended is set first, so later post, deliver, setNeedsPaint and setTimer calls refuse. Waiting
// calls are swapped out and finished as Dropped outside the lock, so their senders stop waiting.
void MessageQueue::shutdown() {
    std::deque<std::shared_ptr<PendingCall>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        dropped.swap(m_sent);
        m_posted.clear();
        m_paint.clear();
        m_timers.clear();
        notifyLocked();
    }
    for (auto& call : dropped)
        call->sender->finish(*call, PendingCall::State::Dropped, 0);
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.queues.find(m_threadId);
        // Removes the entry only if it is still this queue; a newer queue registered under the
        // same id keeps its entry.
        if (it != r.queues.end() && it->second.get() == this)
            r.queues.erase(it);
    }
    WindowTable::removeWindowsOfThread(m_threadId);
    // Only the main thread's queue, whose id equals the process id, stops the listener.
    if (m_threadId == GetCurrentProcessId())
        RemoteMessenger::stopListening();
}

} // namespace sarnet
