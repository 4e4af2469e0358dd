/*
 * Carries out one run of the registration tool. It parses the options, initialises COM once, then
 * for each module in turn loads it, looks up the entry points the options ask for, calls them in
 * order and reports the outcome. Every message goes through say, which prints nothing once parse
 * has reported /s. Each failure stops the run with its own exit code, and COM is uninitialised
 * after the module loop on every path that got past CoInitialize.
 */
#include "tools/regsvr32/Regsvr32.h"

#include "platform/com/ComApi.h"
#include "platform/com/ComErrors.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"
#include "platform/nls/Ansi.h"

#include <cstdio>
#include <memory>
#include <type_traits>

namespace sarnet::tools {

namespace {

using ServerEntry = HRESULT (*)();
using InstallEntry = HRESULT (*)(BOOL install, LPCWSTR commandLine);
using ModulePtr = std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)>;

// Formats an HRESULT as 0x followed by eight lower-case hex digits, the form shown after "Return
// code was".
std::string hex(HRESULT value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// The three not-found codes share one wording; any other code is shown in hex.
std::string loadFailure(DWORD error) {
    if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
        error == ERROR_PATH_NOT_FOUND) {
        return "The specified module could not be found.";
    }
    return "GetLastError returns " + hex(static_cast<HRESULT>(error)) + ".";
}

// A module named by its Linux path is loaded by its Windows name, as any other.
std::string windowsName(const std::string& module) {
    return module.starts_with('/') ? PathMapper::toWindows(module) : module;
}

} // namespace

// Each message gets a newline and is flushed at once, so it appears in order before the next
// module is loaded.
void Regsvr32::say(const std::string& text) {
    if (!m_silent) {
        m_out << text << "\n";
        m_out.flush();
    }
}

int Regsvr32::run(const std::vector<std::string>& arguments) {
    std::string error;
    // parse sets m_silent even when it fails, so a rejected command line with /s prints nothing,
    // not even the usage.
    const auto options = Regsvr32Options::parse(arguments, error, m_silent);
    if (!options) {
        if (!m_silent) {
            m_out << error;
            m_out.flush();
        }
        return BadArguments;
    }
    if (const HRESULT hr = CoInitialize(nullptr); FAILED(hr)) {
        say("CoInitialize failed.\nReturn code was: " + hex(hr));
        return OleInitializeFailed;
    }
    int result = Success;
    // Modules run in command-line order; the first result other than Success ends the loop and
    // becomes the exit code.
    for (const auto& module : options->modules) {
        result = runModule(*options, module);
        if (result != Success) {
            break;
        }
    }
    CoUninitialize();
    return result;
}

int Regsvr32::runModule(const Regsvr32Options& options, const std::string& module) {
    // The module is loaded by its Windows name but named as given in every message; FreeLibrary
    // runs when runModule returns, on every path.
    const ModulePtr library(LoadLibraryA(windowsName(module).c_str()), &FreeLibrary);
    if (!library) {
        say("LoadLibrary(\"" + module + "\") failed - " + loadFailure(GetLastError()));
        return LoadFailed;
    }
    // With /n the server entry point is never looked up, so a module that lacks one can still be
    // installed.
    const bool callServer = !options.noRegister;
    const char* serverName = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto server =
        callServer ? reinterpret_cast<ServerEntry>(GetProcAddress(library.get(), serverName))
                   : nullptr;
    const auto install =
        options.install
            ? reinterpret_cast<InstallEntry>(GetProcAddress(library.get(), "DllInstall"))
            : nullptr;
    // The server entry point is checked first, so when both are missing the message names it. The
    // closing word of the message follows /u even when only DllInstall is missing.
    const char* missing = callServer && server == nullptr         ? serverName
                          : options.install && install == nullptr ? "DllInstall"
                                                                  : nullptr;
    if (missing != nullptr) {
        say(module + " was loaded, but the " + missing +
            " entry point was not found.\n\nThis file can not be " +
            (options.unregister ? "unregistered." : "registered."));
        return EntryPointMissing;
    }
    // Installing follows registration; uninstalling comes before unregistration.
    const std::u16string commandLine = Ansi::toUtf16(options.installCommandLine);
    // DllInstall gets TRUE to install and FALSE to uninstall, together with the /i: text converted
    // to UTF-16.
    const auto callInstall = [&] {
        return install(options.unregister ? FALSE : TRUE, commandLine.c_str());
    };
    if (install != nullptr && options.unregister) {
        if (const HRESULT hr = callInstall(); FAILED(hr)) {
            say("DllInstall in " + module + " failed.\nReturn code was: " + hex(hr));
            return CallFailed;
        }
    }
    if (server != nullptr) {
        if (const HRESULT hr = server(); FAILED(hr)) {
            say(std::string(serverName) + " in " + module +
                " failed.\nReturn code was: " + hex(hr));
            return CallFailed;
        }
    }
    if (install != nullptr && !options.unregister) {
        if (const HRESULT hr = callInstall(); FAILED(hr)) {
            say("DllInstall in " + module + " failed.\nReturn code was: " + hex(hr));
            return CallFailed;
        }
    }
    // Names what ran: both entry points, the server alone, or DllInstall alone when /n left server
    // null.
    const std::string called = server != nullptr && install != nullptr
                                   ? std::string(serverName) + " and DllInstall"
                               : server != nullptr ? std::string(serverName)
                                                   : std::string("DllInstall");
    say(called + " in " + module + " succeeded.");
    return Success;
}

} // namespace sarnet::tools
