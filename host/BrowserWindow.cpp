#include "host/BrowserWindow.h"

#include "platform/kernel/LastError.h"
#include "platform/user/Messages.h"
#include "platform/user/Windowing.h"

#include <memory>

namespace sarnet::host {

namespace {

constexpr const char* kFrameClass = "SarnetBrowserFrame";
constexpr const char* kViewClass = "SarnetPageView";
constexpr UINT kRunWork = WM_APP + 0x100;

struct Work {
    std::function<void()> run;
};

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kRunWork) {
        std::unique_ptr<std::shared_ptr<Work>> work(
            reinterpret_cast<std::shared_ptr<Work>*>(lParam));
        if (work && *work && (*work)->run)
            (*work)->run();
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void registerClass(const char* name, WNDPROC proc) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

} // namespace

BrowserWindow::BrowserWindow(const RECT& view) : m_thread(GetCurrentThreadId()) {
    registerClass(kFrameClass, frameProc);
    registerClass(kViewClass, DefWindowProcA);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    m_frame = CreateWindowExA(0, kFrameClass, "Sarnet page host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    if (m_frame)
        m_view = CreateWindowExA(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                 view.left, view.top, view.right - view.left,
                                 view.bottom - view.top, m_frame, nullptr, nullptr, nullptr);
}

BrowserWindow::~BrowserWindow() {
    if (m_frame)
        DestroyWindow(m_frame);
}

RECT BrowserWindow::controlRect() const {
    RECT rect{};
    GetClientRect(m_view, &rect);
    return rect;
}

bool BrowserWindow::runOnPageThread(std::function<void()> work, UINT timeoutMs) const {
    if (GetCurrentThreadId() == m_thread) {
        work();
        return true;
    }
    auto shared = std::make_shared<Work>(Work{std::move(work)});
    // The page's thread owns the message's copy, which stays valid even after a time-out.
    auto* message = new std::shared_ptr<Work>(shared);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(m_frame, kRunWork, 0, reinterpret_cast<LPARAM>(message), SMTO_NORMAL,
                             timeoutMs, &result))
        return false;
    return result == 1;
}

} // namespace sarnet::host
