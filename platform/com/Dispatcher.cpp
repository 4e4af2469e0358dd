/*
 * Serves IDispatch from a TypeDescriptor. getIDsOfNames resolves a member name case-insensitively
 * and maps any further names to that member's parameter positions. invoke picks the member by
 * DISPID and call flags, searching the type and then its bases. It checks the DISPPARAMS and the
 * argument count, converts each argument into a vector in declaration order, and calls the
 * member's thunk with the interface pointer. If the thunk fails and the caller passed an
 * EXCEPINFO, the thread's error object is moved into it and DISP_E_EXCEPTION is returned.
 */
#include "platform/com/Dispatcher.h"

#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"

#include <cstring>
#include <vector>

namespace sarnet::com {

namespace {

// Folds ASCII A to Z and the range 0xC0 to 0xDE, except 0xD7, by adding 0x20. For example 'A'
// (0x41) becomes 'a' (0x61). All other characters compare exactly.
OLECHAR fold(OLECHAR c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<OLECHAR>(c + 0x20);
    }
    return c;
}

// Calls f on every member of the type and its bases, derived first, until it returns true.
template <typename F>
const MemberDescriptor* findIn(const TypeDescriptor& type, F f) {
    // The derived type is searched before its bases, so a derived member shadows a base member
    // that matches the same way.
    for (const TypeDescriptor* t = &type; t; t = t->base) {
        for (std::uint16_t i = 0; i < t->memberCount; ++i) {
            if (f(t->members[i])) {
                return &t->members[i];
            }
        }
    }
    return nullptr;
}

bool isMissing(const VARIANT& v) {
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// What an argument the caller left out becomes.
void setMissing(VARIANT& v, VARTYPE vt) {
    VariantInit(&v);
    // Only a VARIANT parameter receives the missing marker. A typed parameter gets its type with
    // the 8-byte union zeroed through llVal, so a VT_I4 becomes 0 and a VT_BSTR becomes null.
    if (vt == VT_VARIANT) {
        v.vt = VT_ERROR;
        v.scode = DISP_E_PARAMNOTFOUND;
    } else {
        v.vt = vt;
        v.llVal = 0;
    }
}

HRESULT convertObject(VARIANT& out, const VARIANT& in, VARTYPE vt) {
    const VARIANT* src = &in;
    // One level of VT_BYREF|VT_VARIANT is unwrapped, so a variant passed by reference that holds
    // an object still converts.
    if (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal) {
        src = in.pvarVal;
    }
    IUnknown* unknown = nullptr;
    switch (src->vt) {
    // VT_EMPTY and VT_NULL become a null pointer of the requested type, with S_OK.
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        unknown = src->punkVal;
        break;
    case VT_UNKNOWN | VT_BYREF:
    case VT_DISPATCH | VT_BYREF:
        unknown = src->ppunkVal ? *src->ppunkVal : nullptr;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out.vt = vt;
    out.punkVal = nullptr;
    if (!unknown) {
        return S_OK;
    }
    // QueryInterface takes the reference the converted argument will own. If it fails, `out` is
    // left empty, so clearing it later releases nothing.
    if (vt == VT_DISPATCH) {
        void* dispatch = nullptr;
        if (FAILED(unknown->QueryInterface(IID_IDispatch, &dispatch))) {
            out.vt = VT_EMPTY;
            return DISP_E_TYPEMISMATCH;
        }
        out.pdispVal = static_cast<IDispatch*>(dispatch);
    } else {
        // The plain IUnknown case takes its own reference, which clearArgs later releases through
        // VariantClear.
        unknown->AddRef();
        out.punkVal = unknown;
    }
    return S_OK;
}

HRESULT convertArgument(VARIANT& out, const VARIANT& in, const ParamDescriptor& param) {
    VariantInit(&out);
    // An [out] parameter must arrive as exactly VT_BYREF plus the declared type, for example
    // VT_BYREF|VT_I4 for a VT_I4 parameter. No conversion is tried.
    bool byRefOut = (param.flags & PARAMFLAG_FOUT) != 0;
    if (byRefOut) {
        if (in.vt != (VT_BYREF | param.dispatchVt)) {
            return DISP_E_TYPEMISMATCH;
        }
        out = in; // the caller keeps ownership of what it points to
        return S_OK;
    }
    if (param.dispatchVt == VT_VARIANT) {
        return VariantCopyInd(&out, &in);
    }
    if (param.dispatchVt == VT_UNKNOWN || param.dispatchVt == VT_DISPATCH) {
        return convertObject(out, in, param.dispatchVt);
    }
    // Arguments passed by reference convert from the value they refer to.
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, &in);
    if (SUCCEEDED(hr)) {
        hr = VariantChangeType(&out, &value, 0, param.dispatchVt);
    }
    VariantClear(&value);
    if (FAILED(hr)) {
        // A failed conversion leaves `out` reset to empty.
        VariantInit(&out);
    }
    return hr;
}

void fillExcepInfo(EXCEPINFO& info, HRESULT hr) {
    std::memset(&info, 0, sizeof info);
    info.scode = hr;
    IErrorInfo* error = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it. When no error object is
    // set, every field except scode stays zero.
    if (GetErrorInfo(0, &error) == S_OK && error) {
        error->GetSource(&info.bstrSource);
        error->GetDescription(&info.bstrDescription);
        error->GetHelpFile(&info.bstrHelpFile);
        error->GetHelpContext(&info.dwHelpContext);
        error->Release();
    }
}

} // namespace

bool Dispatcher::namesEqual(const OLECHAR* a, const OLECHAR* b) {
    if (!a || !b) {
        return a == b;
    }
    // Characters are compared after folding until either string ends. The strings are equal only
    // if both end together, so "Name" and "Names" differ.
    for (; *a && *b; ++a, ++b) {
        if (fold(*a) != fold(*b)) {
            return false;
        }
    }
    return *a == *b;
}

const MemberDescriptor* Dispatcher::findMember(const TypeDescriptor& type, const OLECHAR* name) {
    return findIn(type, [&](const MemberDescriptor& m) { return namesEqual(m.name, name); });
}

const MemberDescriptor* Dispatcher::findMember(const TypeDescriptor& type, DISPID id, WORD flags) {
    auto kind = [&](std::uint16_t invokeKind) {
        return findIn(type, [&](const MemberDescriptor& m) {
            return m.dispid == id && m.invokeKind == invokeKind;
        });
    };
    // A PUTREF call prefers a PROPERTYPUTREF member and falls back to PROPERTYPUT. A plain PUT
    // call only ever matches PROPERTYPUT.
    if (flags & DISPATCH_PROPERTYPUTREF) {
        if (const MemberDescriptor* m = kind(INVOKE_PROPERTYPUTREF)) {
            return m;
        }
    }
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        return kind(INVOKE_PROPERTYPUT);
    }
    // A call flagged as both method and get tries a function first and then a property getter. A
    // call flagged METHOD alone with no function found returns null.
    if (flags & DISPATCH_METHOD) {
        if (const MemberDescriptor* m = kind(INVOKE_FUNC)) {
            return m;
        }
    }
    if (flags & DISPATCH_PROPERTYGET) {
        return kind(INVOKE_PROPERTYGET);
    }
    return nullptr;
}

HRESULT Dispatcher::getIDsOfNames(const TypeDescriptor& type, LPOLESTR* names, UINT count,
                                  DISPID* ids) {
    // A count of zero succeeds before the pointers are checked.
    if (count == 0) {
        return S_OK;
    }
    if (!names || !ids) {
        return E_INVALIDARG;
    }
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
    }
    const MemberDescriptor* member = findMember(type, names[0]);
    if (!member) {
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = member->dispid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        // Each further name maps to its zero-based parameter position, so for f(a, b) the names
        // {"f","b"} give {f's dispid, 1}. The loop does not stop at the first match, so if two
        // parameter names fold alike, the last one wins.
        for (std::uint16_t p = 0; p < member->paramCount; ++p) {
            if (namesEqual(member->params[p].name, names[i])) {
                ids[i] = static_cast<DISPID>(p);
            }
        }
        if (ids[i] == DISPID_UNKNOWN) {
            // The loop keeps going so that every known name still receives its id, while the
            // return value reports the failure.
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

HRESULT Dispatcher::invoke(const TypeDescriptor& type, void* itf, DISPID id, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                           UINT* argErr) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (!params) {
        params = &none;
    }
    if ((params->cArgs > 0 && !params->rgvarg) ||
        (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs) {
        return E_INVALIDARG;
    }
    const MemberDescriptor* member = findMember(type, id, flags);
    // A member without a thunk is reported the same as a member that does not exist.
    if (!member || !member->thunk) {
        return DISP_E_MEMBERNOTFOUND;
    }
    bool put =
        member->invokeKind == INVOKE_PROPERTYPUT || member->invokeKind == INVOKE_PROPERTYPUTREF;
    // The only named argument accepted is DISPID_PROPERTYPUT, once, on a put member. It marks the
    // value being assigned.
    if (params->cNamedArgs > 0 &&
        !(put && params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)) {
        return DISP_E_NONAMEDARGS;
    }
    UINT inputs = member->paramCount;
    // A trailing retval parameter is filled by the thunk through `value`, so the caller never
    // passes it.
    if (inputs > 0 && (member->params[inputs - 1].flags & PARAMFLAG_FRETVAL)) {
        --inputs;
    }
    // `required` is one past the last non-optional input. Flags (required, optional, required)
    // give 3, while (required, optional, optional) give 1.
    UINT required = 0;
    for (UINT p = 0; p < inputs; ++p) {
        if (!(member->params[p].flags & PARAMFLAG_FOPT)) {
            required = p + 1;
        }
    }
    if (params->cArgs > inputs || params->cArgs < required) {
        return DISP_E_BADPARAMCOUNT;
    }
    // The vector is value-initialized, so every entry starts zeroed, which is VT_EMPTY.
    std::vector<VARIANT> args(inputs);
    auto clearArgs = [&](UINT upTo) {
        for (UINT p = 0; p < upTo; ++p) {
            VariantClear(&args[p]);
        }
    };
    for (UINT p = 0; p < inputs; ++p) {
        const ParamDescriptor& param = member->params[p];
        if (p >= params->cArgs) {
            setMissing(args[p], param.dispatchVt);
            continue;
        }
        // With cArgs = 3, parameter 0 reads rgvarg[2] and parameter 2 reads rgvarg[0].
        UINT position = params->cArgs - 1 - p; // arguments come in reverse order
        const VARIANT& arg = params->rgvarg[position];
        HRESULT hr = S_OK;
        if (isMissing(arg)) {
            if (!(param.flags & PARAMFLAG_FOPT)) {
                hr = DISP_E_PARAMNOTOPTIONAL;
            } else {
                setMissing(args[p], param.dispatchVt);
            }
        } else {
            hr = convertArgument(args[p], arg, param);
            // Every conversion failure except out-of-memory is reported as DISP_E_TYPEMISMATCH.
            if (FAILED(hr) && hr != E_OUTOFMEMORY) {
                hr = DISP_E_TYPEMISMATCH;
            }
        }
        if (FAILED(hr)) {
            // Only the first p arguments were converted, so only those are cleared. argErr
            // receives the rgvarg index, not the parameter index.
            clearArgs(p);
            if (argErr) {
                *argErr = position;
            }
            return hr;
        }
    }
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = member->thunk(itf, args.data(), &value);
    // The converted arguments are cleared right after the call, whether it succeeded or failed.
    clearArgs(inputs);
    if (FAILED(hr)) {
        VariantClear(&value);
        // With an EXCEPINFO, the original HRESULT goes into scode and DISP_E_EXCEPTION is
        // returned. Without one, the thunk's HRESULT is returned as it is.
        if (excepInfo) {
            fillExcepInfo(*excepInfo, hr);
            return DISP_E_EXCEPTION;
        }
        return hr;
    }
    if (result) {
        *result = value;
    } else {
        VariantClear(&value);
    }
    return hr;
}

} // namespace sarnet::com
