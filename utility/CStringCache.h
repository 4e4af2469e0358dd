// StringCache: pages of one browser process hand named strings to each other through it. The
// table is one per process and shared by every object on every thread; a taken entry leaves
// its slot behind, emptied, and slots are only ever appended.
#pragma once

#include "Morvane.h"
#include "platform/com/ComObject.h"

#include <string>

class CStringCache final : public sarnet::com::ComObject<CStringCache, IStringCache> {
public:
    using Interfaces = sarnet::com::InterfaceList<IStringCache, IDispatch, IObjectSafety>;
    static const sarnet::com::ObjectClass& objectClass();

    HRESULT STDMETHODCALLTYPE Set(BSTR bstrName, BSTR bstrString) override;
    HRESULT STDMETHODCALLTYPE Get(BSTR bstrName, BSTR* bstrRet) override;
    HRESULT STDMETHODCALLTYPE hlpGetXMLStrFromFile(BSTR bstrXMLFile, BSTR* bstrXMLStr) override;

    // Slots in the process's table, emptied ones included.
    static size_t slotCount();

private:
    // Stores the value under the first slot named `name`, or in a new slot.
    static void store(const std::string& name, const std::string& value);
    // Takes the value of the first slot named `name` and empties that slot.
    static bool take(const std::string& name, std::string& value);
};
