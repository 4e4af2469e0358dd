/*
 * Resolves a class identifier to its registered in-process module and threading model, and calls
 * that module's DllGetClassObject. getClassObject runs lookup, checks the model against the
 * caller's apartment with suits, and then either hands the call to the installed cross-apartment
 * activator or gets the entry point through classObjectEntry. Each module is loaded at most once
 * per process, keyed by its lower-cased path. The list of loaded modules and the activator are
 * process-wide state behind one mutex, while loading modules and calling into them happen outside
 * that mutex. freeUnused drops modules whose DllCanUnloadNow agrees, and a later classObjectEntry
 * for the same path loads the module again.
 */
#include "platform/com/InprocServers.h"

#include "platform/com/ClassesRoot.h"
#include "platform/com/Guid.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace sarnet::com {

namespace {

struct LoadedServer {
    std::string key; // the path as registered, lower case: one load per module
    HMODULE module = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
};

// Guards both the loaded-module list and the activator; the function-local statics below are
// created on first use.
std::mutex g_mutex;
std::vector<LoadedServer>& loadedServers() {
    static std::vector<LoadedServer> servers;
    return servers;
}
CrossApartmentActivator& activator() {
    static CrossApartmentActivator function;
    return function;
}

// Lowers only A to Z, so paths that differ only in letter case share one list entry; other bytes,
// including non-ASCII ones, stay as they are.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// Matching ignores case, so "Apartment" and "APARTMENT" both give Apartment; a missing value and
// any unknown spelling both give Single.
ThreadingModel parseThreadingModel(const std::optional<std::string>& value) {
    if (!value)
        return ThreadingModel::Single;
    std::string model = lowerCase(*value);
    if (model == "apartment")
        return ThreadingModel::Apartment;
    if (model == "free")
        return ThreadingModel::Free;
    if (model == "both")
        return ThreadingModel::Both;
    if (model == "neutral")
        return ThreadingModel::Neutral;
    return ThreadingModel::Single;
}

// Registrations sometimes quote the path.
std::string unquote(std::string path) {
    // Only a pair of quotes around the whole path is removed: "\"x.dll\"" becomes x.dll, while a
    // lone leading quote is kept.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

HRESULT loadFailure() {
    DWORD error = GetLastError();
    // SetLastError(ERROR_SUCCESS) before the load lets a zero here mean that the loader set no
    // code; that case becomes CO_E_DLLNOTFOUND, because HRESULT_FROM_WIN32(0) would be S_OK.
    return error ? HRESULT_FROM_WIN32(error) : CO_E_DLLNOTFOUND;
}

} // namespace

HRESULT InprocServers::lookup(REFCLSID clsid, InprocServerRegistration& registration) {
    // The default value of this key, read with a null value name, holds the module path, and its
    // ThreadingModel value holds the model.
    std::string key = "CLSID\\" + guidToString(clsid) + "\\InprocServer32";
    auto path = ClassesRoot::readString(key, nullptr);
    // A value that is only a pair of quotes counts as missing as well.
    if (!path || unquote(*path).empty())
        return REGDB_E_CLASSNOTREG;
    registration.path = unquote(*path);
    registration.threadingModel =
        parseThreadingModel(ClassesRoot::readString(key, "ThreadingModel"));
    return S_OK;
}

// Both and Neutral fit any apartment, Free fits only the multithreaded one, and Single and
// Apartment fit only a single-threaded caller.
bool InprocServers::suits(ThreadingModel model, ApartmentKind caller) {
    switch (model) {
    case ThreadingModel::Both:
    case ThreadingModel::Neutral:
        return true;
    case ThreadingModel::Free:
        return caller == ApartmentKind::MultiThreaded;
    default:
        return caller == ApartmentKind::SingleThreaded;
    }
}

HRESULT InprocServers::getClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    InprocServerRegistration registration;
    HRESULT hr = lookup(clsid, registration);
    if (FAILED(hr))
        return hr;
    // Objects whose threading model does not fit the caller's apartment belong in another
    // apartment, reached through a proxy. Until an activator provides that, the object lives
    // in the caller's apartment.
    if (!suits(registration.threadingModel, Apartment::effective())) {
        // The activator is copied under the lock and called after the lock is released, so it may
        // call back into this class without deadlocking on the non-recursive mutex.
        CrossApartmentActivator cross;
        {
            std::lock_guard lock(g_mutex);
            cross = activator();
        }
        if (cross)
            return cross(registration, clsid, riid, ppv);
    }
    LPFNGETCLASSOBJECT entry = nullptr;
    hr = classObjectEntry(registration.path, entry);
    if (FAILED(hr))
        return hr;
    return entry(clsid, riid, ppv);
}

// Checks the list under the lock, loads outside it, then checks again under the lock before
// adding. Two racing threads therefore end with one list entry, and the extra load is released.
HRESULT InprocServers::classObjectEntry(const std::string& path, LPFNGETCLASSOBJECT& entry) {
    entry = nullptr;
    std::string key = lowerCase(path);
    {
        std::lock_guard lock(g_mutex);
        for (const LoadedServer& server : loadedServers()) {
            if (server.key == key) {
                entry = server.getClassObject;
                return S_OK;
            }
        }
    }
    // Loaded without the lock: the module's start-up code may use COM itself.
    SetLastError(ERROR_SUCCESS);
    // The loader gets the path in its registered case; only the list key is lowered.
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module)
        return loadFailure();
    auto getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    // A module without the export is released at once and never enters the list.
    if (!getClassObject) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    std::lock_guard lock(g_mutex);
    for (const LoadedServer& server : loadedServers()) {
        if (server.key == key) {
            // Another thread loaded it meanwhile: keep one load.
            FreeLibrary(module);
            entry = server.getClassObject;
            return S_OK;
        }
    }
    loadedServers().push_back(LoadedServer{key, module, getClassObject});
    entry = getClassObject;
    return S_OK;
}

void InprocServers::freeUnused() {
    // Works on a copy so that each DllCanUnloadNow call runs without the lock held.
    std::vector<LoadedServer> snapshot;
    {
        std::lock_guard lock(g_mutex);
        snapshot = loadedServers();
    }
    for (const LoadedServer& server : snapshot) {
        auto canUnloadNow =
            reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(server.module, "DllCanUnloadNow"));
        // A module that cannot say stays loaded.
        if (!canUnloadNow || canUnloadNow() != S_OK)
            continue;
        bool removed = false;
        {
            std::lock_guard lock(g_mutex);
            auto& servers = loadedServers();
            // The entry is looked up again by module handle because another thread may have
            // removed it since the copy was taken; only the thread that erases it frees the
            // module.
            auto it = std::find_if(servers.begin(), servers.end(), [&](const LoadedServer& s) {
                return s.module == server.module;
            });
            if (it != servers.end()) {
                servers.erase(it);
                removed = true;
            }
        }
        if (removed)
            FreeLibrary(server.module);
    }
}

size_t InprocServers::loadedCount() {
    std::lock_guard lock(g_mutex);
    return loadedServers().size();
}

// Replacing or clearing the activator does not affect a call that has already copied the previous
// one.
void InprocServers::setCrossApartmentActivator(CrossApartmentActivator function) {
    std::lock_guard lock(g_mutex);
    activator() = std::move(function);
}

} // namespace sarnet::com
