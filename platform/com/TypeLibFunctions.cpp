/*
 * Loads, looks up and registers type libraries against the registry's classes root. LoadTypeLib
 * turns the given name into a Linux path, gets or loads the module with dlopen, decodes the
 * module's TYPELIB 1 resource into a TypeLibImage, and otherwise falls back to the descriptors
 * idlgen generated for that module. Either result is wrapped in a DescriptorTypeLib, which
 * receives the module handle. RegisterTypeLib writes the TypeLib version key and an Interface key
 * for each automation interface. QueryPathOfRegTypeLib and LoadRegTypeLib read the stored win32
 * path back, and UnRegisterTypeLib deletes interface keys whose TypeLib value and version match
 * before removing the version key.
 */
#include "platform/com/TypeLibFunctions.h"

#include "platform/com/Bstr.h"
#include "platform/com/ClassesRoot.h"
#include "platform/com/DescriptorTypeLib.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibImage.h"
#include "platform/com/TypeLibRegistration.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/ResourceDirectory.h"
#include "platform/nls/Ansi.h"
#include "platform/registry/Registry.h"

#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <link.h>
#include <optional>
#include <string>
#include <vector>

using sarnet::Ansi;
using sarnet::com::ClassesRoot;
using sarnet::com::DescriptorTypeLib;
using sarnet::com::TypeLibImage;
using sarnet::com::TypeLibRegistration;

namespace {

// Class ids written under ProxyStubClsid and ProxyStubClsid32; registerInterface chooses between
// them from the interface's type flags.
const char* const kDispatchProxy = "{00020420-0000-0000-C000-000000000046}";
const char* const kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

// Null becomes an empty string, so BSTRs that came back null (such as a name GetDocumentation did
// not fill) can be passed straight in.
std::string narrow(LPCOLESTR text) {
    return text ? Ansi::utf16ToUtf8(text) : std::string();
}

// Lowercase hex with no prefix: versionKey for major 1 and minor 10 gives "TypeLib\<guid
// text>\1.a", and LCID 0x409 becomes "409".
std::string hex(unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

std::string versionKey(REFGUID libid, unsigned major, unsigned minor) {
    return "TypeLib\\" + sarnet::com::guidToString(libid) + "\\" + hex(major) + "." + hex(minor);
}

// Writes a REG_SZ whose size counts the terminating NUL; a null name sets the key's default value.
// Returns false if creating the key or writing the value fails, and the key is closed in both
// cases.
bool setValue(const std::string& subKey, const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The first query gets the type and size, the second the data. The result is cut to the returned
// size, so a size that grew between the calls cannot reach past the buffer, and trailing NULs are
// dropped; a value stored as 9 bytes including its terminator comes back as 8 characters. Returns
// nullopt for a missing key or value, a non-string type, or a failed second read.
std::optional<std::string> readValue(const std::string& subKey, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> value;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string data(size, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &size) == ERROR_SUCCESS) {
            data.resize(std::min<std::size_t>(size, data.size()));
            while (!data.empty() && data.back() == '\0') {
                data.pop_back();
            }
            value = data;
        }
    }
    RegCloseKey(key);
    return value;
}

// Enumeration stops at the first index that fails, whether the list has ended or a name is longer
// than the 256-byte buffer. A key that cannot be opened yields an empty list.
std::vector<std::string> subKeys(HKEY root, const std::string& subKey) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// Compares byte by byte in ASCII case, so GUID strings that differ only in hex letter case are
// treated as equal.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A module path as given to LoadTypeLib: a Linux path, or a Windows path into the prefix.
std::optional<std::filesystem::path> modulePath(LPCOLESTR file) {
    // A null or empty name gives nullopt. A leading '/' marks a Linux path that is used as it is;
    // anything else goes through PathMapper.
    std::string text = narrow(file);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text[0] == '/') {
        return std::filesystem::path(text);
    }
    return sarnet::PathMapper::toUnix(text);
}

// The BSTR wrapper these functions need: freed on every path.
class BstrHolder {
public:
    ~BstrHolder() { SysFreeString(m_bstr); }
    BSTR* put() { return &m_bstr; }
    LPCOLESTR get() const { return m_bstr; }
    bool empty() const { return SysStringLen(m_bstr) == 0; }

private:
    BSTR m_bstr = nullptr;
};

// Only dispinterfaces and interfaces flagged FOLEAUTOMATION are written; any other kind returns
// S_OK without writing. The five writes stop at the first one that fails, which gives
// TYPE_E_REGISTRYACCESS. The result of GetDocumentation is ignored, so a missing name leaves the
// Interface key's default value empty.
HRESULT registerInterface(ITypeLib* library, UINT index, const std::string& libid,
                          const std::string& version) {
    ITypeInfo* info = nullptr;
    HRESULT hr = library->GetTypeInfo(index, &info);
    if (FAILED(hr)) {
        return hr;
    }
    TYPEATTR* attr = nullptr;
    hr = info->GetTypeAttr(&attr);
    if (FAILED(hr)) {
        info->Release();
        return hr;
    }
    bool automation =
        attr->typekind == TKIND_DISPATCH ||
        (attr->typekind == TKIND_INTERFACE && (attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION));
    if (automation) {
        BstrHolder name;
        library->GetDocumentation(static_cast<INT>(index), name.put(), nullptr, nullptr, nullptr);
        std::string key = "Interface\\" + sarnet::com::guidToString(attr->guid);
        // An interface that reaches this point always has FOLEAUTOMATION, so it always gets
        // kAutomationProxy; kDispatchProxy goes only to a dispinterface that has neither FDUAL nor
        // FOLEAUTOMATION.
        const char* proxy = (attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION))
                                ? kAutomationProxy
                                : kDispatchProxy;
        bool ok = setValue(key, nullptr, narrow(name.get())) &&
                  setValue(key + "\\ProxyStubClsid", nullptr, proxy) &&
                  setValue(key + "\\ProxyStubClsid32", nullptr, proxy) &&
                  setValue(key + "\\TypeLib", nullptr, libid) &&
                  setValue(key + "\\TypeLib", "Version", version);
        hr = ok ? S_OK : TYPE_E_REGISTRYACCESS;
    }
    info->ReleaseTypeAttr(attr);
    info->Release();
    return hr;
}

// The module's own resource table, read through its dlopen handle: asking the module list
// would list the module, and so keep mapped one that only LoadTypeLib loaded.
const SarnetResourceEntry* resourceTable(void* module) {
    link_map* map = nullptr;
    // l_ld is the module's own dynamic section, so dladdr on it gives the module's base; a table
    // whose base differs comes from a dependency and is rejected.
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        return nullptr;
    }
    // dlsym also searches the module's dependencies; only the module's own table counts.
    void* table = dlsym(module, SARNET_RESOURCE_TABLE_SYMBOL);
    Dl_info own{};
    Dl_info found{};
    if (!table || dladdr(map->l_ld, &own) == 0 || dladdr(table, &found) == 0 ||
        own.dli_fbase != found.dli_fbase) {
        return nullptr;
    }
    return static_cast<const SarnetResourceEntry*>(table);
}

// The module's type library as it carries it, resource TYPELIB 1: S_OK with the decoded
// library, S_FALSE when the module has no such resource, or why the resource is unusable.
// `module` is the module's dlopen handle, null for the program.
HRESULT resourceTypeLib(const std::filesystem::path& path, void* module,
                        std::shared_ptr<TypeLibImage>& image) {
    // With a handle, the resource comes from the module's linked table; without one, only the
    // running program itself can supply the resource.
    if (module) {
        const SarnetResourceEntry* table = resourceTable(module);
        if (!table) {
            return S_FALSE;
        }
        sarnet::ResourceDirectory resources(table);
        sarnet::ResourceDirectory::Miss miss = sarnet::ResourceDirectory::Miss::None;
        const SarnetResourceEntry* entry =
            resources.find(sarnet::ResourceDirectory::keyOf(0, "TYPELIB"),
                           sarnet::ResourceDirectory::keyOf(1, {}), miss);
        if (!entry) {
            return S_FALSE;
        }
        // The entry covers the bytes from begin up to end; decoding problems come back as decode's
        // own HRESULT.
        return TypeLibImage::decode(entry->begin,
                                    static_cast<std::size_t>(entry->end - entry->begin), image);
    }
    std::error_code error;
    // When the path cannot be compared, `equivalent` returns false and the result is S_FALSE.
    if (!std::filesystem::equivalent(path, "/proc/self/exe", error)) {
        return S_FALSE;
    }
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(1), "TYPELIB");
    if (!resource) {
        return S_FALSE;
    }
    const void* bytes = LockResource(LoadResource(program, resource));
    DWORD size = SizeofResource(program, resource);
    // A resource that was found but yields no bytes while having a nonzero size is an error; a
    // zero-size resource is still passed on to decode.
    if (!bytes && size != 0) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    return TypeLibImage::decode(bytes, size, image);
}

} // namespace

// Sets *pptlib to null first, so every failure leaves it null.
STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    if (!pptlib) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    std::optional<std::filesystem::path> path = modulePath(szFile);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    // Keep the module loaded while the library is in use; the main program needs no handle.
    void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto libraries = TypeLibRegistration::forModule(*path);
    // The module is loaded only when it is not loaded yet and has no registrations, and the lookup
    // is repeated after loading. If registrations exist but the module is not loaded, module stays
    // null, and only the program's own resource can then be read.
    if (libraries.empty() && !module) {
        module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
        libraries = TypeLibRegistration::forModule(*path);
    }
    // The resource is the type library; the generated descriptors stand in for a module that
    // carries none, and lend the decoded members their calls into the module's vtables.
    std::shared_ptr<TypeLibImage> image;
    HRESULT hr = resourceTypeLib(*path, module, image);
    DescriptorTypeLib* library = nullptr;
    // Every generated library for the module lends its thunks to the decoded image before the
    // DescriptorTypeLib takes over the image and the handle.
    if (hr == S_OK) {
        for (const auto* generated : libraries) {
            image->adoptThunks(*generated);
        }
        library = DescriptorTypeLib::create(std::move(image), module);
        hr = library ? S_OK : E_OUTOFMEMORY;
    } else if (hr == S_FALSE) {
        library =
            libraries.empty() ? nullptr : DescriptorTypeLib::create(*libraries.front(), module);
        hr = libraries.empty() ? TYPE_E_CANTLOADLIBRARY : library ? S_OK : E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        // The handle is closed only on failure; on success it has gone to the library.
        if (module) {
            dlclose(module);
        }
        return hr;
    }
    *pptlib = library;
    return S_OK;
}

// The file name is registered as the module path, so the help folder is that file's folder. If
// registration fails, the library that was loaded is released and the output is set back to null.
// REGKIND_DEFAULT and REGKIND_NONE only load.
STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
    HRESULT hr = LoadTypeLib(szFile, pptlib);
    if (SUCCEEDED(hr) && regkind == REGKIND_REGISTER) {
        hr = RegisterTypeLib(*pptlib, szFile, nullptr);
        if (FAILED(hr)) {
            (*pptlib)->Release();
            *pptlib = nullptr;
        }
    }
    return hr;
}

STDAPI QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid,
                             BSTR* lpbstrPathName) {
    if (!lpbstrPathName) {
        return E_INVALIDARG;
    }
    *lpbstrPathName = nullptr;
    std::string base = versionKey(guid, wMaj, wMin);
    // The exact locale, then the neutral one, then English.
    for (LCID tried : {lcid, LCID{0}, LCID{9}}) {
        if (auto path = readValue(base + "\\" + hex(tried) + "\\win32", nullptr)) {
            *lpbstrPathName = SysAllocString(Ansi::utf8ToUtf16(*path).c_str());
            return *lpbstrPathName ? S_OK : E_OUTOFMEMORY;
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

STDAPI LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
    if (!pptlib) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    // The path is freed only after LoadTypeLib has returned, which is the only place that reads
    // it.
    BstrHolder path;
    HRESULT hr = QueryPathOfRegTypeLib(rguid, wVerMajor, wVerMinor, lcid, path.put());
    if (FAILED(hr)) {
        return hr;
    }
    return LoadTypeLib(path.get(), pptlib);
}

STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (!ptlib || !szFullPath) {
        return E_INVALIDARG;
    }
    // The attributes are copied out so that the struct can be released before any registry write.
    TLIBATTR* attr = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&attr);
    if (FAILED(hr)) {
        return hr;
    }
    std::string libid = sarnet::com::guidToString(attr->guid);
    std::string version = hex(attr->wMajorVerNum) + "." + hex(attr->wMinorVerNum);
    std::string base = versionKey(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum);
    LCID lcid = attr->lcid;
    WORD flags = attr->wLibFlags;
    ptlib->ReleaseTLibAttr(attr);

    BstrHolder name;
    BstrHolder doc;
    // Index -1 asks for the library itself; the description is the doc string, or the name when
    // the doc string is empty.
    ptlib->GetDocumentation(-1, name.put(), doc.put(), nullptr, nullptr);
    std::string path = narrow(szFullPath);
    std::string helpDir;
    if (szHelpDir) {
        helpDir = narrow(szHelpDir);
    } else {
        // From "C:\lib\x.dll" the help folder is "C:\lib"; a path with no separator leaves it
        // empty.
        std::size_t slash = path.find_last_of("\\/");
        helpDir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    bool ok = setValue(base, nullptr, narrow(doc.empty() ? name.get() : doc.get())) &&
              setValue(base + "\\" + hex(lcid) + "\\win32", nullptr, path) &&
              setValue(base + "\\FLAGS", nullptr, std::to_string(flags)) &&
              setValue(base + "\\HELPDIR", nullptr, helpDir);
    if (!ok) {
        return TYPE_E_REGISTRYACCESS;
    }
    UINT count = ptlib->GetTypeInfoCount();
    // The first interface that fails ends the loop and returns its error; library keys already
    // written stay in place.
    for (UINT i = 0; i < count; ++i) {
        hr = registerInterface(ptlib, i, libid, version);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                         SYSKIND syskind) {
    std::string libid = sarnet::com::guidToString(libID);
    std::string version = hex(wVerMajor) + "." + hex(wVerMinor);
    std::string base = versionKey(libID, wVerMajor, wVerMinor);
    HKEY key = nullptr;
    // A version that was never registered fails here before anything is deleted.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, base.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return TYPE_E_REGISTRYACCESS;
    }
    RegCloseKey(key);
    // The interfaces that name this library and version.
    for (const auto& iid : subKeys(HKEY_CLASSES_ROOT, "Interface")) {
        std::string typeLibKey = "Interface\\" + iid + "\\TypeLib";
        auto owner = readValue(typeLibKey, nullptr);
        auto ownerVersion = readValue(typeLibKey, "Version");
        // The library id is compared ignoring case, but the version must match the hex text
        // exactly, such as "1.a".
        if (owner && equalsIgnoringCase(*owner, libid) && ownerVersion &&
            *ownerVersion == version) {
            ClassesRoot::deleteTree("Interface\\" + iid);
        }
    }
    (void)lcid;
    (void)syskind;
    // Deletes the whole version key, every locale under it included, because lcid is not used.
    ClassesRoot::deleteTree(base);
    std::string libraryKey = "TypeLib\\" + libid;
    // The library key is removed only when no version is left under it.
    if (subKeys(HKEY_CLASSES_ROOT, libraryKey).empty()) {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, libraryKey.c_str());
    }
    return S_OK;
}
