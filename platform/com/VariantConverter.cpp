/*
 * Converts a VARIANT to another type the way the VariantChangeType functions require. change
 * copies and dereferences the source, hands it to convert, and only after success clears the
 * destination and moves the result in. convert picks a path by the pair of types: an interface
 * query, a dispatch object's value property converted again, text through toText and the format
 * helpers, or numbers read by numberOf or parseNumber into a Number that storeNumber and
 * storeInteger range-check and store. The only state is the locale and flag word set at
 * construction, read by convert, toText and valueProperty.
 */
#include "platform/com/VariantConverter.h"

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"
#include "platform/com/SafeArray.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace sarnet::com {

namespace {

// Caps value-property lookups where one dispatch object's value is another: depth starts at 0, so
// eight Invoke calls can chain and a ninth dispatch fails with DISP_E_TYPEMISMATCH.
constexpr int kMaxDispatchDepth = 8;
// The dates automation can express: 1 January 100 to 31 December 9999.
constexpr double kMinDate = -657434.0;
// The top bound sits just under a whole day past the last date, so a time late on that day still
// passes.
constexpr double kMaxDate = 2958465.99999999;

// A value on its way between types: an integer, or a real when it has a fraction or does not
// fit in 64 bits.
struct Number {
    // real says whether value or integer holds the number; fromBool marks a boolean, so true
    // stores as all bits set instead of being range-checked as -1 (true to VT_UI1 gives 255).
    bool real = false;
    LONGLONG integer = 0;
    double value = 0;
    bool fromBool = false;
};

// Copies each char to one char16_t; every caller passes ASCII text from the number and date
// formatters.
std::u16string widen(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

bool equalsIgnoreCase(std::u16string_view text, std::string_view word) {
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        char w = word[i];
        if (w >= 'a' && w <= 'z')
            w = static_cast<char>(w - 'a' + 'A');
        if (c != static_cast<char16_t>(w))
            return false;
    }
    return true;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view trim(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A null BSTR reads from an empty literal so the view never holds a null data pointer.
std::u16string_view textOf(BSTR bstr) {
    return std::u16string_view(bstr ? bstr : u"", SysStringLen(bstr));
}

// Sets vt only after the allocation worked, so on E_OUTOFMEMORY result keeps its previous content.
HRESULT newText(VARIANT* result, std::u16string_view text) {
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!bstr)
        return E_OUTOFMEMORY;
    result->vt = VT_BSTR;
    result->bstrVal = bstr;
    return S_OK;
}

bool isIntegerType(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// Bounds as doubles for the range checks in storeInteger; the default case serves VT_UI8 because
// storeInteger is reached only with types isIntegerType accepts.
void integerRange(VARTYPE vt, double& low, double& high) {
    switch (vt) {
    case VT_I1:
        low = -128, high = 127;
        return;
    case VT_UI1:
        low = 0, high = 255;
        return;
    case VT_I2:
        low = -32768, high = 32767;
        return;
    case VT_UI2:
        low = 0, high = 65535;
        return;
    case VT_I4:
    case VT_INT:
        low = -2147483648.0, high = 2147483647.0;
        return;
    case VT_UI4:
    case VT_UINT:
        low = 0, high = 4294967295.0;
        return;
    case VT_I8:
        low = -9223372036854775808.0, high = 9223372036854775807.0;
        return;
    default: // VT_UI8
        low = 0, high = 18446744073709551615.0;
        return;
    }
}

// Reads the numeric value of a non-text scalar.
bool numberOf(const VARIANT* v, Number& n) {
    // Fills n as an integer when it can: VT_EMPTY leaves zero, a VT_UI8 above the LONGLONG maximum
    // becomes a real, and currency (scaled by 10000) is integral only when the scale divides it,
    // so 30000 reads as 3 while 25000 reads as real 2.5.
    switch (v->vt) {
    case VT_EMPTY:
        return true;
    case VT_I1:
        n.integer = v->cVal;
        return true;
    case VT_UI1:
        n.integer = v->bVal;
        return true;
    case VT_I2:
        n.integer = v->iVal;
        return true;
    case VT_UI2:
        n.integer = v->uiVal;
        return true;
    case VT_I4:
        n.integer = v->lVal;
        return true;
    case VT_UI4:
        n.integer = v->ulVal;
        return true;
    case VT_INT:
        n.integer = v->intVal;
        return true;
    case VT_UINT:
        n.integer = v->uintVal;
        return true;
    case VT_I8:
        n.integer = v->llVal;
        return true;
    case VT_UI8:
        if (v->ullVal > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) {
            n.real = true;
            n.value = static_cast<double>(v->ullVal);
        } else {
            n.integer = static_cast<LONGLONG>(v->ullVal);
        }
        return true;
    case VT_BOOL:
        n.integer = v->boolVal ? -1 : 0;
        n.fromBool = true;
        return true;
    case VT_R4:
        n.real = true;
        n.value = v->fltVal;
        return true;
    case VT_R8:
        n.real = true;
        n.value = v->dblVal;
        return true;
    case VT_DATE:
        n.real = true;
        n.value = v->date;
        return true;
    case VT_CY:
        if (v->cyVal.int64 % 10000 == 0) {
            n.integer = v->cyVal.int64 / 10000;
        } else {
            n.real = true;
            n.value = static_cast<double>(v->cyVal.int64) / 10000.0;
        }
        return true;
    default:
        return false;
    }
}

// Reals are rounded half to even before the range test, so 2.5 stores 2 and 3.5 stores 4, and NaN
// overflows. Integers are tested against the target's bounds, except VT_I8, which holds any
// LONGLONG, and VT_UI8, which rejects only negatives.
HRESULT storeInteger(VARIANT* result, VARTYPE vt, const Number& n) {
    double low, high;
    integerRange(vt, low, high);
    LONGLONG value = 0;
    ULONGLONG unsignedValue = 0;
    if (n.fromBool && n.integer != 0) {
        // True is all bits set in whatever width it lands in.
        value = -1;
        unsignedValue = ~0ull;
    } else if (n.real) {
        if (std::isnan(n.value))
            return DISP_E_OVERFLOW;
        double rounded = std::nearbyint(n.value); // half to even
        if (rounded < low || rounded > high)
            return DISP_E_OVERFLOW;
        // Rounded values at or past 2^63 don't fit a LONGLONG, so they are cast straight to
        // unsigned; smaller ones pass through LONGLONG.
        if (vt == VT_UI8)
            unsignedValue = rounded >= 9223372036854775808.0
                                ? static_cast<ULONGLONG>(rounded)
                                : static_cast<ULONGLONG>(static_cast<LONGLONG>(rounded));
        else
            value = static_cast<LONGLONG>(rounded);
    } else {
        if (vt == VT_UI8) {
            if (n.integer < 0)
                return DISP_E_OVERFLOW;
            unsignedValue = static_cast<ULONGLONG>(n.integer);
        } else if (vt != VT_I8 && (static_cast<double>(n.integer) < low ||
                                   static_cast<double>(n.integer) > high)) {
            return DISP_E_OVERFLOW;
        }
        value = n.integer;
    }
    result->vt = vt;
    // After the range test each narrowing cast keeps the value, except boolean true, whose -1
    // becomes all ones in the target width.
    switch (vt) {
    case VT_I1:
        result->cVal = static_cast<CHAR>(value);
        break;
    case VT_UI1:
        result->bVal = static_cast<BYTE>(value);
        break;
    case VT_I2:
        result->iVal = static_cast<SHORT>(value);
        break;
    case VT_UI2:
        result->uiVal = static_cast<USHORT>(value);
        break;
    case VT_I4:
        result->lVal = static_cast<LONG>(value);
        break;
    case VT_UI4:
        result->ulVal = static_cast<ULONG>(value);
        break;
    case VT_INT:
        result->intVal = static_cast<INT>(value);
        break;
    case VT_UINT:
        result->uintVal = static_cast<UINT>(value);
        break;
    case VT_I8:
        result->llVal = value;
        break;
    default:
        result->ullVal = unsignedValue;
        break;
    }
    return S_OK;
}

// Non-integer targets work on a double. A boolean is true for any nonzero value, NaN included;
// VT_R4 rejects only finite values beyond FLT_MAX; the negated date test also rejects NaN;
// currency is scaled and rounded half to even, so 1.23456 stores 12346, that is 1.2346.
HRESULT storeNumber(VARIANT* result, VARTYPE vt, const Number& n) {
    if (isIntegerType(vt))
        return storeInteger(result, vt, n);
    double value = n.real ? n.value : static_cast<double>(n.integer);
    switch (vt) {
    case VT_BOOL:
        result->vt = VT_BOOL;
        result->boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_R4:
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
            return DISP_E_OVERFLOW;
        result->vt = VT_R4;
        result->fltVal = static_cast<FLOAT>(value);
        return S_OK;
    case VT_R8:
        result->vt = VT_R8;
        result->dblVal = value;
        return S_OK;
    case VT_DATE:
        if (!(value >= kMinDate && value <= kMaxDate))
            return DISP_E_OVERFLOW;
        result->vt = VT_DATE;
        result->date = value;
        return S_OK;
    case VT_CY: {
        double scaled = std::nearbyint(value * 10000.0);
        if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
            return DISP_E_OVERFLOW;
        result->vt = VT_CY;
        result->cyVal.int64 = static_cast<LONGLONG>(scaled);
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

bool isScalarTarget(VARTYPE vt) {
    return isIntegerType(vt) || vt == VT_BOOL || vt == VT_R4 || vt == VT_R8 || vt == VT_DATE ||
           vt == VT_CY;
}

} // namespace

// Hexadecimal or octal text is read digit by digit into 64 bits; other text is rebuilt as plain
// ASCII for strtod, so "1,234.5" becomes "1234.5" with integral false and "-2D3" becomes "-2e3",
// -2000. Trailing characters or a missing digit fail with DISP_E_TYPEMISMATCH, a value too large
// for a double with DISP_E_OVERFLOW.
HRESULT VariantConverter::parseNumber(std::u16string_view text, double& value, bool& integral) {
    text = trim(text);
    if (text.empty())
        return DISP_E_TYPEMISMATCH;
    // &H1F and &O17: hexadecimal and octal integers.
    if (text.size() > 2 && text[0] == u'&') {
        int base = (text[1] == u'H' || text[1] == u'h')   ? 16
                   : (text[1] == u'O' || text[1] == u'o') ? 8
                                                          : 0;
        if (base == 0)
            return DISP_E_TYPEMISMATCH;
        ULONGLONG result = 0;
        for (char16_t c : text.substr(2)) {
            int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : 99;
            if (digit >= base)
                return DISP_E_TYPEMISMATCH;
            // Checked before multiplying: anything above this bound would lose bits when shifted
            // by four, the hexadecimal step.
            if (result > (~0ull >> 4))
                return DISP_E_OVERFLOW;
            result = result * static_cast<ULONGLONG>(base) + static_cast<ULONGLONG>(digit);
        }
        // Hexadecimal text names the bits of a 32-bit value, so &HFFFFFFFF is -1.
        if (result <= 0xFFFFFFFFull)
            value = static_cast<double>(static_cast<LONG>(static_cast<ULONG>(result)));
        else
            value = static_cast<double>(result);
        integral = true;
        return S_OK;
    }

    std::string plain;
    size_t i = 0;
    if (text[i] == u'+' || text[i] == u'-')
        plain += static_cast<char>(text[i++]);
    size_t digits = 0;
    bool fraction = false;
    bool exponent = false;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            plain += static_cast<char>(c);
            ++digits;
        } else if (c == u',' && !fraction && digits > 0) {
            continue; // thousands separator
        } else if (c == u'.' && !fraction) {
            plain += '.';
            fraction = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return DISP_E_TYPEMISMATCH;
    if (i < text.size() &&
        (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            plain += static_cast<char>(text[i++]);
        size_t exponentDigits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponentDigits)
            plain += static_cast<char>(text[i]);
        if (exponentDigits == 0)
            return DISP_E_TYPEMISMATCH;
        exponent = true;
    }
    if (i != text.size())
        return DISP_E_TYPEMISMATCH;
    value = std::strtod(plain.c_str(), nullptr);
    if (!std::isfinite(value))
        return DISP_E_OVERFLOW;
    integral = !fraction && !exponent;
    return S_OK;
}

// Words are matched on the trimmed text, and anything else is parsed as a number: "2" gives true,
// "0.0" false, and "yes" fails with DISP_E_TYPEMISMATCH.
HRESULT VariantConverter::parseBool(std::u16string_view text, VARIANT_BOOL& value) {
    std::u16string_view word = trim(text);
    if (equalsIgnoreCase(word, "True") || equalsIgnoreCase(word, "#TRUE#")) {
        value = VARIANT_TRUE;
        return S_OK;
    }
    if (equalsIgnoreCase(word, "False") || equalsIgnoreCase(word, "#FALSE#")) {
        value = VARIANT_FALSE;
        return S_OK;
    }
    double number;
    bool integral;
    HRESULT hr = parseNumber(text, number, integral);
    if (FAILED(hr))
        return hr;
    value = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Zero returns early so negative zero prints as "0". %G keeps at most digits significant digits,
// drops trailing zeros and switches to exponent form for large or tiny values, so 1e20 with 15
// digits prints "1E+20".
std::u16string VariantConverter::formatReal(double value, int digits) {
    if (value == 0)
        return u"0";
    char text[64];
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    return widen(text);
}

// Currency holds ten-thousandths. The magnitude comes from an unsigned negation so the LONGLONG
// minimum still works; 15000 prints "1.5", -12345 prints "-1.2345", and 20000 prints "2" with no
// point.
std::u16string VariantConverter::formatCurrency(CY value) {
    LONGLONG units = value.int64;
    bool negative = units < 0;
    ULONGLONG magnitude =
        negative ? 0ull - static_cast<ULONGLONG>(units) : static_cast<ULONGLONG>(units);
    std::string text = std::to_string(magnitude / 10000);
    ULONGLONG fraction = magnitude % 10000;
    if (fraction) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%04llu", static_cast<unsigned long long>(fraction));
        std::string tail = digits;
        while (tail.back() == '0')
            tail.pop_back();
        text += tail;
    }
    return widen((negative ? "-" : "") + text);
}

std::u16string VariantConverter::formatDate(DATE value) {
    double days = std::trunc(value);
    // The fraction is the time of day also before the epoch: -1.25 is 29 Dec 1899, 6:00.
    double seconds = std::nearbyint(std::fabs(value - days) * 86400.0);
    // Rounding to whole seconds can reach a full day; the extra day moves away from zero, so
    // 0.999999999 becomes day 1 at midnight and prints only "12/31/1899".
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    std::string text;
    if (days != 0) {
        // Days since 30 December 1899, turned into a civil date.
        LONGLONG z = static_cast<LONGLONG>(days) - 25569 + 719468; // via 1 March 0000
        // 400-year eras of 146097 days, with floor division for negative z; day 1 walks through to
        // era 4, day of year 305, month 12, day 31, year 1899.
        LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
        LONGLONG doe = z - era * 146097;
        LONGLONG yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        LONGLONG doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        LONGLONG mp = (5 * doy + 2) / 153;
        LONGLONG day = doy - (153 * mp + 2) / 5 + 1;
        LONGLONG month = mp < 10 ? mp + 3 : mp - 9;
        LONGLONG year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        text = std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
    }
    // The time is printed when it is nonzero or the date was left out, so 0 prints "12:00:00 AM"
    // and hour 13 prints as 1 PM.
    if (seconds != 0 || days == 0) {
        int total = static_cast<int>(seconds);
        int hour = total / 3600;
        char clock[32];
        std::snprintf(clock, sizeof clock, "%d:%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12,
                      total / 60 % 60, total % 60, hour < 12 ? "AM" : "PM");
        text += (text.empty() ? "" : " ") + std::string(clock);
    }
    return widen(text);
}

// Converting a private copy made by VariantCopyInd lets dest be src and turns a by-reference
// source into its value. dest is cleared only after conversion succeeded and the result is moved
// in by plain struct assignment; if clearing dest fails, the result is released instead.
HRESULT VariantConverter::change(VARIANT* dest, const VARIANT* src, VARTYPE vt) const {
    if (!dest || !src)
        return E_INVALIDARG;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, src);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    hr = convert(&result, &value, vt, 0);
    VariantClear(&value);
    if (FAILED(hr))
        return hr;
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

// The order of tests matters: a by-reference target is refused, equal types (arrays included) are
// copied before arrays are refused, and an empty target leaves the result as the caller
// initialised it.
HRESULT VariantConverter::convert(VARIANT* result, const VARIANT* value, VARTYPE vt,
                                  int depth) const {
    if (vt & VT_BYREF)
        return DISP_E_BADVARTYPE;
    if (value->vt == vt)
        return VariantCopy(result, value);
    if (vt == VT_EMPTY)
        return S_OK;
    if ((value->vt & VT_ARRAY) || (vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;

    // Interface targets accept only interface or empty sources; a null or empty source yields a
    // null pointer of the target type, otherwise QueryInterface fills it.
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (value->vt != VT_UNKNOWN && value->vt != VT_DISPATCH && value->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        result->vt = vt;
        result->punkVal = nullptr;
        if (value->vt == VT_EMPTY || !value->punkVal)
            return S_OK;
        return value->punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                              reinterpret_cast<void**>(&result->punkVal));
    }
    // A dispatch source is replaced by its value property and converted again one level deeper,
    // unless VARIANT_NOVALUEPROP is set or the depth cap is reached.
    if (value->vt == VT_DISPATCH) {
        if ((m_flags & VARIANT_NOVALUEPROP) || depth >= kMaxDispatchDepth)
            return DISP_E_TYPEMISMATCH;
        VARIANT property;
        VariantInit(&property);
        HRESULT hr = valueProperty(value, &property);
        if (SUCCEEDED(hr))
            hr = convert(result, &property, vt, depth + 1);
        VariantClear(&property);
        return hr;
    }
    // Only an empty source converts to VT_NULL; null, error and unknown sources fail for every
    // target left after this.
    if (vt == VT_NULL) {
        if (value->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        result->vt = VT_NULL;
        return S_OK;
    }
    if (value->vt == VT_NULL || value->vt == VT_ERROR || value->vt == VT_UNKNOWN)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR)
        return toText(result, value);
    if (!isScalarTarget(vt))
        return DISP_E_BADVARTYPE;
    return convertScalar(result, value, vt);
}

// Text to VT_BOOL goes through parseBool; text to any other target is parsed and always treated as
// real, so "2.5" to VT_I2 rounds to 2 and "1e3" to VT_I2 gives 1000.
HRESULT VariantConverter::convertScalar(VARIANT* result, const VARIANT* value, VARTYPE vt) const {
    Number n;
    if (value->vt == VT_BSTR) {
        std::u16string_view text = textOf(value->bstrVal);
        if (vt == VT_BOOL) {
            VARIANT_BOOL flag;
            HRESULT hr = parseBool(text, flag);
            if (FAILED(hr))
                return hr;
            result->vt = VT_BOOL;
            result->boolVal = flag;
            return S_OK;
        }
        bool integral;
        HRESULT hr = parseNumber(text, n.value, integral);
        if (FAILED(hr))
            return hr;
        n.real = true;
        return storeNumber(result, vt, n);
    }
    if (!numberOf(value, n))
        return DISP_E_TYPEMISMATCH;
    return storeNumber(result, vt, n);
}

// Booleans become "-1"/"0" unless a boolean-text flag is set; VT_R4 keeps 7 significant digits and
// VT_R8 15; an out-of-range date fails with E_INVALIDARG; VT_UI8 prints directly because numberOf
// turns large values into reals; other integer types print through numberOf.
HRESULT VariantConverter::toText(VARIANT* result, const VARIANT* value) const {
    switch (value->vt) {
    case VT_EMPTY:
        return newText(result, u"");
    case VT_BOOL:
        if (m_flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            return newText(result, value->boolVal ? u"True" : u"False");
        return newText(result, value->boolVal ? u"-1" : u"0");
    case VT_R4:
        return newText(result, formatReal(value->fltVal, 7));
    case VT_R8:
        return newText(result, formatReal(value->dblVal, 15));
    case VT_CY:
        return newText(result, formatCurrency(value->cyVal));
    case VT_DATE:
        if (!(value->date >= kMinDate && value->date <= kMaxDate))
            return E_INVALIDARG;
        return newText(result, formatDate(value->date));
    case VT_UI8:
        return newText(result, widen(std::to_string(value->ullVal)));
    default: {
        Number n;
        if (!numberOf(value, n))
            return DISP_E_TYPEMISMATCH;
        return newText(result, widen(std::to_string(n.integer)));
    }
    }
}

// Reads the default property: a property-get of DISPID_VALUE with no arguments, in the converter's
// locale, without exception details; a null dispatch pointer fails as a type mismatch.
HRESULT VariantConverter::valueProperty(const VARIANT* value, VARIANT* property) const {
    if (!value->pdispVal)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return value->pdispVal->Invoke(DISPID_VALUE, IID_NULL, m_lcid, DISPATCH_PROPERTYGET, &none,
                                   property, nullptr, nullptr);
}

} // namespace sarnet::com
