// A window class for tests whose procedure records every message it gets and hands it to a
// per-window hook, so that a test decides what each window answers.
#pragma once

#include "platform/user/Windowing.h"

#include <functional>
#include <mutex>
#include <vector>

namespace sarnet::test {

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

class TestWindow {
public:
    // Returns the answer; setting `handled` false passes the message to DefWindowProc.
    using Hook = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool& handled)>;

    static const WCHAR* className();
    static const char* ansiClassName(); // a second class, registered with the A call
    static HWND create(HWND parent = nullptr, DWORD style = 0, Hook hook = nullptr);
    static void setHook(HWND hwnd, Hook hook);

    // Messages received so far, optionally only those with the given numbers.
    static std::vector<Received> log();
    static std::vector<UINT> messagesOf(HWND hwnd, std::initializer_list<UINT> only = {});
    static void clearLog();
    // Retrieves and dispatches this thread's messages until `done` holds; false on time-out.
    static bool pumpUntil(const std::function<bool()>& done, int milliseconds = 10000);

    static LRESULT procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT ansiProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

} // namespace sarnet::test
