// The browser's part for one page script: the page's thread as a COM apartment with the
// browser's windows, the script engine with the page's globals (ActiveXObject, console,
// alert, timers, host), the sites of the controls the page creates, and the message loop
// that runs until the script and its timers are done or the page calls host.exit.
#pragma once

#include "host/BrowserWindow.h"
#include "host/ControlSite.h"
#include "host/MessageBoxes.h"
#include "host/PageHostOptions.h"
#include "host/PopupMenus.h"
#include "host/ScriptEngine.h"
#include "host/ScriptTimers.h"

#include <memory>
#include <optional>
#include <vector>

namespace sarnet::host {

class ScriptError;

class PageHost {
public:
    explicit PageHost(PageHostOptions options);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Runs the page; the process's exit code.
    int run();

    // The page being run (one per process).
    static PageHost& current();

    ScriptEngine& engine() { return *m_engine; }
    ScriptTimers& timers() { return *m_timers; }
    MessageBoxes& messageBoxes() { return *m_boxes; }
    PopupMenus& popupMenus() { return *m_menus; }
    const BrowserWindow& window() const { return *m_window; }
    const PageHostOptions& options() const { return m_options; }

    // Creates, sites and activates the class of `progId`; pushes its script object, or the
    // error. False for an error.
    bool createObject(duk_context* ctx, const std::string& progId);
    // The site of the control behind a script object, or null.
    ControlSite* siteOf(duk_context* ctx, duk_idx_t index) const;

    // host.exit: ends the page with `code` once the running script code returns.
    void exit(int code);
    bool exiting() const { return m_exitCode.has_value(); }
    // Pumps the page thread's messages for `milliseconds` (host.sleep), timers not included.
    void pumpFor(DWORD milliseconds);

private:
    // A control the page created. The site lives until the control's script object goes (or
    // the page ends); `identity` only tells which control a script object stands for.
    struct Control {
        IUnknown* identity;
        com::ComPtr<ControlSite> site;
    };

    void installGlobals();
    void pump(DWORD milliseconds);
    void shutdown();

    PageHostOptions m_options;
    std::unique_ptr<BrowserWindow> m_window;
    std::unique_ptr<ScriptEngine> m_engine;
    std::unique_ptr<ScriptTimers> m_timers;
    std::unique_ptr<MessageBoxes> m_boxes;
    std::unique_ptr<PopupMenus> m_menus;
    com::ComPtr<IMoniker> m_moniker;
    com::ComPtr<IWebBrowserApp> m_browser;
    std::vector<Control> m_controls;
    std::optional<int> m_exitCode;
    bool m_failed = false;
};

} // namespace sarnet::host
