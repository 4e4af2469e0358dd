// archive-server --root DIR [--port N] [--bind ADDR] [--tls CERT KEY]
#include "tools/archive-server/ArchiveServer.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <semaphore.h>
#include <string>
#include <thread>

namespace {

sem_t g_stopRequested;

void onSignal(int) {
    sem_post(&g_stopRequested);
} // async-signal-safe

int usage() {
    std::fprintf(stderr,
                 "usage: archive-server --root DIR [--port N] [--bind ADDR] [--tls CERT KEY]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    sarnet::tools::ArchiveServer::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            options.root = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string value = argv[++i];
            auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), options.port);
            if (ec != std::errc() || end != value.data() + value.size() || value.empty())
                return usage();
        } else if (arg == "--bind" && i + 1 < argc) {
            options.bind = argv[++i];
        } else if (arg == "--tls" && i + 2 < argc) {
            options.certificate = argv[++i];
            options.privateKey = argv[++i];
        } else {
            return usage();
        }
    }
    if (options.root.empty() || options.port < 0 || options.port > 65535) {
        return usage();
    }

    sarnet::tools::ArchiveServer server(options);
    if (!server.bind()) {
        std::fprintf(stderr, "archive-server: %s\n", server.error().c_str());
        return 1;
    }
    // Handlers first: a caller may send SIGTERM as soon as it has read the port.
    sem_init(&g_stopRequested, 0, 0);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%d\n", server.port());
    std::fflush(stdout);

    // A stop asked for before the listener runs would be lost, so it is repeated until the
    // listener has ended.
    std::atomic<bool> listening{true};
    std::thread stopper([&server, &listening] {
        while (sem_wait(&g_stopRequested) != 0) {
        }
        while (listening.load()) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    server.listen();
    listening.store(false);
    sem_post(&g_stopRequested); // the listener ended by itself: release the stopper
    stopper.join();
    return 0;
}
