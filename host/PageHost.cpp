/*
 * Runs one page script in a process. It reads the script, enters an OLE apartment, builds the
 * browser's windows, the page moniker, the browser object, the engine and its helpers, and
 * installs the globals. It then runs the script, pumping messages and firing timers until none are
 * left. g_current makes the single PageHost reachable from the static script functions, and the
 * controls created by ActiveXObject stay in m_controls with their sites until those detach or
 * shutdown tears everything down in a fixed order.
 */
#include "host/PageHost.h"

#include "host/BrowserApp.h"
#include "host/DispatchObject.h"
#include "host/PageGlobals.h"
#include "host/PageMoniker.h"
#include "host/ScriptError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/Messages.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace sarnet::host {

namespace {

// Set by the constructor and cleared by the destructor; current() must only be called while a
// PageHost exists.
PageHost* g_current = nullptr;

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    // An empty file reads as empty text; only a file that cannot be opened or a failed read gives
    // false.
    return !in.bad();
}

} // namespace

PageHost::PageHost(PageHostOptions options) : m_options(std::move(options)) {
    g_current = this;
}

PageHost::~PageHost() {
    g_current = nullptr;
}

PageHost& PageHost::current() {
    return *g_current;
}

int PageHost::run() {
    std::string source;
    if (!readFile(m_options.script, source)) {
        std::fprintf(stderr, "pagehost: cannot read the script %s\n", m_options.script.c_str());
        // Failures before the script runs give exit code 2, distinct from the 1 of a script error.
        return 2;
    }
    if (FAILED(OleInitialize(nullptr))) {
        std::fprintf(stderr, "pagehost: the page's thread cannot enter an apartment\n");
        return 2;
    }
    m_window = std::make_unique<BrowserWindow>(m_options.view);
    if (!m_window->valid()) {
        std::fprintf(stderr, "pagehost: cannot create the browser's windows\n");
        m_window.reset();
        OleUninitialize();
        return 2;
    }
    const std::u16string url = Ansi::utf8ToUtf16(m_options.url);
    m_moniker = com::ComPtr<IMoniker>::adopt(PageMoniker::create(url));
    m_browser = com::ComPtr<IWebBrowserApp>::adopt(BrowserApp::create(m_window->frame(), url));
    // The callback only runs once m_engine is assigned, so requestExit reaches this engine.
    m_engine = std::make_unique<ScriptEngine>([this](const std::string& report) {
        m_failed = true;
        std::fprintf(stderr, "pagehost: %s\n", report.c_str());
        std::fflush(stderr);
        // The page stops here, also when the error came from an event handler or a timer
        // while other script code waits for a control's call to return.
        m_engine->requestExit();
    });
    m_timers = std::make_unique<ScriptTimers>(*m_engine);
    m_boxes = std::make_unique<MessageBoxes>(*m_engine, *m_window);
    m_menus = std::make_unique<PopupMenus>();
    installGlobals();

    if (m_engine->run(m_options.script, source)) {
        // After the top-level code returns, each round pumps messages until the next timer is due
        // and then runs the due timers; it ends on an error, host.exit, an empty timer table or
        // runDue returning false.
        while (!m_failed && !exiting() && !m_timers->empty()) {
            pump(m_timers->untilNext());
            if (!m_timers->runDue())
                break;
        }
    }
    std::fflush(stdout);
    shutdown();
    // A code given to host.exit wins over the failure flag.
    if (m_exitCode)
        return *m_exitCode;
    return m_failed ? 1 : 0;
}

void PageHost::installGlobals() {
    duk_context* ctx = m_engine->context();
    DispatchObject::install(ctx);
    PageGlobals::install(ctx);
}

void PageHost::shutdown() {
    // Timers are cleared first so no callback fires during teardown, and the box handler is
    // released while the engine still exists.
    m_timers->clear();
    m_boxes->release();
    DispatchObject::disconnectAll();
    for (Control& control : m_controls)
        control.site->detach();
    m_controls.clear();
    // Boxes that controls show while they are released (a worker being stopped, say) get the
    // default answer at once instead of waiting for a page that no longer runs.
    m_boxes.reset();
    m_menus.reset();
    // The script's objects release their COM objects as the heap goes.
    m_engine.reset();
    m_timers.reset();
    m_browser.reset();
    m_moniker.reset();
    m_window.reset();
    // Unloads in-process servers whose objects were all released above, before the apartment is
    // left.
    CoFreeUnusedLibraries();
    OleUninitialize();
}

void PageHost::exit(int code) {
    m_exitCode = code;
    m_engine->requestExit();
}

void PageHost::pump(DWORD milliseconds) {
    if (milliseconds > 0)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A WM_QUIT is taken off the queue and ignored, so it cannot end the page's loop.
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void PageHost::pumpFor(DWORD milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            pump(0);
            return;
        }
        // Rounding the remaining time up keeps a wait of, say, 0.4 ms from becoming 0, which would
        // skip the wait and spin; the final pump(0) handles what came in at the deadline.
        pump(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
    }
}

bool PageHost::createObject(duk_context* ctx, const std::string& progId) {
    const std::u16string name = Ansi::utf8ToUtf16(progId);
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(name.c_str(), &clsid);
    if (FAILED(hr)) {
        ScriptError("Automation server can't create object: \"" + progId +
                        "\" is not a registered program identifier (" + ScriptError::hex(hr) + ")",
                    hr)
            .push(ctx);
        return false;
    }
    com::ComPtr<IUnknown> object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid());
    if (FAILED(hr)) {
        ScriptError("Automation server can't create object \"" + progId + "\" (" +
                        ScriptError::hex(hr) + ")",
                    hr)
            .push(ctx);
        return false;
    }
    com::ComPtr<IDispatch> dispatch;
    hr = object->QueryInterface(dispatch.put());
    if (FAILED(hr)) {
        ScriptError("\"" + progId + "\" cannot be scripted: it has no IDispatch (" +
                        ScriptError::hex(hr) + ")",
                    hr)
            .push(ctx);
        return false;
    }
    // The site gets the window's view, frame and control rectangle, the page moniker and the
    // browser object.
    auto site = com::ComPtr<ControlSite>::adopt(
        ControlSite::create(m_window->view(), m_window->frame(), m_window->controlRect(),
                            m_moniker.get(), m_browser.get()));
    hr = site->attach(object.get());
    if (FAILED(hr)) {
        ScriptError("\"" + progId + "\" refused its site (" + ScriptError::hex(hr) + ")", hr)
            .push(ctx);
        return false;
    }
    // Entries whose sites have detached are dropped before the new one is added.
    std::erase_if(m_controls, [](const Control& control) { return !control.site->attached(); });
    com::ComPtr<IUnknown> identity;
    // Asking for IUnknown gives the object's COM identity, the same pointer whatever interface a
    // script object holds, so siteOf can match by it; only the raw pointer is kept, without a
    // reference.
    object->QueryInterface(identity.put());
    m_controls.push_back({identity.get(), site});
    DispatchObject::push(ctx, dispatch.get());
    DispatchObject::setSite(ctx, -1, site.get());
    return true;
}

ControlSite* PageHost::siteOf(duk_context* ctx, duk_idx_t index) const {
    // Values that are not dispatch objects give null.
    IDispatch* dispatch = DispatchObject::dispatchOf(ctx, index);
    if (!dispatch)
        return nullptr;
    com::ComPtr<IUnknown> identity;
    if (FAILED(dispatch->QueryInterface(identity.put())))
        return nullptr;
    for (const Control& control : m_controls) {
        // A matching control whose site has detached counts as having no site.
        if (control.identity == identity.get() && control.site->attached())
            return control.site.get();
    }
    return nullptr;
}

} // namespace sarnet::host
