/*
 * Drives TestWidget's IDispatch through GetIDsOfNames and Invoke, using DispatchArgs to build the
 * arguments. Name lookup is checked from a table: member and parameter names, any case. Invoke
 * tests cover argument conversion, by-reference values, return values, property get and put,
 * optional variants, out parameters and interface arguments. A second table checks that each bad
 * call fails with the expected HRESULT and argument index, without running the member or leaking
 * references. The last tests cover EXCEPINFO filled from the error object, and the type info.
 */
#include "DispatchArgs.h"
#include "TestWidget.h"

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using sarnet::com::test::DispatchArgs;
using sarnet::com::test::TestWidget;

// A null BSTR counts as the empty string.
std::u16string text(BSTR bstr) {
    return bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"";
}

// args.params() points into the builder, so args must stay alive and unchanged until Invoke
// returns.
HRESULT invoke(IDispatch* target, DISPID id, WORD flags, DispatchArgs& args,
               VARIANT* result = nullptr, UINT* argErr = nullptr, EXCEPINFO* excepInfo = nullptr) {
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, args.params(), result,
                          excepInfo, argErr);
}

// The first name is a member and the rest are its parameters. ids lists the DISPID expected in
// each slot.
struct NameCase {
    std::vector<const char16_t*> names;
    HRESULT expected;
    std::vector<DISPID> ids;
};

class GetIDsOfNames : public testing::TestWithParam<NameCase> {};

TEST_P(GetIDsOfNames, FindsMembersAndParametersIgnoringCase) {
    const NameCase& c = GetParam();
    TestWidget widget;
    std::vector<LPOLESTR> names;
    for (const char16_t* name : c.names) {
        names.push_back(const_cast<LPOLESTR>(name));
    }
    // Filled with a value no case expects, so every slot must really be written, including
    // DISPID_UNKNOWN for names that are not found.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(widget.GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                   LOCALE_USER_DEFAULT, ids.data()),
              c.expected);
    EXPECT_EQ(ids, c.ids);
}

// Parameter names map to their positions: Store with LVALUE and bstrName gives {1, 1, 0}. "Stor"
// shows that a prefix does not match, and an unknown member makes its parameter names unknown too.
INSTANTIATE_TEST_SUITE_P(
    Table, GetIDsOfNames,
    testing::Values(
        NameCase{{u"Store"}, S_OK, {1}}, NameCase{{u"store"}, S_OK, {1}},
        NameCase{{u"FETCH"}, S_OK, {2}}, NameCase{{u"backcolor"}, S_OK, {-501}},
        NameCase{{u"Title"}, S_OK, {7}},
        NameCase{{u"Nothing"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        NameCase{{u"Stor"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        NameCase{{u"Store", u"LVALUE", u"bstrName"}, S_OK, {1, 1, 0}},
        NameCase{{u"Store", u"bogus", u"vbFlag"}, DISP_E_UNKNOWNNAME, {1, DISPID_UNKNOWN, 3}},
        NameCase{{u"Nothing", u"lValue"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN, DISPID_UNKNOWN}}));

// Only IID_NULL is accepted as the reserved interface argument, for both calls, and the member is
// never reached.
TEST(DispatchImpl, RejectsAnInterfaceOtherThanNull) {
    TestWidget widget;
    LPOLESTR name = const_cast<LPOLESTR>(u"Store");
    DISPID id = 0;
    EXPECT_EQ(widget.GetIDsOfNames(IID_IWidget, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    DispatchArgs args;
    EXPECT_EQ(
        widget.Invoke(1, IID_IWidget, 0, DISPATCH_METHOD, args.params(), nullptr, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(widget.calls, 0);
}

TEST(DispatchImpl, InvokesWithInParametersOfEveryKind) {
    TestWidget widget;
    DispatchArgs args;
    args.bstr(u"alpha").i4(-70000).i2(12).boolean(VARIANT_TRUE);
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(invoke(&widget, 1, DISPATCH_METHOD, args, &result), S_OK);
    EXPECT_EQ(widget.calls, 1);
    EXPECT_EQ(widget.name, u"alpha");
    EXPECT_EQ(widget.value, -70000);
    EXPECT_EQ(widget.small, 12);
    EXPECT_EQ(widget.flag, VARIANT_TRUE);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST(DispatchImpl, ConvertsArgumentsToTheParameterTypes) {
    TestWidget widget;
    DispatchArgs args;
    // A script passes numbers as text or doubles and booleans as numbers.
    args.i4(5).bstr(u"1234").r8(7.0).i4(1);
    // Each argument is converted to the parameter's type: 5 becomes "5", "1234" becomes 1234, 7.0
    // becomes 7 and 1 becomes VARIANT_TRUE. METHOD combined with PROPERTYGET is still accepted for
    // a method.
    EXPECT_EQ(invoke(&widget, 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args), S_OK);
    EXPECT_EQ(widget.name, u"5");
    EXPECT_EQ(widget.value, 1234);
    EXPECT_EQ(widget.small, 7);
    EXPECT_EQ(widget.flag, VARIANT_TRUE);

    // Values passed by reference, as some hosts pass their variables.
    LONG number = 99;
    BSTR name = SysAllocString(u"by ref");
    VARIANT numberRef;
    VariantInit(&numberRef);
    numberRef.vt = VT_BYREF | VT_I4;
    numberRef.plVal = &number;
    VARIANT nameRef;
    VariantInit(&nameRef);
    nameRef.vt = VT_BYREF | VT_BSTR;
    nameRef.pbstrVal = &name;
    DispatchArgs byRef;
    // numberRef fills both the LONG and the SHORT parameter, so both read 99. The builder clears
    // by-ref variants without freeing name, so the test frees it itself.
    byRef.add(nameRef).add(numberRef).add(numberRef).i4(0);
    EXPECT_EQ(invoke(&widget, 1, DISPATCH_METHOD, byRef), S_OK);
    EXPECT_EQ(widget.name, u"by ref");
    EXPECT_EQ(widget.value, 99);
    EXPECT_EQ(widget.small, 99);
    SysFreeString(name);

    DispatchArgs sizes;
    sizes.bstr(u"3").i2(4).i4(2);
    VARIANT sum;
    VariantInit(&sum);
    // Member 9 adds the text "3", the short 4 and the long 2, returning 9 as a double.
    EXPECT_EQ(invoke(&widget, 9, DISPATCH_METHOD, sizes, &sum), S_OK);
    EXPECT_EQ(sum.vt, VT_R8);
    EXPECT_DOUBLE_EQ(sum.dblVal, 9.0);
}

TEST(DispatchImpl, ReturnsTheRetvalInTheResult) {
    TestWidget widget;
    DispatchArgs args;
    args.bstr(u"beta");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(invoke(&widget, 2, DISPATCH_METHOD, args, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(text(result.bstrVal), u"beta!");
    VariantClear(&result);

    DispatchArgs none;
    EXPECT_EQ(invoke(&widget, 3, DISPATCH_METHOD, none, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 2);
    // Without a place for the result the value is dropped, and freed.
    DispatchArgs again;
    again.bstr(u"gamma");
    EXPECT_EQ(invoke(&widget, 2, DISPATCH_METHOD, again, nullptr), S_OK);
    // Three successful calls so far, including this one whose result was dropped.
    EXPECT_EQ(widget.calls, 3);
}

TEST(DispatchImpl, GetsAndPutsProperties) {
    TestWidget widget;
    DispatchArgs put;
    // namedPut marks the value with DISPID_PROPERTYPUT, as a property put requires.
    put.i4(0x00FF00).namedPut();
    EXPECT_EQ(invoke(&widget, DISPID_BACKCOLOR, DISPATCH_PROPERTYPUT, put), S_OK);
    EXPECT_EQ(widget.color, 0x00FF00u);

    DispatchArgs get;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(invoke(&widget, DISPID_BACKCOLOR, DISPATCH_PROPERTYGET, get, &result), S_OK);
    // The colour comes back as an unsigned VT_UI4, matching what was stored.
    EXPECT_EQ(result.vt, VT_UI4);
    EXPECT_EQ(result.ulVal, 0x00FF00u);

    DispatchArgs title;
    title.bstr(u"Worklist").namedPut();
    EXPECT_EQ(invoke(&widget, 7, DISPATCH_PROPERTYPUT, title), S_OK);
    DispatchArgs read;
    // A property read accepts PROPERTYGET combined with METHOD, although METHOD alone is rejected
    // for this member.
    EXPECT_EQ(invoke(&widget, 7, DISPATCH_PROPERTYGET | DISPATCH_METHOD, read, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(text(result.bstrVal), u"Worklist");
    VariantClear(&result);

    // An [in] string by pointer gets the converted value's address.
    DispatchArgs label;
    label.i4(15).namedPut();
    EXPECT_EQ(invoke(&widget, 10, DISPATCH_PROPERTYPUT, label), S_OK);
    EXPECT_EQ(widget.title, u"15");
}

TEST(DispatchImpl, PassesVariantsAndFillsAMissingOptional) {
    TestWidget widget;
    DispatchArgs one;
    one.bstr(u"as is");
    VARIANT result;
    VariantInit(&result);
    // One argument leaves the optional variant missing, and the first argument comes back
    // unchanged.
    EXPECT_EQ(invoke(&widget, 5, DISPATCH_METHOD, one, &result), S_OK);
    EXPECT_TRUE(widget.optionalMissing);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(text(result.bstrVal), u"as is");
    VariantClear(&result);

    DispatchArgs two;
    two.i2(3).i4(4);
    EXPECT_EQ(invoke(&widget, 5, DISPATCH_METHOD, two, &result), S_OK);
    EXPECT_FALSE(widget.optionalMissing);
    EXPECT_EQ(result.vt, VT_I2);

    // A variant passed by reference arrives as the value it refers to.
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_I4;
    target.lVal = 77;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &target;
    DispatchArgs byRef;
    // The by-ref variant is read through to 77, and the explicit missing marker counts the same as
    // leaving the optional out.
    byRef.add(ref).missing();
    EXPECT_EQ(invoke(&widget, 5, DISPATCH_METHOD, byRef, &result), S_OK);
    EXPECT_TRUE(widget.optionalMissing);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 77);
}

TEST(DispatchImpl, WritesOutParametersPassedByReference) {
    TestWidget widget;
    LONG out = 0;
    BSTR outText = nullptr;
    VARIANT longRef;
    VariantInit(&longRef);
    longRef.vt = VT_BYREF | VT_I4;
    longRef.plVal = &out;
    VARIANT textRef;
    VariantInit(&textRef);
    textRef.vt = VT_BYREF | VT_BSTR;
    textRef.pbstrVal = &outText;
    DispatchArgs args;
    args.i4(21).add(longRef).add(textRef);
    // Member 6 takes 21 and writes 42 and "swapped" through the two references. The returned BSTR
    // belongs to the caller.
    EXPECT_EQ(invoke(&widget, 6, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(text(outText), u"swapped");
    SysFreeString(outText);
}

TEST(DispatchImpl, ConvertsInterfacePointers) {
    TestWidget widget;
    VARIANT result;
    VariantInit(&result);
    // The object's IDispatch given as IUnknown and its IUnknown given as IDispatch.
    DispatchArgs same;
    same.dispatch(&widget).unknown(&widget);
    // Both arguments are the same object reached through different interfaces, so the member
    // reports them as equal.
    EXPECT_EQ(invoke(&widget, 4, DISPATCH_METHOD, same, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    DispatchArgs nothing;
    nothing.empty().empty();
    EXPECT_EQ(invoke(&widget, 4, DISPATCH_METHOD, nothing, &result), S_OK);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);
    // Only the arguments' own references remain: Invoke released what it took.
    EXPECT_EQ(widget.refs(), 3u);
}

// One row of the failure table. fill builds the arguments, and argErr is the index Invoke must
// report, counted in DISPPARAMS order (last argument first).
struct BadCall {
    const char* what;
    DISPID id;
    WORD flags;
    std::function<void(DispatchArgs&)> fill;
    HRESULT expected;
    UINT argErr; // kNoArgErr when the call does not name an argument
};

// A value no call reports, so an untouched argErr is told apart from index 0.
constexpr UINT kNoArgErr = 0xBADu;

// Lets gtest name each table row by its description in failure output.
void PrintTo(const BadCall& c, std::ostream* os) {
    *os << c.what;
}

class DispatchErrors : public testing::TestWithParam<BadCall> {};

TEST_P(DispatchErrors, FailWithoutCallingTheMember) {
    const BadCall& c = GetParam();
    TestWidget widget;
    DispatchArgs args;
    c.fill(args);
    VARIANT result;
    VariantInit(&result);
    UINT argErr = kNoArgErr;
    EXPECT_EQ(invoke(&widget, c.id, c.flags, args, &result, &argErr), c.expected);
    EXPECT_EQ(argErr, c.argErr);
    EXPECT_EQ(widget.calls, 0);
    EXPECT_EQ(widget.name, u"");
    EXPECT_EQ(result.vt, VT_EMPTY);
    // Still only the widget's own reference, so conversions that took references gave them back on
    // failure.
    EXPECT_EQ(widget.refs(), 1u);
}

// Indexes count from the last argument: "twelve", second of four in declaration order, is index 2,
// and 70000 does not fit a SHORT, so the third of four is index 1.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchErrors,
    testing::Values(
        BadCall{"too few arguments", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").i4(1).i2(2); }, DISP_E_BADPARAMCOUNT, kNoArgErr},
        BadCall{"too many arguments", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").i4(1).i2(2).i4(0).i4(9); }, DISP_E_BADPARAMCOUNT,
                kNoArgErr},
        BadCall{"text that is no number", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").bstr(u"twelve").i2(2).i4(0); },
                DISP_E_TYPEMISMATCH, 2},
        BadCall{"an object for a short", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").i4(1).unknown(nullptr).i4(0); },
                DISP_E_TYPEMISMATCH, 1},
        BadCall{"a short out of range", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").i4(1).i4(70000).i4(0); }, DISP_E_TYPEMISMATCH,
                1},
        BadCall{"a number for an object", 4, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.i4(1).empty(); }, DISP_E_TYPEMISMATCH, 1},
        BadCall{"a value for an out parameter", 6, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.i4(1).i4(2).bstr(u"x"); }, DISP_E_TYPEMISMATCH, 1},
        BadCall{"a missing required argument", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").missing().i2(2).i4(0); },
                DISP_E_PARAMNOTOPTIONAL, 2},
        BadCall{"a missing required variant", 5, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.missing(); }, DISP_E_PARAMNOTOPTIONAL, 0},
        BadCall{"an unknown dispatch identifier", 99, DISPATCH_METHOD, [](DispatchArgs&) {},
                DISP_E_MEMBERNOTFOUND, kNoArgErr},
        BadCall{"a property called as a method", 7, DISPATCH_METHOD, [](DispatchArgs&) {},
                DISP_E_MEMBERNOTFOUND, kNoArgErr},
        BadCall{"a method read as a property", 3, DISPATCH_PROPERTYGET, [](DispatchArgs&) {},
                DISP_E_MEMBERNOTFOUND, kNoArgErr},
        BadCall{"a put of a read-only member", 3, DISPATCH_PROPERTYPUT,
                [](DispatchArgs& a) { a.i4(1).namedPut(); }, DISP_E_MEMBERNOTFOUND, kNoArgErr},
        BadCall{"named arguments to a method", 1, DISPATCH_METHOD,
                [](DispatchArgs& a) { a.bstr(u"a").i4(1).i2(2).i4(0).named(1); },
                DISP_E_NONAMEDARGS, kNoArgErr},
        BadCall{"a put without its value", 7, DISPATCH_PROPERTYPUT, [](DispatchArgs&) {},
                DISP_E_BADPARAMCOUNT, kNoArgErr}));

TEST(DispatchImpl, FailedMemberFillsExcepInfoFromTheErrorObject) {
    TestWidget widget;
    DispatchArgs args;
    args.i4(1);
    EXCEPINFO info;
    // Member 8 fails for 1 and sets an error object. Given an EXCEPINFO, Invoke returns
    // DISP_E_EXCEPTION and copies the member's HRESULT and texts into it.
    EXPECT_EQ(invoke(&widget, 8, DISPATCH_METHOD, args, nullptr, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_EQ(text(info.bstrSource), u"Widget");
    EXPECT_EQ(text(info.bstrDescription), u"The widget broke.");
    // The EXCEPINFO strings belong to the caller, and SysFreeString accepts the help file even
    // when it is null.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);

    // Without EXCEPINFO the member's own result comes back.
    DispatchArgs plain;
    plain.i4(0);
    EXPECT_EQ(invoke(&widget, 8, DISPATCH_METHOD, plain), E_INVALIDARG);
}

TEST(DispatchImpl, OffersItsTypeInfo) {
    TestWidget widget;
    UINT count = 0;
    EXPECT_EQ(widget.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    // Only index 0 exists, matching the count of 1.
    EXPECT_EQ(widget.GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    ASSERT_EQ(widget.GetTypeInfo(0, 0, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == IID_IWidget);
    // The attribute block is returned before its type info is released.
    info->ReleaseTypeAttr(attr);
    info->Release();
}

} // namespace
