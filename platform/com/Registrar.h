// The registrar: runs registry scripts (see RegistrarScript.h) against the registry, adding
// their keys and values or removing them again.
//
// Registering creates every key and sets every value the script names. ForceRemove keys are
// removed with their whole subtree first; Delete keys are removed with their subtree.
// Unregistering walks the script depth first and removes what registering added: named values,
// then the key itself unless it is marked NoRemove or still holds subkeys or values that the
// script does not name (so shared parents such as CLSID stay). A ForceRemove key belongs to
// the script as a whole and goes with its subtree. Keys that do not exist are skipped.
//
// Results: S_OK; DISP_E_EXCEPTION for a malformed script or an unavailable root key, before
// anything is changed; a registry failure as HRESULT_FROM_WIN32 of its code, after the changes
// made so far are rolled back; the resource calls also fail with HRESULT_FROM_WIN32 of
// FindResource's error when the module holds no such resource. lastError() says why in words.
#pragma once

#include "platform/base/Types.h"
#include "platform/com/RegistrarScript.h"

#include <string>
#include <string_view>

namespace sarnet::com {

class Registrar {
public:
    // Makes %name% in scripts stand for `value`; a name given again gets the new value. Names
    // match without regard to case. E_INVALIDARG for an empty name or one holding '%'.
    HRESULT addReplacement(std::string_view name, std::string_view value);
    void clearReplacements() { m_replacements.clear(); }

    HRESULT registerScript(std::string_view script);
    HRESULT unregisterScript(std::string_view script);

    // The script held by `module` as resource `name` (a MAKEINTRESOURCE id or a name) of
    // `type`, normally "REGISTRY". MODULE stands for the module's full Windows path unless a
    // replacement of that name was added.
    HRESULT resourceRegister(HMODULE module, LPCSTR name, LPCSTR type);
    HRESULT resourceUnregister(HMODULE module, LPCSTR name, LPCSTR type);

    // What went wrong in the last failing call; empty after a successful one.
    const std::string& lastError() const { return m_lastError; }

private:
    HRESULT run(std::string_view script, const RegistrarScript::Replacements& replacements,
                bool registering);
    HRESULT runResource(HMODULE module, LPCSTR name, LPCSTR type, bool registering);

    RegistrarScript::Replacements m_replacements;
    std::string m_lastError;
};

} // namespace sarnet::com
