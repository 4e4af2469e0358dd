/*
 * Exercises the VARIANT, conversion and SAFEARRAY functions. VariantChangeType is driven by a
 * table of source value, target type, expected HRESULT and flags; separate tests cover copying,
 * clearing, references, interface pointers, date formatting, direct conversions and one- and
 * two-dimensional safe arrays. Var owns one VARIANT and is filled by small factory functions, and
 * describe turns a VARIANT into text so that expected and actual values compare in one assertion
 * and print readably on failure. CountedObject is an IDispatch on the stack whose visible
 * reference count shows what copies, clears and conversions take and give back.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

// Owns one VARIANT for the length of a test.
struct Var {
    // Set to VT_EMPTY by the constructor and cleared by the destructor, so a BSTR, array or
    // interface stored here is released when the Var goes away.
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    // Copies deeply through VariantCopy, because gtest copies every ChangeCase and a shallow copy
    // would leave two Vars clearing the same BSTR.
    Var(const Var& other) {
        VariantInit(&v);
        VariantCopy(&v, &other.v);
    }
    // A Var is built once and copied only into new objects; assignment is never needed.
    Var& operator=(const Var&) = delete;
};

// Each factory sets vt and the matching union member; text allocates a BSTR that the returned Var
// then owns.
Var i2(SHORT x) {
    Var r;
    r.v.vt = VT_I2;
    r.v.iVal = x;
    return r;
}
Var i4(LONG x) {
    Var r;
    r.v.vt = VT_I4;
    r.v.lVal = x;
    return r;
}
Var ui4(ULONG x) {
    Var r;
    r.v.vt = VT_UI4;
    r.v.ulVal = x;
    return r;
}
Var r8(double x) {
    Var r;
    r.v.vt = VT_R8;
    r.v.dblVal = x;
    return r;
}
Var boolean(bool x) {
    Var r;
    r.v.vt = VT_BOOL;
    r.v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}
Var text(const char16_t* s) {
    Var r;
    r.v.vt = VT_BSTR;
    r.v.bstrVal = SysAllocString(s);
    return r;
}
Var empty() {
    return Var();
}
// A null interface pointer of type vt.
Var nothing(VARTYPE vt) {
    Var r;
    r.v.vt = vt;
    // punkVal shares storage with pdispVal, so a null here also serves VT_DISPATCH.
    r.v.punkVal = nullptr;
    return r;
}
Var null() {
    Var r;
    r.v.vt = VT_NULL;
    return r;
}

// BSTR characters are narrowed one by one, which is only faithful for ASCII text; R8 prints with
// six decimals and BOOL as its number, -1 or 0, and any other type prints only its vt, which is
// why Converts compares doubles and interface pointers separately.
std::string describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_NULL:
        return "NULL";
    case VT_I2:
        return "I2 " + std::to_string(v.iVal);
    case VT_I4:
        return "I4 " + std::to_string(v.lVal);
    case VT_UI4:
        return "UI4 " + std::to_string(v.ulVal);
    case VT_R8:
        return "R8 " + std::to_string(v.dblVal);
    case VT_BOOL:
        return "BOOL " + std::to_string(v.boolVal);
    case VT_BSTR: {
        std::string s;
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i)
            s += static_cast<char>(v.bstrVal[i]);
        return "BSTR \"" + s + "\"";
    }
    default:
        return "vt " + std::to_string(v.vt);
    }
}

struct ChangeCase {
    const char* name;
    Var from;
    VARTYPE to;
    HRESULT hr;
    Var expected; // for failures: unused
    // Passed to VariantChangeType, for example VARIANT_ALPHABOOL; zero when a case leaves it out.
    USHORT flags = 0;
};

// gtest prints the failing parameter; printing only the case name avoids dumping the raw bytes of
// the VARIANTs.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class VariantChangeTypeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VariantChangeTypeTest, Converts) {
    const ChangeCase& c = GetParam();
    Var dest;
    // A sentinel I4 in the destination: a failed conversion must leave it exactly as it was, and a
    // successful one must overwrite it.
    dest.v.vt = VT_I4;
    dest.v.lVal = 12345;
    HRESULT hr = VariantChangeType(&dest.v, &c.from.v, c.flags, c.to);
    // Rounding comes before the range check: 32767.4 rounds to 32767 and fits in I2, while 32767.5
    // ties to the even 32768 and gives DISP_E_OVERFLOW; likewise 2.5 goes to 2, 3.5 to 4 and -2.5
    // to -2.
    ASSERT_EQ(hr, c.hr) << describe(c.from.v) << " -> vt " << c.to;
    if (FAILED(hr)) {
        // A failed conversion leaves the destination alone.
        EXPECT_EQ(dest.v.vt, VT_I4);
        EXPECT_EQ(dest.v.lVal, 12345);
        return;
    }
    EXPECT_EQ(describe(dest.v), describe(c.expected.v));
    // describe shows only the vt for interfaces, so the pointer itself is compared; for
    // EmptyToDispatch both pointers are null.
    if (dest.v.vt == VT_DISPATCH || dest.v.vt == VT_UNKNOWN) {
        EXPECT_EQ(dest.v.punkVal, c.expected.v.punkVal);
    }
    if (dest.v.vt == VT_R8) {
        // describe rounds doubles to six decimals, so the exact value is checked here.
        EXPECT_DOUBLE_EQ(dest.v.dblVal, c.expected.v.dblVal);
    }
}

// Each case gives its source, target type, expected HRESULT and, on success, the expected value;
// the lambda turns the case name into the test name, so names must be unique and valid as gtest
// names. Worked values: VARIANT_TRUE is -1, so TrueToI4 gives -1 and TrueToUI4 keeps those bits as
// 0xFFFFFFFF, while NegativeToUI4 from I4 -1 overflows; 0x80000000 is 2147483648, one past the
// largest I4; "&H1F" is 16 + 15 = 31; and 0.1 + 0.2 lands just above 0.3 yet formats as "0.3".
INSTANTIATE_TEST_SUITE_P(
    Table, VariantChangeTypeTest,
    ::testing::Values(
        // Integers between widths.
        ChangeCase{"I4ToI2", i4(-300), VT_I2, S_OK, i2(-300)},
        ChangeCase{"I4ToI2Overflow", i4(40000), VT_I2, DISP_E_OVERFLOW, {}},
        ChangeCase{"I2ToI4", i2(-5), VT_I4, S_OK, i4(-5)},
        ChangeCase{"NegativeToUI4", i4(-1), VT_UI4, DISP_E_OVERFLOW, {}},
        ChangeCase{"UI4ToI4Overflow", ui4(0x80000000u), VT_I4, DISP_E_OVERFLOW, {}},
        ChangeCase{"UI4ToR8", ui4(4000000000u), VT_R8, S_OK, r8(4000000000.0)},
        // Reals round half to even.
        ChangeCase{"R8ToI4Half", r8(2.5), VT_I4, S_OK, i4(2)},
        ChangeCase{"R8ToI4HalfOdd", r8(3.5), VT_I4, S_OK, i4(4)},
        ChangeCase{"R8ToI4NegativeHalf", r8(-2.5), VT_I4, S_OK, i4(-2)},
        ChangeCase{"R8ToI4Overflow", r8(3e9), VT_I4, DISP_E_OVERFLOW, {}},
        ChangeCase{"R8ToI2Limit", r8(32767.4), VT_I2, S_OK, i2(32767)},
        ChangeCase{"R8ToI2OverLimit", r8(32767.5), VT_I2, DISP_E_OVERFLOW, {}},
        // Booleans.
        ChangeCase{"TrueToI4", boolean(true), VT_I4, S_OK, i4(-1)},
        ChangeCase{"FalseToI2", boolean(false), VT_I2, S_OK, i2(0)},
        ChangeCase{"I4ToBool", i4(7), VT_BOOL, S_OK, boolean(true)},
        ChangeCase{"ZeroToBool", i4(0), VT_BOOL, S_OK, boolean(false)},
        ChangeCase{"R8ToBool", r8(0.25), VT_BOOL, S_OK, boolean(true)},
        ChangeCase{"TrueToUI4", boolean(true), VT_UI4, S_OK, ui4(0xFFFFFFFFu)},
        // To text.
        ChangeCase{"I4ToBstr", i4(-42), VT_BSTR, S_OK, text(u"-42")},
        ChangeCase{"UI4ToBstr", ui4(4000000000u), VT_BSTR, S_OK, text(u"4000000000")},
        ChangeCase{"R8ToBstr", r8(1.5), VT_BSTR, S_OK, text(u"1.5")},
        ChangeCase{"R8WholeToBstr", r8(100), VT_BSTR, S_OK, text(u"100")},
        ChangeCase{"R8FifteenDigits", r8(0.1 + 0.2), VT_BSTR, S_OK, text(u"0.3")},
        ChangeCase{"R8Large", r8(1e20), VT_BSTR, S_OK, text(u"1E+20")},
        ChangeCase{"TrueToBstrNumber", boolean(true), VT_BSTR, S_OK, text(u"-1")},
        ChangeCase{"TrueToBstrWord", boolean(true), VT_BSTR, S_OK, text(u"True"),
                   VARIANT_ALPHABOOL},
        ChangeCase{"FalseToBstrWord", boolean(false), VT_BSTR, S_OK, text(u"False"),
                   VARIANT_ALPHABOOL},
        ChangeCase{"EmptyToBstr", empty(), VT_BSTR, S_OK, text(u"")},
        // From text.
        ChangeCase{"BstrToI4", text(u" 123 "), VT_I4, S_OK, i4(123)},
        ChangeCase{"BstrNegativeToI2", text(u"-17"), VT_I2, S_OK, i2(-17)},
        ChangeCase{"BstrFractionToI4", text(u"2.5"), VT_I4, S_OK, i4(2)},
        ChangeCase{"BstrExponentToR8", text(u"1.5e3"), VT_R8, S_OK, r8(1500)},
        ChangeCase{"BstrThousandsToI4", text(u"1,000"), VT_I4, S_OK, i4(1000)},
        ChangeCase{"BstrHexToI4", text(u"&H1F"), VT_I4, S_OK, i4(31)},
        ChangeCase{"BstrOverflowI2", text(u"70000"), VT_I2, DISP_E_OVERFLOW, {}},
        ChangeCase{"BstrWordToI4", text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"BstrTrailingToI4", text(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"BstrEmptyToI4", text(u""), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"BstrNegativeToUI4", text(u"-1"), VT_UI4, DISP_E_OVERFLOW, {}},
        ChangeCase{"BstrTrueToBool", text(u"True"), VT_BOOL, S_OK, boolean(true)},
        ChangeCase{"BstrFalseAnyCase", text(u"fALSE"), VT_BOOL, S_OK, boolean(false)},
        ChangeCase{"BstrNumberToBool", text(u"0"), VT_BOOL, S_OK, boolean(false)},
        ChangeCase{"BstrWordToBool", text(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
        // Empty and null.
        ChangeCase{"EmptyToI4", empty(), VT_I4, S_OK, i4(0)},
        ChangeCase{"EmptyToBool", empty(), VT_BOOL, S_OK, boolean(false)},
        ChangeCase{"NullToI4", null(), VT_I4, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"NullToBstr", null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"I4ToEmpty", i4(5), VT_EMPTY, S_OK, empty()},
        ChangeCase{"EmptyToDispatch", empty(), VT_DISPATCH, S_OK, nothing(VT_DISPATCH)},
        ChangeCase{"I4ToDispatch", i4(5), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"I4ToNull", i4(5), VT_NULL, DISP_E_TYPEMISMATCH, {}},
        ChangeCase{"BadTarget", i4(5), static_cast<VARTYPE>(15), DISP_E_BADVARTYPE, {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(VariantTest, ChangeTypeInPlace) {
    Var v = text(u"77");
    // Source and destination may be the same VARIANT: the BSTR "77" is replaced by I4 77, so the
    // Var then clears an I4.
    ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.v.vt, VT_I4);
    EXPECT_EQ(v.v.lVal, 77);
}

TEST(VariantTest, ChangeTypeReadsThroughReferences) {
    LONG target = 9;
    Var ref;
    // A by-reference I4 pointing at a LONG on the stack; this relies on clearing a by-reference
    // VARIANT leaving the pointed-to value alone.
    ref.v.vt = VT_I4 | VT_BYREF;
    ref.v.plVal = &target;
    Var dest;
    // The conversion reads the LONG through the pointer, so 9 becomes "9".
    ASSERT_EQ(VariantChangeType(&dest.v, &ref.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(dest.v.bstrVal), u"9");
}

TEST(VariantTest, CopyDuplicatesStringsWithEmbeddedZeros) {
    const OLECHAR data[] = {u'x', u'\0', u'y'};
    Var src;
    src.v.vt = VT_BSTR;
    // Three characters with a zero in the middle; the stored length, not the first zero, defines
    // the string.
    src.v.bstrVal = SysAllocStringLen(data, 3);
    Var dest;
    ASSERT_EQ(VariantCopy(&dest.v, &src.v), S_OK);
    // The copy is a new allocation holding all 3 characters, not a shared pointer.
    EXPECT_NE(dest.v.bstrVal, src.v.bstrVal);
    EXPECT_EQ(SysStringLen(dest.v.bstrVal), 3u);
    EXPECT_EQ(dest.v.bstrVal[2], u'y');
}

TEST(VariantTest, CopyIndDereferences) {
    BSTR shared = SysAllocString(u"held by caller");
    Var ref;
    ref.v.vt = VT_BSTR | VT_BYREF;
    ref.v.pbstrVal = &shared;
    Var plain;
    ASSERT_EQ(VariantCopy(&plain.v, &ref.v), S_OK);
    // VariantCopy keeps the reference as it is, so plain still points at shared.
    EXPECT_EQ(plain.v.vt, VT_BSTR | VT_BYREF);
    Var value;
    // VariantCopyInd follows the reference and allocates a BSTR of its own, which value then owns.
    ASSERT_EQ(VariantCopyInd(&value.v, &ref.v), S_OK);
    EXPECT_EQ(value.v.vt, VT_BSTR);
    EXPECT_NE(value.v.bstrVal, shared);
    EXPECT_EQ(std::u16string(value.v.bstrVal), u"held by caller");
    // shared belongs to the test rather than to either Var, so it is freed here.
    SysFreeString(shared);
}

TEST(VariantTest, ClearRejectsUnknownTypes) {
    // A raw VARIANT rather than a Var, so no destructor tries to clear the invalid type
    // afterwards.
    VARIANT v;
    VariantInit(&v);
    v.vt = 0x0FFF;
    // An unknown type is reported instead of being cleared; once vt is valid, clearing resets it
    // to VT_EMPTY.
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    v.vt = VT_I4;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

// Counts references so tests can see what a VARIANT holds and gives back.
class CountedObject final : public IDispatch {
public:
    // Starts at 1 for the owner on the stack; Release only decrements and never deletes, and tests
    // read refs directly.
    ULONG refs = 1;
    LONG value = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // Only IUnknown and IDispatch are answered; any other IID gets E_NOINTERFACE with the out
        // pointer cleared.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // The default property is `value`.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        // Only a property get of DISPID_VALUE with somewhere to store the result succeeds;
        // everything else returns DISP_E_MEMBERNOTFOUND.
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_I4;
        result->lVal = value;
        return S_OK;
    }
};

TEST(VariantTest, InterfacesAreReferencedAndReleased) {
    CountedObject object;
    {
        Var a;
        a.v.vt = VT_DISPATCH;
        a.v.pdispVal = &object;
        // The manual AddRef stands for the reference that a now owns, raising the count from 1 to
        // 2, and the copy into b adds another to make 3.
        object.AddRef();
        Var b;
        ASSERT_EQ(VariantCopy(&b.v, &a.v), S_OK);
        EXPECT_EQ(object.refs, 3u);
    }
    // Both Vars gave back their references at the end of the scope, leaving the owner's 1.
    EXPECT_EQ(object.refs, 1u);
}

TEST(VariantTest, DispatchConvertsThroughItsValueProperty) {
    CountedObject object;
    object.value = 31;
    Var a;
    a.v.vt = VT_DISPATCH;
    a.v.pdispVal = &object;
    object.AddRef();
    Var dest;
    // Converting the object to BSTR reads its default property through Invoke, here I4 31, and
    // formats it as "31".
    ASSERT_EQ(VariantChangeType(&dest.v, &a.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(dest.v.bstrVal), u"31");
    // VARIANT_NOVALUEPROP forbids reading the default property, so the object cannot become an I4.
    EXPECT_EQ(VariantChangeType(&dest.v, &a.v, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    Var unknown;
    ASSERT_EQ(VariantChangeType(&unknown.v, &a.v, 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(unknown.v.vt, VT_UNKNOWN);
    // One reference for the owner on the stack, one held by a and one taken by the VT_UNKNOWN copy
    // in unknown.
    EXPECT_EQ(object.refs, 3u);
}

struct TextCase {
    const char* name;
    double value;
    const char16_t* expected;
};

class DateTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DateTextTest, Formats) {
    BSTR out = nullptr;
    // Values are OLE dates, counting whole days from 12/30/1899 with the fraction of a day as the
    // time; a zero day prints the time only and a zero fraction the date only, and the expected
    // text assumes a month/day/year, 12-hour user locale.
    ASSERT_EQ(VarBstrFromDate(GetParam().value, LOCALE_USER_DEFAULT, 0, &out), S_OK);
    EXPECT_EQ(std::u16string(out), GetParam().expected);
    SysFreeString(out);
}

// 36526 days on from 12/30/1899 is 1/1/2000, and 36585 is 59 days later, past January's 31 and
// February's 28, which lands on 2/29/2000; for -1.25 the whole part picks the day 12/29/1899 and
// the fraction counts forward from its midnight, giving 6:00 AM.
INSTANTIATE_TEST_SUITE_P(Table, DateTextTest,
                         ::testing::Values(TextCase{"Midnight", 0.0, u"12:00:00 AM"},
                                           TextCase{"Noon", 0.5, u"12:00:00 PM"},
                                           TextCase{"Day", 36526.0, u"1/1/2000"},
                                           TextCase{"DayAndTime", 36526.75, u"1/1/2000 6:00:00 PM"},
                                           TextCase{"BeforeEpoch", -1.25, u"12/29/1899 6:00:00 AM"},
                                           TextCase{"Leap", 36585.0, u"2/29/2000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VarConvertTest, DirectConversions) {
    BSTR out = nullptr;
    ASSERT_EQ(VarBstrFromI4(-7, LOCALE_USER_DEFAULT, 0, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"-7");
    SysFreeString(out);
    ASSERT_EQ(VarBstrFromBool(VARIANT_TRUE, LOCALE_USER_DEFAULT, 0, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"True");
    SysFreeString(out);
    LONG l = 0;
    // Spaces before and after the number are skipped.
    EXPECT_EQ(VarI4FromStr(u"  -12 ", LOCALE_USER_DEFAULT, 0, &l), S_OK);
    EXPECT_EQ(l, -12);
    // A null string is a type mismatch, not zero.
    EXPECT_EQ(VarI4FromStr(nullptr, LOCALE_USER_DEFAULT, 0, &l), DISP_E_TYPEMISMATCH);
    SHORT s = 0;
    EXPECT_EQ(VarI2FromI4(100000, &s), DISP_E_OVERFLOW);
    EXPECT_EQ(VarI4FromR8(-1.5, &l), S_OK);
    // -1.5 is a tie between -2 and -1 and rounds to the even -2.
    EXPECT_EQ(l, -2);
    VARIANT_BOOL b = VARIANT_FALSE;
    // The #TRUE# form is accepted as a boolean.
    EXPECT_EQ(VarBoolFromStr(u"#TRUE#", LOCALE_USER_DEFAULT, 0, &b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    double d = 0;
    // 1e999 is beyond the range of a double, so parsing reports overflow.
    EXPECT_EQ(VarR8FromStr(u"1e999", LOCALE_USER_DEFAULT, 0, &d), DISP_E_OVERFLOW);
}

TEST(SafeArrayTest, VectorOfStringsCopiesAndFrees) {
    // A lower bound of 1 with 3 elements gives valid indexes 1 through 3.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(array, nullptr);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
    BSTR item = SysAllocString(u"second");
    LONG index = 2;
    // PutElement stores its own copy of the BSTR, so the original is freed right away.
    ASSERT_EQ(SafeArrayPutElement(array, &index, item), S_OK);
    SysFreeString(item);
    index = 4;
    // Index 4 is one past the upper bound of 3, and the array has no second dimension to ask
    // about.
    EXPECT_EQ(SafeArrayPutElement(array, &index, item), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), DISP_E_BADINDEX);

    Var holder;
    holder.v.vt = VT_ARRAY | VT_BSTR;
    holder.v.parray = array;
    Var copy;
    // Copying a VARIANT that holds an array duplicates the array and its strings, so copy and
    // holder each destroy their own.
    ASSERT_EQ(VariantCopy(&copy.v, &holder.v), S_OK);
    ASSERT_NE(copy.v.parray, array);
    BSTR got = nullptr;
    index = 2;
    // GetElement returns a fresh BSTR, which the caller frees.
    ASSERT_EQ(SafeArrayGetElement(copy.v.parray, &index, &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"second");
    SysFreeString(got);
}

TEST(SafeArrayTest, TwoDimensionsIndexFirstFastest) {
    // Each bound is {element count, lower bound}: 2 elements from 0 in the first dimension and 3
    // from 10 in the second.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    for (LONG i = 0; i < 2; ++i) {
        for (LONG j = 10; j < 13; ++j) {
            LONG at[2] = {i, j};
            // The value encodes both indexes, so position (1, 10) stores 110.
            LONG value = i * 100 + j;
            ASSERT_EQ(SafeArrayPutElement(array, at, &value), S_OK);
        }
    }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
    // The first index varies fastest: data[0] is (0, 10) = 10, data[1] is (1, 10) = 110, and
    // data[2] moves on to (0, 11) = 11.
    EXPECT_EQ(data[0], 10);
    EXPECT_EQ(data[1], 110);
    EXPECT_EQ(data[2], 11);
    // Accessing the data locks the array, so destroying it fails until SafeArrayUnaccessData
    // releases the lock.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

} // namespace
