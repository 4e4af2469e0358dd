// Values between the script and COM: a script value becomes a VARIANT argument, a VARIANT
// result becomes a script value. Numbers that are whole and fit become VT_I4, others VT_R8;
// script objects, arrays and functions reach COM as IDispatchEx objects; COM objects reach
// the script as objects whose members go through IDispatch; VT_EMPTY is undefined.
#pragma once

#include "platform/com/Com.h"

#include <duktape.h>

#include <string>

namespace sarnet::host {

class ScriptValues {
public:
    // Converts the script value at `index` into `out` (which must be empty).
    static HRESULT toVariant(duk_context* ctx, duk_idx_t index, VARIANT* out);
    // Pushes the script value of `value` (by-reference values are followed).
    static void push(duk_context* ctx, const VARIANT& value);

    static void pushString(duk_context* ctx, std::u16string_view text);
    // The script value at `index` as UTF-16 text (ToString).
    static std::u16string toText(duk_context* ctx, duk_idx_t index);
};

} // namespace sarnet::host
