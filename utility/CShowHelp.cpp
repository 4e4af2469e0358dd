/*
 * Builds the command line "HH <options> <directory>\<context>" from the folder of the module
 * holding this code and the caller's help context, then starts that process. One viewer per
 * process is tracked in the guarded globals. startViewer closes their handles and posts WM_QUIT to
 * the tracked viewer's first thread before starting the next one, while the constructor only drops
 * the handles. ShowHelp and ShowHelp2 differ only in the options part.
 */
#include "utility/CShowHelp.h"

#include "platform/fs/ShellPath.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Process.h"
#include "platform/user/Messages.h"
#include "platform/user/Windowing.h"
#include "utility/BstrAnsi.h"

#include <mutex>
#include <vector>

namespace {

// The viewer last started through a ShowHelp object of this process.
std::mutex g_viewerLock;
HANDLE g_viewerProcess = nullptr; // guarded by g_viewerLock
HANDLE g_viewerThread = nullptr;  // guarded by g_viewerLock
DWORD g_viewerThreadId = 0;       // guarded by g_viewerLock

} // namespace

// Built on the first call; C++ runs a function-local static's initialiser once, even when the
// first calls are concurrent.
const sarnet::com::ObjectClass& CShowHelp::objectClass() {
    static const sarnet::com::ObjectClass objectClass = [] {
        sarnet::com::ObjectClass c;
        c.clsid = CLSID_ShowHelp;
        c.errorInfoInterfaces = {IID_IShowHelp};
        return c;
    }();
    return objectClass;
}

CShowHelp::CShowHelp() {
    // Each new object drops the handles, so a viewer started before it no longer gets WM_QUIT from
    // the next startViewer.
    forgetViewer();
}

HRESULT CShowHelp::ShowHelp(BSTR bstrHelpContext) {
    const auto directory = helpDirectory();
    if (!directory)
        return E_FAIL;
    std::string commandLine = "HH ";
    appendHelpFile(commandLine, *directory, bstrHelpContext);
    // A failed start is not reported: the call still returns S_OK.
    startViewer(commandLine);
    return S_OK;
}

HRESULT CShowHelp::ShowHelp2(BSTR bstrHelpContext, BSTR bstrParams) {
    const auto directory = helpDirectory();
    if (!directory)
        return E_FAIL;
    // The options keep their space even when empty: "HH  C:\...".
    std::string commandLine = "HH " + BstrAnsi::toAnsi(bstrParams) + " ";
    appendHelpFile(commandLine, *directory, bstrHelpContext);
    startViewer(commandLine);
    return S_OK;
}

std::optional<std::string> CShowHelp::helpDirectory() {
    HMODULE module = nullptr;
    // The address of a function in this module picks the module holding this code, not the host
    // executable; with the refcount unchanged, no FreeLibrary is owed.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&CShowHelp::helpDirectory), &module)) {
        return std::nullopt;
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A path cut off at the buffer's end names some other folder.
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    PathRemoveFileSpecA(path);
    return std::string(path);
}

void CShowHelp::appendHelpFile(std::string& commandLine, const std::string& directory,
                               BSTR bstrHelpContext) {
    commandLine += directory;
    // A drive root already ends with the separator.
    if (commandLine.empty() || commandLine.back() != '\\')
        commandLine += '\\';
    commandLine += BstrAnsi::toAnsi(bstrHelpContext);
}

void CShowHelp::startViewer(const std::string& commandLine) {
    std::lock_guard lock(g_viewerLock);
    if (g_viewerProcess) {
        CloseHandle(g_viewerProcess);
        g_viewerProcess = nullptr;
        if (g_viewerThread) {
            // Closing the handles alone would leave the viewer running, so its first thread's
            // message loop is asked to stop.
            PostThreadMessageA(g_viewerThreadId, WM_QUIT, 0, 0);
            CloseHandle(g_viewerThread);
            g_viewerThread = nullptr;
        }
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started = {};
    // CreateProcessA may write into the command line it is given.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // With no application name, the first token, HH, is found through the usual search, and no
    // handles are inherited. On failure the globals stay null, because the old viewer was already
    // released above.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        return;
    }
    g_viewerProcess = started.hProcess;
    g_viewerThread = started.hThread;
    g_viewerThreadId = started.dwThreadId;
}

void CShowHelp::forgetViewer() {
    std::lock_guard lock(g_viewerLock);
    if (g_viewerProcess) {
        CloseHandle(g_viewerProcess);
        g_viewerProcess = nullptr;
    }
    if (g_viewerThread) {
        CloseHandle(g_viewerThread);
        g_viewerThread = nullptr;
    }
}
