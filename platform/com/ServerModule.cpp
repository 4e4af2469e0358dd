/*
 * Implements ServerModule: finding the module that holds the object, handing out class factories
 * by CLSID, and self-registration. Registration runs each registry script through a Registrar with
 * that script's replacements, then loads the module's own file as a type library and registers it.
 * Unregistration removes the type library first, then runs the scripts in reverse order, and keeps
 * the first failure. LibraryRef releases a loaded type library on every path out of a registration
 * step.
 */
#include "platform/com/ServerModule.h"

#include "platform/com/Registrar.h"
#include "platform/com/TypeLibFunctions.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/nls/Ansi.h"

namespace sarnet::com {

namespace {

// Owns a type library reference for the length of one registration step.
class LibraryRef {
public:
    LibraryRef() = default;
    // Copying is deleted so that the library is released exactly once.
    LibraryRef(const LibraryRef&) = delete;
    LibraryRef& operator=(const LibraryRef&) = delete;
    ~LibraryRef() {
        if (m_library)
            m_library->Release();
    }
    // Hands LoadTypeLib the slot to fill; it is used on a fresh object, whose slot is still null.
    ITypeLib** out() { return &m_library; }
    ITypeLib* get() const { return m_library; }

private:
    ITypeLib* m_library = nullptr;
};

// Falls back to E_FAIL when the failing call left no error code, so that a failure is never
// reported as success.
HRESULT lastErrorResult() {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

} // namespace

ServerModule::ServerModule(std::vector<ClassEntry> classes) : m_classes(std::move(classes)) {}

HMODULE ServerModule::handle() const {
    HMODULE module = nullptr;
    // Looks up the module that contains this object's own address. UNCHANGED_REFCOUNT takes no
    // reference, so there is nothing to free, and the handle is good only while the module stays
    // loaded.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(this), &module))
        return nullptr;
    return module;
}

std::string ServerModule::path() const {
    const HMODULE module = handle();
    return module ? pathOf(module) : std::string();
}

std::string ServerModule::pathOf(HMODULE module) {
    // The buffer starts at MAX_PATH and doubles while the name fills it. For a 300-character path,
    // the first call returns 260, the size of the buffer, so the buffer grows to 520; the next
    // call returns 300 and the string is cut to that length.
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        // Zero means the call failed. The empty string tells callers to read the last error.
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Searches the class table in order, and the first entry whose CLSID matches builds the factory.
// That entry is passed the module's lock.
HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& entry : m_classes) {
        if (entry.clsid == clsid)
            return entry.createFactory(m_lock, riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::runScript(const Script& script, bool registering) const {
    const HMODULE module = handle();
    if (!module)
        return lastErrorResult();
    Registrar registrar;
    // Replacements are added in the order the script lists them. The first failure stops the run
    // before the resource is read.
    for (const auto& [name, value] : script.replacements) {
        const HRESULT hr = registrar.addReplacement(name, value);
        if (FAILED(hr))
            return hr;
    }
    // Turns the numeric id into the pointer form that resource lookup takes; the script is read
    // from the module's own REGISTRY resources.
    LPCSTR id = MAKEINTRESOURCEA(script.resourceId);
    return registering ? registrar.resourceRegister(module, id, "REGISTRY")
                       : registrar.resourceUnregister(module, id, "REGISTRY");
}

HRESULT ServerModule::registerScript(const Script& script) const {
    return runScript(script, true);
}

HRESULT ServerModule::unregisterScript(const Script& script) const {
    return runScript(script, false);
}

HRESULT ServerModule::registerTypeLib() const {
    const std::string modulePath = path();
    if (modulePath.empty())
        return lastErrorResult();
    // LoadTypeLib and RegisterTypeLib take wide strings, and the same module path is recorded as
    // the library's location.
    const std::u16string widePath = Ansi::toUtf16(modulePath);
    LibraryRef library;
    const HRESULT hr = LoadTypeLib(widePath.c_str(), library.out());
    if (FAILED(hr))
        return hr;
    return RegisterTypeLib(library.get(), widePath.c_str(), nullptr);
}

HRESULT ServerModule::unregisterTypeLib() const {
    const std::string modulePath = path();
    if (modulePath.empty())
        return lastErrorResult();
    const std::u16string widePath = Ansi::toUtf16(modulePath);
    LibraryRef library;
    HRESULT hr = LoadTypeLib(widePath.c_str(), library.out());
    if (FAILED(hr))
        return hr;
    TLIBATTR* attributes = nullptr;
    hr = library.get()->GetLibAttr(&attributes);
    if (FAILED(hr))
        return hr;
    // The attributes are copied before ReleaseTLibAttr frees them, because UnRegisterTypeLib still
    // needs the GUID, version, locale and system kind.
    const TLIBATTR copy = *attributes;
    library.get()->ReleaseTLibAttr(attributes);
    return UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid,
                             copy.syskind);
}

// The type library is registered only after every script has succeeded.
HRESULT ServerModule::registerServer(const std::vector<Script>& scripts) const {
    for (const Script& script : scripts) {
        const HRESULT hr = registerScript(script);
        if (FAILED(hr))
            return hr;
    }
    return registerTypeLib();
}

HRESULT ServerModule::unregisterServer(const std::vector<Script>& scripts) const {
    // first holds the type library's result. A script result replaces it only while it still shows
    // success, so the earliest failure survives, and every script still runs. With scripts A and
    // B, where the type library succeeds and both scripts fail, B runs first and B's error is
    // returned.
    HRESULT first = unregisterTypeLib();
    for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
        const HRESULT hr = unregisterScript(*it);
        if (SUCCEEDED(first))
            first = hr;
    }
    return first;
}

} // namespace sarnet::com
