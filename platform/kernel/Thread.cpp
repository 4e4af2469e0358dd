/*
 * Starts and tracks platform threads on top of detached pthreads. start() builds the Thread, hands
 * the new thread a heap-held extra shared_ptr so the object outlives any handle, and blocks until
 * the new thread has published its id. The new thread's run() then waits while its suspend count
 * is above zero, which resume() lowers, and calls the routine. On every way out, a Finisher
 * records the exit code under stateMutex() and signals the object, which is what makes waits on
 * the thread return.
 */
#include "platform/kernel/Thread.h"

#include "platform/kernel/LastError.h"

#include <climits>
#include <pthread.h>

namespace sarnet {
namespace {

// The code a thread ends with, set by its routine's return or by exitCurrent().
thread_local DWORD t_exitCode = 0;

} // namespace

Thread::Thread(Routine routine, bool suspended)
    : m_routine(std::move(routine)), m_suspendCount(suspended ? 1 : 0) {}

std::shared_ptr<Thread> Thread::start(Routine routine, SIZE_T stackSize, bool suspended,
                                      DWORD& error) {
    // Built with new rather than make_shared because the constructor is private.
    std::shared_ptr<Thread> thread(new Thread(std::move(routine), suspended));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A size of 0 keeps the pthread default; a request below PTHREAD_STACK_MIN, such as 4096 where
    // the minimum is larger, is raised to that minimum.
    if (stackSize != 0) {
        const SIZE_T minimum = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
    }
    // The new thread owns one reference until it ends.
    auto* keepAlive = new std::shared_ptr<Thread>(thread);
    pthread_t handle;
    const int rc = pthread_create(&handle, &attributes, &Thread::entry, keepAlive);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        // The thread never started, so the reference meant for it must be freed here.
        delete keepAlive;
        // EAGAIN means the system lacked resources; any other pthread error is reported as a bad
        // parameter.
        error = rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    std::unique_lock lock(thread->m_startMutex);
    // id() is therefore valid as soon as start() returns, even for a thread created suspended,
    // because the id is stored before the suspend wait.
    thread->m_startCondition.wait(lock, [&] { return thread->m_id != 0; });
    return thread;
}

void* Thread::entry(void* self) {
    // The heap holder is emptied and freed at once; this local reference keeps the Thread alive
    // until run(), and so finish(), has returned.
    std::shared_ptr<Thread> thread = std::move(*static_cast<std::shared_ptr<Thread>*>(self));
    delete static_cast<std::shared_ptr<Thread>*>(self);
    thread->run();
    return nullptr;
}

void Thread::run() {
    // Runs on every way out of the thread, _endthreadex's unwinding included.
    struct Finisher {
        Thread* thread;
        ~Finisher() { thread->finish(t_exitCode); }
    } finisher{this};

    std::unique_lock lock(m_startMutex);
    m_id = GetCurrentThreadId();
    m_startCondition.notify_all();
    // A suspended thread parks here until resume() brings the count to 0; the predicate also
    // covers a resume() that came before this wait.
    m_startCondition.wait(lock, [this] { return m_suspendCount == 0; });
    lock.unlock();

    // When the routine calls exitCurrent() this store is skipped, and the Finisher reads the code
    // exitCurrent() stored instead.
    t_exitCode = m_routine();
}

void Thread::finish(DWORD code) {
    // Cleared before stateMutex() is taken, so destructors of captured values never run under that
    // lock.
    m_routine = nullptr; // the routine's captures die with the thread, not with the handle
    std::lock_guard lock(stateMutex());
    m_exitCode = code;
    m_finished = true;
    signal();
}

void Thread::exitCurrent(DWORD code) {
    t_exitCode = code;
    pthread_exit(nullptr);
}

DWORD Thread::resume() {
    std::lock_guard lock(m_startMutex);
    const DWORD previous = m_suspendCount;
    // A count already at 0 stays 0 and returns 0; going from 1 to 0 releases the waiting thread,
    // and the call returns 1.
    if (m_suspendCount > 0 && --m_suspendCount == 0) {
        m_startCondition.notify_all();
    }
    return previous;
}

std::optional<DWORD> Thread::exitCode() const {
    // Read under the same mutex finish() writes with, so a finished flag is never seen without its
    // exit code.
    std::lock_guard lock(stateMutex());
    if (!m_finished) {
        return std::nullopt;
    }
    return m_exitCode;
}

} // namespace sarnet
