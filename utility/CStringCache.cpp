/*
 * Keeps a process-wide table of ANSI name/value strings behind one mutex; Set and Get convert
 * BSTRs and call store and take, which search the table linearly under the lock. Get reads a value
 * once: take moves it out and blanks the slot, so a second Get of that name finds nothing and a
 * later Set of it appends a new slot. hlpGetXMLStrFromFile does not use the table; it loads an XML
 * file through a DOM document object and returns its text.
 */
#include "utility/CStringCache.h"

#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/xml/XmlDom.h"
#include "utility/BstrAnsi.h"

#include <mutex>
#include <new>
#include <vector>

namespace {

// The process's table: two sequences that grow together, slot i being (name i, value i).
// Objects on several threads share it, so every access holds the one lock.
std::mutex g_tableLock;
std::vector<std::string> g_names;  // guarded by g_tableLock
std::vector<std::string> g_values; // guarded by g_tableLock

} // namespace

const sarnet::com::ObjectClass& CStringCache::objectClass() {
    static const sarnet::com::ObjectClass objectClass = [] {
        sarnet::com::ObjectClass c;
        c.clsid = CLSID_StringCache;
        return c;
    }();
    return objectClass;
}

HRESULT CStringCache::Set(BSTR bstrName, BSTR bstrString) {
    try {
        // Conversion or growth can throw bad_alloc, including the exception store rethrows, and it
        // becomes E_OUTOFMEMORY.
        store(BstrAnsi::toAnsi(bstrName), BstrAnsi::toAnsi(bstrString));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CStringCache::Get(BSTR bstrName, BSTR* bstrRet) {
    if (!bstrRet)
        return E_POINTER;
    std::string value;
    try {
        // An absent name returns S_OK and leaves *bstrRet as the caller set it.
        if (!take(BstrAnsi::toAnsi(bstrName), value))
            return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    BSTR result = BstrAnsi::toBstr(value);
    if (!result)
        return E_OUTOFMEMORY;
    *bstrRet = result;
    return S_OK;
}

HRESULT CStringCache::hlpGetXMLStrFromFile(BSTR bstrXMLFile, BSTR* bstrXMLStr) {
    if (!bstrXMLFile)
        return E_FAIL;
    if (!bstrXMLStr)
        return E_POINTER;
    sarnet::com::ComPtr<IXMLDOMDocument> document;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IXMLDOMDocument, document.putVoid())) ||
        !document) {
        return E_FAIL;
    }
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // A copy goes into the VARIANT, so VariantClear frees the copy rather than the caller's
    // string.
    source.bstrVal = SysAllocStringLen(bstrXMLFile, SysStringLen(bstrXMLFile));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (source.bstrVal)
        document->load(source, &loaded);
    VariantClear(&source);
    if (loaded == VARIANT_FALSE)
        return E_FAIL;
    return document->get_xml(bstrXMLStr);
}

size_t CStringCache::slotCount() {
    std::lock_guard lock(g_tableLock);
    return g_names.size();
}

void CStringCache::store(const std::string& name, const std::string& value) {
    std::lock_guard lock(g_tableLock);
    for (size_t i = 0; i < g_names.size(); ++i) {
        if (g_names[i] == name) {
            g_values[i] = value;
            return;
        }
    }
    // Both sequences grow, or neither does.
    g_names.push_back(name);
    try {
        g_values.push_back(value);
    } catch (...) {
        // Removes the name again so both sequences keep the same size before the exception reaches
        // Set.
        g_names.pop_back();
        throw;
    }
}

bool CStringCache::take(const std::string& name, std::string& value) {
    std::lock_guard lock(g_tableLock);
    for (size_t i = 0; i < g_names.size(); ++i) {
        if (g_names[i] == name) {
            // Example: Set("a","1") then Get("a") yields "1" and leaves slot 0 as ("", "");
            // Set("a","2") then appends slot 1, so slotCount is 2.
            value = std::move(g_values[i]);
            g_names[i].clear();
            g_values[i].clear();
            return true;
        }
    }
    return false;
}
