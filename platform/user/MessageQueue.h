// The message queue of one thread: posted messages, calls sent from other threads, the quit
// request, windows waiting for WM_PAINT, and timers. A thread gets its queue on first use; the
// queue ends with the thread, and calls still waiting in it are dropped so no sender hangs.
#pragma once

#include "platform/user/Messages.h"
#include "platform/user/PendingCall.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sarnet {

class KernelObject;
class Waiter;

class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
public:
    using Clock = std::chrono::steady_clock;

    explicit MessageQueue(DWORD threadId);
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The calling thread's queue, created on first use.
    static std::shared_ptr<MessageQueue> current();
    // The queue of a thread of this process; null when it has none or has ended.
    static std::shared_ptr<MessageQueue> find(DWORD threadId);
    // Milliseconds since an arbitrary start, as message times count them.
    static DWORD tickCount();

    DWORD threadId() const { return m_threadId; }

    // From any thread. Each returns false once the owner thread has ended.
    bool post(const MSG& msg);
    bool deliver(const std::shared_ptr<PendingCall>& call);
    // Ends a call this queue's thread is waiting for.
    void finish(PendingCall& call, PendingCall::State state, LRESULT result);
    void wake();
    void setNeedsPaint(HWND hwnd, bool needed);
    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool killTimer(HWND hwnd, UINT_PTR id);
    // Drops everything that concerns a destroyed window; senders waiting for it get 0.
    void forgetWindow(HWND hwnd);

    // Owner thread only.
    bool peek(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    void get(MSG& msg, HWND filter, UINT filterMin, UINT filterMax);
    void postQuit(int exitCode);
    // Runs every call waiting in the queue; true when there was one.
    bool handleSentCalls();
    // Waits until the call ends (true) or the timeout passes (false), running calls sent to
    // this thread meanwhile unless `handleSent` is false.
    bool await(const PendingCall& call, DWORD milliseconds, bool handleSent);
    // Waits until `done` holds (true) or the timeout passes (false), running calls sent to this
    // thread meanwhile when `handleSent`. `done` runs on this thread without locks and is asked
    // again at least every few milliseconds; whoever changes what it reads may call wake() for
    // a prompt answer.
    bool waitUntil(const std::function<bool()>& done, DWORD milliseconds, bool handleSent = true);
    // Waits like WaitForMultipleObjects (WAIT_OBJECT_0 + i, or WAIT_TIMEOUT), running calls
    // sent to this thread meanwhile.
    DWORD waitForObjects(std::span<const std::shared_ptr<KernelObject>> objects, bool waitAll,
                         DWORD milliseconds);
    // QS_* bits of what is waiting now.
    DWORD status();
    bool hasSentCalls();
    // Time until the next timer is due (0 when one is due now); none without timers.
    std::optional<DWORD> millisecondsToNextTimer();
    // A waiter attached to the queue is woken by everything that arrives in it.
    void attach(Waiter& waiter);
    void detach(Waiter& waiter);
    bool inSendMessage() const { return m_sentDepth > 0; }
    HWND focus() const { return m_focus; }
    void setFocus(HWND hwnd) { m_focus = hwnd; }

    // Called when the owner thread ends.
    void shutdown();

private:
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        UINT interval;
        TIMERPROC proc;
        Clock::time_point due;
    };

    bool matches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) const;
    bool takeMessage(MSG& msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    void runCall(std::unique_lock<std::mutex>& lock);
    DWORD statusLocked(Clock::time_point now) const;
    std::optional<Clock::time_point> nextTimerDue() const;
    void stamp(MSG& msg) const;
    void notifyLocked();

    const DWORD m_threadId;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    std::uint64_t m_wakeups = 0; // counts every change a waiter may care about
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<PendingCall>> m_sent;
    bool m_quit = false;
    int m_exitCode = 0;
    std::vector<HWND> m_paint;
    std::vector<Timer> m_timers;
    std::vector<Waiter*> m_waiters;
    UINT_PTR m_nextTimerId = 1;
    // Owner thread only.
    int m_sentDepth = 0;
    HWND m_focus = nullptr;
};

} // namespace sarnet
