/*
 * Carries thread messages between processes over Unix datagram sockets. The main thread's queue
 * starts one listener per process, bound to a socket named after the process id in a per-user
 * directory. A reader thread polls that socket and a stop pipe, checks each datagram, and posts it
 * as a thread message to the main thread's queue. post sends one fixed-size datagram to the socket
 * named after the target id, so it reaches a process only through its main thread's id.
 */
#include "platform/user/RemoteMessenger.h"

#include "platform/user/MessageQueue.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sarnet {
namespace {

// Fixed-size datagram layout. wParam and lParam are widened to 64 bits so both ends agree on the
// size.
struct Wire {
    std::uint32_t magic;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};
constexpr std::uint32_t kMagic = 0x53524D31; // "SRM1"

struct Listener {
    std::mutex mutex;
    int socketFd = -1;
    int stopPipe[2] = {-1, -1};
    std::thread reader;
    std::string path;
};

Listener& listener() {
    static Listener* instance = new Listener;
    return *instance;
}

// mkdir's result is ignored because the directory may already exist. lstat then requires a real
// directory, not a symlink, owned by this user with no group or other permission bits.
bool privateDirectory(const std::string& dir) {
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Refuses an empty path, which means no run directory was usable, and any path too long to fit
    // with its terminating zero.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

std::string RemoteMessenger::runDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        const std::string dir = std::string(runtime) + "/sarnet";
        // The length cap leaves room in the socket address for the file name appended to the
        // directory.
        if (privateDirectory(dir) && dir.size() < 80)
            return dir;
    }
    const std::string dir = "/tmp/sarnet-" + std::to_string(::getuid());
    return privateDirectory(dir) ? dir : std::string();
}

std::string RemoteMessenger::socketPath(DWORD processId) {
    const std::string dir = runDirectory();
    return dir.empty() ? std::string() : dir + "/msg-" + std::to_string(processId);
}

void RemoteMessenger::startListening(DWORD mainThreadId) {
    auto& l = listener();
    std::lock_guard lock(l.mutex);
    // Already listening. Every failure below leaves socketFd at -1, so a later call tries again.
    if (l.socketFd >= 0)
        return;
    sockaddr_un address{};
    const std::string path = socketPath(static_cast<DWORD>(::getpid()));
    if (!fillAddress(path, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A file of our process id is left from an earlier process that had the same id.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::pipe2(l.stopPipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return;
    }
    l.socketFd = fd;
    l.path = path;
    // The reader gets copies of the descriptors and the main thread id; it never touches the
    // Listener.
    l.reader = std::thread(readLoop, fd, l.stopPipe[0], mainThreadId);
}

void RemoteMessenger::stopListening() {
    auto& l = listener();
    std::lock_guard lock(l.mutex);
    if (l.socketFd < 0)
        return;
    const char stop = 1;
    (void)!::write(l.stopPipe[1], &stop, 1);
    if (l.reader.joinable())
        l.reader.join();
    ::close(l.socketFd);
    ::close(l.stopPipe[0]);
    ::close(l.stopPipe[1]);
    ::unlink(l.path.c_str());
    l.socketFd = -1;
    l.stopPipe[0] = l.stopPipe[1] = -1;
    l.path.clear();
}

void RemoteMessenger::readLoop(int socketFd, int stopFd, DWORD mainThreadId) {
    for (;;) {
        pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the stop pipe, including a hangup, ends the reader.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        Wire wire{};
        const ssize_t got = ::recv(socketFd, &wire, sizeof wire, MSG_DONTWAIT);
        // Short datagrams and those without the magic value are dropped.
        if (got != static_cast<ssize_t>(sizeof wire) || wire.magic != kMagic)
            continue; // not one of ours: dropped
        if (auto queue = MessageQueue::find(mainThreadId)) {
            // Posted without a window; the queue stamps time and cursor. Nothing happens if the
            // main thread has no queue.
            queue->post(MSG{nullptr,
                            wire.message,
                            static_cast<WPARAM>(wire.wParam),
                            static_cast<LPARAM>(wire.lParam),
                            0,
                            {}});
        }
    }
}

bool RemoteMessenger::post(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    sockaddr_un address{};
    // Thread id 0 is refused. Any other id names the target process's socket file.
    if (threadId == 0 || !fillAddress(socketPath(threadId), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const Wire wire{kMagic, msg, static_cast<std::uint64_t>(wParam),
                    static_cast<std::int64_t>(lParam)};
    const bool sent = ::sendto(fd, &wire, sizeof wire, 0, reinterpret_cast<sockaddr*>(&address),
                               sizeof address) == static_cast<ssize_t>(sizeof wire);
    ::close(fd);
    return sent;
}

} // namespace sarnet
