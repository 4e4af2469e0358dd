// The conversions behind VariantChangeType(Ex) and the Var*From* functions.
#pragma once

#include "platform/com/Variant.h"

#include <string>
#include <string_view>

namespace sarnet::com {

class VariantConverter {
public:
    VariantConverter(LCID lcid, USHORT flags) : m_lcid(lcid), m_flags(flags) {}

    // Converts `src` (dereferenced when it is a reference) to `vt` into `dest`, which may be
    // `src` itself. On failure `dest` is left as it was.
    HRESULT change(VARIANT* dest, const VARIANT* src, VARTYPE vt) const;

    // Number text as the automation conversions read it: blanks around, a sign, digits with
    // optional thousands separators, a decimal point, an exponent, or &H / &O integers.
    static HRESULT parseNumber(std::u16string_view text, double& value, bool& integral);
    // "True" / "False" (any case, also "#TRUE#" / "#FALSE#") or a number; zero is false.
    static HRESULT parseBool(std::u16string_view text, VARIANT_BOOL& value);
    // Shortest round text with `digits` significant digits, as VarBstrFromR8 writes it.
    static std::u16string formatReal(double value, int digits);
    static std::u16string formatCurrency(CY value);
    // en-US: "M/D/YYYY h:mm:ss AM"; the date is left out when it is day 0, the time when it
    // is midnight.
    static std::u16string formatDate(DATE value);

private:
    HRESULT convert(VARIANT* result, const VARIANT* value, VARTYPE vt, int depth) const;
    HRESULT convertScalar(VARIANT* result, const VARIANT* value, VARTYPE vt) const;
    HRESULT toText(VARIANT* result, const VARIANT* value) const;
    HRESULT valueProperty(const VARIANT* value, VARIANT* property) const;

    LCID m_lcid;
    USHORT m_flags;
};

} // namespace sarnet::com
