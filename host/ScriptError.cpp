/*
 * Turns failed COM calls and host errors into Duktape error objects. fromCall gathers a
 * description from EXCEPINFO, the thread's error info or a table of usual texts, and push creates
 * the error with its number, hresult and description properties.
 */
#include "host/ScriptError.h"

#include "platform/nls/Ansi.h"

#include <cstdio>

namespace sarnet::host {

namespace {

std::string text(BSTR bstr) {
    // A null BSTR gives an empty string; the length comes from SysStringLen, not from a
    // terminator.
    return bstr ? Ansi::utf16ToUtf8(std::u16string_view(bstr, SysStringLen(bstr))) : std::string();
}

// The usual texts for failures that come without a description.
std::string standardText(HRESULT hr) {
    switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
        return "Object doesn't support this property or method";
    case DISP_E_BADPARAMCOUNT:
        return "Wrong number of arguments or invalid property assignment";
    case DISP_E_TYPEMISMATCH:
        return "Type mismatch";
    case DISP_E_PARAMNOTOPTIONAL:
        return "Argument not optional";
    case DISP_E_OVERFLOW:
        return "Overflow";
    case E_NOTIMPL:
        return "Not implemented";
    case E_INVALIDARG:
        return "Invalid procedure call or argument";
    case E_OUTOFMEMORY:
        return "Out of memory";
    case E_POINTER:
        return "Invalid pointer";
    case E_NOINTERFACE:
        return "No such interface supported";
    default:
        return {};
    }
}

} // namespace

ScriptError::ScriptError(std::string message, HRESULT hr, std::string description)
    : m_message(std::move(message)), m_hr(hr), m_description(std::move(description)) {}

std::string ScriptError::hex(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

ScriptError ScriptError::fromCall(const std::string& member, HRESULT hr, EXCEPINFO* info) {
    std::string description;
    if (hr == DISP_E_EXCEPTION && info) {
        // The deferred fill-in runs first so that the fields read next are filled.
        if (info->pfnDeferredFillIn)
            info->pfnDeferredFillIn(info);
        description = text(info->bstrDescription);
        // scode wins over wCode; a wCode alone becomes an error HRESULT of FACILITY_CONTROL.
        if (info->scode)
            hr = info->scode;
        else if (info->wCode)
            hr = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, info->wCode);
    }
    IErrorInfo* error = nullptr;
    // GetErrorInfo hands over and clears the thread's error info, so it is read even when
    // EXCEPINFO already gave a description.
    if (GetErrorInfo(0, &error) == S_OK && error) {
        BSTR errorText = nullptr;
        if (description.empty() && SUCCEEDED(error->GetDescription(&errorText)))
            description = text(errorText);
        SysFreeString(errorText);
        error->Release();
    }
    if (info) {
        // The strings are freed and the structure zeroed, so a later SysFreeString on its fields
        // finds null pointers.
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrDescription);
        SysFreeString(info->bstrHelpFile);
        *info = EXCEPINFO{};
    }
    if (description.empty())
        description = standardText(hr);
    // Example: member "Item" failing with DISP_E_TYPEMISMATCH and no description gives "Item:
    // 0x80020005 Type mismatch".
    std::string message = member + ": " + hex(hr);
    if (!description.empty())
        message += " " + description;
    return ScriptError(std::move(message), hr, std::move(description));
}

void ScriptError::push(duk_context* ctx) const {
    // No C file is named, so that the error's position is the script's line.
    duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", m_message.c_str());
    if (m_hr != S_OK) {
        // The HRESULT is stored as a signed int, so 0x80020005 becomes -2147352571.
        duk_push_int(ctx, static_cast<duk_int_t>(m_hr));
        duk_put_prop_string(ctx, -2, "number");
        duk_push_string(ctx, hex(m_hr).c_str());
        duk_put_prop_string(ctx, -2, "hresult");
    }
    // description is set even when empty, unlike number and hresult, which appear only for an
    // HRESULT other than S_OK.
    duk_push_string(ctx, m_description.c_str());
    duk_put_prop_string(ctx, -2, "description");
}

} // namespace sarnet::host
