// Thread messages between processes. The main thread of a process that has a message queue
// listens on a datagram socket named after the process id in the user's run directory; since
// a process's main thread id is its process id, a thread message for a thread of no queue of
// ours goes to that socket and lands in the other process's main-thread queue.
#pragma once

#include "platform/base/Types.h"

#include <string>

namespace sarnet {

class RemoteMessenger {
public:
    static void startListening(DWORD mainThreadId);
    static void stopListening();
    // False when no process listens for that thread.
    static bool post(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static std::string runDirectory();
    static std::string socketPath(DWORD processId);
    static void readLoop(int socketFd, int stopFd, DWORD mainThreadId);
};

} // namespace sarnet
