// Runs a message loop on its main thread and reports what reaches it: "ready" once its queue
// exists, "got MSG WPARAM LPARAM" for each thread message; it exits with WM_QUIT's wParam.
#include "platform/user/Messages.h"

#include <cstdio>

int main() {
    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::printf("ready\n");
    std::fflush(stdout);
    BOOL got = 0;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        std::printf("got %u %lu %ld\n", msg.message, static_cast<unsigned long>(msg.wParam),
                    static_cast<long>(msg.lParam));
        std::fflush(stdout);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 99;
}
