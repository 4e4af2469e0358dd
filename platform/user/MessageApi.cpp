// Posting, sending, retrieving and dispatching messages; timers; waits on the queue.
#include "platform/user/Messages.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/WaitSet.h"
#include "platform/kernel/Waiter.h"
#include "platform/user/MessageDispatcher.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/RemoteMessenger.h"
#include "platform/user/WindowTable.h"
#include "platform/user/Windowing.h"

#include <algorithm>
#include <chrono>
#include <vector>

using sarnet::MessageDispatcher;
using sarnet::MessageQueue;
using sarnet::Window;
using sarnet::WindowTable;

namespace {

// validFilter accepts this handle without a window look-up, just as it accepts null.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// The queue is taken from the current thread or looked up by thread id. Only when no queue is
// found does the message go to RemoteMessenger, and never for an id equal to this process's id.
// Every failure leaves ERROR_INVALID_THREAD_ID.
BOOL postThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Posting to oneself gives the thread its queue; other threads must have made theirs.
    const auto queue =
        threadId == GetCurrentThreadId() ? MessageQueue::current() : MessageQueue::find(threadId);
    // A queue that is found but refuses the message fails here without trying the remote path.
    if (queue) {
        if (queue->post(MSG{nullptr, msg, wParam, lParam, 0, {}}))
            return TRUE;
    } else if (threadId != GetCurrentProcessId() &&
               sarnet::RemoteMessenger::post(threadId, msg, wParam, lParam)) {
        return TRUE;
    }
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
}

// A null window posts a thread message to the caller's own queue, with no last error set on
// failure. Otherwise the message goes to the queue of the thread that owns the window, and a
// window whose thread has no queue counts as an invalid handle.
BOOL postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == nullptr)
        return MessageQueue::current()->post(MSG{nullptr, msg, wParam, lParam, 0, {}}) ? TRUE
                                                                                       : FALSE;
    // Broadcast posting is refused outright.
    if (hwnd == HWND_BROADCAST) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const auto window = WindowTable::find(hwnd);
    const auto queue = window ? MessageQueue::find(window->threadId()) : nullptr;
    if (!queue || !queue->post(MSG{hwnd, msg, wParam, lParam, 0, {}})) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Null, kThreadMessagesOnly and any window still in the table pass; other handles fail with
// ERROR_INVALID_WINDOW_HANDLE.
bool validFilter(HWND hwnd) {
    if (hwnd == nullptr || hwnd == kThreadMessagesOnly || WindowTable::find(hwnd))
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Returns -1 for a null MSG or a bad filter window, FALSE when the message fetched is WM_QUIT, and
// TRUE for anything else.
BOOL getMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return -1;
    }
    if (!validFilter(hwnd))
        return -1;
    MessageQueue::current()->get(*msg, hwnd, filterMin, filterMax);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Only the PM_REMOVE bit of removeMsg is read; a null MSG or a bad filter gives FALSE.
BOOL peekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (msg == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (!validFilter(hwnd))
        return FALSE;
    return MessageQueue::current()->peek(*msg, hwnd, filterMin, filterMax,
                                         (removeMsg & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

// Timer messages with a callback in lParam bypass the window procedure, and thread messages return
// 0. A message for a window of another thread is refused rather than handed over to that thread.
LRESULT dispatchMessage(const MSG* msg, bool unicode) {
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The callback gets the timer id from wParam and the current tick count, and dispatch returns
    // 0.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam,
                                                 MessageQueue::tickCount());
        return 0;
    }
    if (msg->hwnd == nullptr)
        return 0; // a thread message has no window procedure
    const auto window = WindowTable::find(msg->hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window->threadId() != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    const LRESULT result =
        MessageDispatcher::call(*window, msg->message, msg->wParam, msg->lParam, unicode);
    // needsPaint is read after the procedure returns, so validation happens only when the
    // procedure left the window unpainted.
    if (msg->message == WM_PAINT && window->with([](Window::State& s) { return s.needsPaint; }))
        ValidateRect(msg->hwnd, nullptr); // or it would come back at once, forever
    return result;
}

// The character a key gives without shift state, or 0.
WPARAM characterOf(WPARAM key) {
    // Letters give their lowercase form, so 'A' (0x41) gives 'a' (0x61); digits are their own
    // character.
    if (key >= '0' && key <= '9')
        return key;
    if (key >= 'A' && key <= 'Z')
        return key - 'A' + 'a';
    switch (key) {
    case 0x08: // backspace
    case 0x09: // tab
    case 0x0D: // return
    case 0x1B: // escape
    case 0x20: // space
        return key;
    // Every other key code gives 0, so TranslateMessage posts no character for it.
    default:
        return 0;
    }
}

// The result slot is written on every path, with 0 when the send fails, because the dispatcher
// zeroes it first. The return value is TRUE or FALSE carried as an LRESULT.
LRESULT sendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeout, DWORD_PTR* result, bool unicode) {
    LRESULT value = 0;
    const bool ok = MessageDispatcher::send(hwnd, msg, wParam, lParam, unicode, flags,
                                            timeout == INFINITE ? INFINITE : timeout, value);
    if (result != nullptr)
        *result = static_cast<DWORD_PTR>(value);
    return ok ? TRUE : FALSE;
}

} // namespace

// The A and W forms of posting share one path, because posted messages get no string conversion.
BOOL PostThreadMessageA(DWORD idThread, UINT msg, WPARAM wParam, LPARAM lParam) {
    return postThreadMessage(idThread, msg, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD idThread, UINT msg, WPARAM wParam, LPARAM lParam) {
    return postThreadMessage(idThread, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return postMessage(hwnd, msg, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return postMessage(hwnd, msg, wParam, lParam);
}

// This always targets the calling thread's queue.
void PostQuitMessage(int exitCode) {
    MessageQueue::current()->postQuit(exitCode);
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    return getMessage(msg, hwnd, filterMin, filterMax);
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    return getMessage(msg, hwnd, filterMin, filterMax);
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    return peekMessage(msg, hwnd, filterMin, filterMax, removeMsg);
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    return peekMessage(msg, hwnd, filterMin, filterMax, removeMsg);
}

// A key-down posts WM_CHAR and a system key-down posts WM_SYSCHAR, to the same window with the
// same lParam; for example, WM_KEYDOWN for 'Q' posts WM_CHAR 'q'. Key-downs and key-ups return
// TRUE whether or not a character was posted, and every other message gives FALSE.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr)
        return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        if (const WPARAM ch = characterOf(msg->wParam); ch != 0) {
            // The post's own success is not checked.
            postMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch,
                        msg->lParam);
        }
        return TRUE;
    }
    return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? TRUE : FALSE;
}

// The flag tells the dispatcher the caller's character set, which decides whether string messages
// are converted for the procedure.
LRESULT DispatchMessageA(const MSG* msg) {
    return dispatchMessage(msg, false);
}

LRESULT DispatchMessageW(const MSG* msg) {
    return dispatchMessage(msg, true);
}

// This also returns 0 when the message could not be delivered.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return MessageDispatcher::send(hwnd, msg, wParam, lParam, false);
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return MessageDispatcher::send(hwnd, msg, wParam, lParam, true);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result) {
    return sendMessageTimeout(hwnd, msg, wParam, lParam, flags, timeout, result, false);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, DWORD_PTR* result) {
    return sendMessageTimeout(hwnd, msg, wParam, lParam, flags, timeout, result, true);
}

BOOL InSendMessage() {
    return MessageQueue::current()->inSendMessage() ? TRUE : FALSE;
}

// The same masked bits go into both halves, so status 0x0001 with flags 0x00FF gives 0x00010001.
DWORD GetQueueStatus(UINT flags) {
    const DWORD bits = MessageQueue::current()->status() & flags & 0xFFFF;
    return static_cast<DWORD>(MAKELONG(bits, bits));
}

// Waits with no time limit until the queue reports any status bit, and always returns TRUE.
BOOL WaitMessage() {
    const auto queue = MessageQueue::current();
    queue->waitUntil([&] { return queue->status() != 0; }, INFINITE, false);
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask,
                                       waitAll ? MWMO_WAITALL : 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                  DWORD wakeMask, DWORD flags) {
    // Up to MAXIMUM_WAIT_OBJECTS - 1 handles are accepted, and a null array is allowed only with a
    // count of 0.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const auto objects = sarnet::WaitSet::objectsOf(handles, count);
    // On failure the last error is whatever objectsOf set.
    if (!objects)
        return WAIT_FAILED;
    const auto queue = MessageQueue::current();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The one waiter is given both to the queue and to each wait, and stays attached until the
    // loop ends on any result.
    sarnet::Waiter waiter;
    queue->attach(waiter);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // A timer coming due wakes nobody: the wait looks again when it is due.
        DWORD slice = INFINITE;
        // Each pass waits only for what is left before the deadline, rounded up to whole
        // milliseconds and never below 0.
        if (milliseconds != INFINITE) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            slice = static_cast<DWORD>(std::max<long long>(left.count(), 0));
        }
        const auto timer =
            (wakeMask & QS_TIMER) != 0 ? queue->millisecondsToNextTimer() : std::nullopt;
        // When a timer is due before the slice ends, the slice is shortened to it. With 500 ms
        // left and a timer due in 120, the wait lasts 120 ms, and a timeout then loops to wait
        // again with about 380 ms left.
        const bool timerFirst = timer && (slice == INFINITE || *timer < slice);
        if (timerFirst)
            slice = *timer;
        // Wait-all applies only when there are handles, and the predicate ends the wait once any
        // queue status bit in wakeMask is set.
        result = sarnet::WaitSet::wait(*objects, (flags & MWMO_WAITALL) != 0 && count > 0, slice,
                                       waiter, [&] { return (queue->status() & wakeMask) != 0; });
        // Only a timeout caused by the shortened slice loops; any other result, including a
        // timeout of the whole wait, ends it.
        if (result != WAIT_TIMEOUT || !timerFirst)
            break;
    }
    queue->detach(waiter);
    return result;
}

// A null window sets a thread timer on the caller's queue. Otherwise the timer goes to the queue
// of the window's owner thread, and a missing window or queue returns 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd == nullptr) {
        queue = MessageQueue::current();
    } else {
        const auto window = WindowTable::find(hwnd);
        queue = window ? MessageQueue::find(window->threadId()) : nullptr;
        if (!queue) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return queue->setTimer(hwnd, idEvent, elapse, timerFunc);
}

// Queues are found as in SetTimer. A bad window fails with ERROR_INVALID_WINDOW_HANDLE, and a
// timer the queue does not know fails with ERROR_INVALID_PARAMETER.
BOOL KillTimer(HWND hwnd, UINT_PTR idEvent) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd == nullptr) {
        queue = MessageQueue::current();
    } else if (const auto window = WindowTable::find(hwnd)) {
        queue = MessageQueue::find(window->threadId());
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!queue->killTimer(hwnd, idEvent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
