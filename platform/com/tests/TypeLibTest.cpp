/*
 * Loads the type library embedded in the running test executable and checks what ITypeLib and
 * ITypeInfo report about it. The checks cover library attributes and documentation, the dual
 * IWidget in both its dispatch and vtable views, the Widget coclass with its event source, and
 * late-bound calls on a TestWidget through ITypeInfo::Invoke. A second group loads modules named
 * by build-time macros to show that LoadTypeLib maps them only while needed, and how it handles a
 * damaged library, a module without a library resource and a path that is not a module. The small
 * helpers copy BSTRs out and free them, so each check compares plain UTF-16 strings.
 */
#include "DispatchArgs.h"
#include "TestWidget.h"

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibFunctions.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

namespace {

using sarnet::com::test::DispatchArgs;
using sarnet::com::test::TestWidget;

std::u16string text(BSTR bstr) {
    // A null BSTR reads as empty; the length comes from SysStringLen, so embedded zeros are kept.
    return bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"";
}

std::u16string self() {
    // The executable itself holds the type library that the fixture loads.
    return std::filesystem::canonical("/proc/self/exe").u16string();
}

// Owns one reference of a COM object for the length of a test.
template <typename T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) {
            p->Release();
        }
    }
    T* operator->() const { return p; }
    // put hands out the slot for an out parameter without releasing what it already holds, so it
    // is only used on an empty Ref.
    T** put() { return &p; }
};

class TypeLib : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LoadTypeLib(self().c_str(), library.put()), S_OK); }

    // A failed lookup is recorded but still returns, leaving the Ref empty.
    Ref<ITypeInfo> typeOf(const GUID& guid) {
        Ref<ITypeInfo> info;
        EXPECT_EQ(library->GetTypeInfoOfGuid(guid, info.put()), S_OK);
        return info;
    }

    Ref<ITypeLib> library;
};

struct Documentation {
    std::u16string name;
    std::u16string doc;
};

Documentation documentation(ITypeInfo* info, MEMBERID memid) {
    BSTR name = nullptr;
    BSTR doc = nullptr;
    // Help context and help file are not requested; both strings are copied before they are freed.
    EXPECT_EQ(info->GetDocumentation(memid, &name, &doc, nullptr, nullptr), S_OK);
    Documentation result{text(name), text(doc)};
    SysFreeString(name);
    SysFreeString(doc);
    return result;
}

// GetNames fills the member name first and then the parameter names, up to the 8 slots offered;
// count says how many were filled, and each is freed after copying.
std::vector<std::u16string> names(ITypeInfo* info, MEMBERID memid) {
    BSTR raw[8] = {};
    UINT count = 0;
    EXPECT_EQ(info->GetNames(memid, raw, 8, &count), S_OK);
    std::vector<std::u16string> result;
    for (UINT i = 0; i < count; ++i) {
        result.push_back(text(raw[i]));
        SysFreeString(raw[i]);
    }
    return result;
}

TEST_F(TypeLib, DescribesTheLibrary) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == LIBID_WidgetLib);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    library->ReleaseTLibAttr(attr);
    BSTR name = nullptr;
    BSTR doc = nullptr;
    // Index -1 asks for the library's own documentation rather than that of one of its types.
    ASSERT_EQ(library->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(text(name), u"WidgetLib");
    EXPECT_EQ(text(doc), u"Widget 1.0 Type Library");
    SysFreeString(name);
    SysFreeString(doc);

    void* same = nullptr;
    // QueryInterface for ITypeLib returns the same pointer with one more reference, which the
    // Release below gives back.
    ASSERT_EQ(library->QueryInterface(IID_ITypeLib, &same), S_OK);
    EXPECT_EQ(same, library.p);
    library->Release();
    // The out pointer starts non-null, so the check below proves that a failed query clears it.
    void* other = &same;
    EXPECT_EQ(library->QueryInterface(IID_ITypeInfo, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // In declaration order.
    ASSERT_EQ(library->GetTypeInfoCount(), 3u);
    // The dual IWidget reports TKIND_DISPATCH here; it is followed by the event dispinterface and
    // then the coclass.
    const TYPEKIND kinds[] = {TKIND_DISPATCH, TKIND_DISPATCH, TKIND_COCLASS};
    for (UINT i = 0; i < 3; ++i) {
        TYPEKIND kind = TKIND_MAX;
        EXPECT_EQ(library->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, kinds[i]) << i;
    }
    TYPEKIND kind;
    // Index 3 equals the count, so it is one past the end.
    EXPECT_EQ(library->GetTypeInfoType(3, &kind), TYPE_E_ELEMENTNOTFOUND);
    Ref<ITypeInfo> none;
    // IDispatch is referenced by the library but not defined in it, so looking it up by GUID
    // fails.
    EXPECT_EQ(library->GetTypeInfoOfGuid(IID_IDispatch, none.put()), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeLib, DescribesTheDualInterface) {
    Ref<ITypeInfo> info = typeOf(IID_IWidget);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == IID_IWidget);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // The dispatch view has 13 functions, and its single implemented type is IDispatch.
    EXPECT_EQ(attr->cFuncs, 13);
    EXPECT_EQ(attr->cImplTypes, 1);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    info->ReleaseTypeAttr(attr);

    Documentation type = documentation(info.p, MEMBERID_NIL);
    EXPECT_EQ(type.name, u"IWidget");
    EXPECT_EQ(type.doc, u"IWidget Interface");
    EXPECT_EQ(documentation(info.p, 2).doc, u"method Fetch");
    EXPECT_EQ(documentation(info.p, 7).doc, u"property Title");
    // A member without a helpstring yields an empty doc string, not an error.
    EXPECT_EQ(documentation(info.p, DISPID_BACKCOLOR).doc, u"");
    BSTR name = nullptr;
    // No member has id 55.
    EXPECT_EQ(info->GetDocumentation(55, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    // The dispatch view: the retval is the result and is not a parameter.
    EXPECT_EQ(names(info.p, 1), (std::vector<std::u16string>{u"Store", u"bstrName", u"lValue",
                                                             u"sSmall", u"vbFlag"}));
    // In the vtable view Fetch also has an out, retval parameter; here only bstrName is listed.
    EXPECT_EQ(names(info.p, 2), (std::vector<std::u16string>{u"Fetch", u"bstrName"}));
    FUNCDESC* func = nullptr;
    // Function indexes are not member ids: indexes 0 and 1 are the BackColor get and put, so
    // Fetch, whose memid is 2, sits at index 3.
    ASSERT_EQ(info->GetFuncDesc(3, &func), S_OK);
    EXPECT_EQ(func->memid, 2);
    EXPECT_EQ(func->funckind, FUNC_DISPATCH);
    EXPECT_EQ(func->invkind, INVOKE_FUNC);
    EXPECT_EQ(func->cParams, 1);
    EXPECT_EQ(func->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
    EXPECT_EQ(func->lprgelemdescParam[0].paramdesc.wParamFlags, PARAMFLAG_FIN);
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_BSTR);
    info->ReleaseFuncDesc(func);
    ASSERT_EQ(info->GetFuncDesc(0, &func), S_OK);
    EXPECT_EQ(func->memid, DISPID_BACKCOLOR);
    EXPECT_EQ(func->invkind, INVOKE_PROPERTYGET);
    info->ReleaseFuncDesc(func);
    ASSERT_EQ(info->GetFuncDesc(1, &func), S_OK);
    EXPECT_EQ(func->invkind, INVOKE_PROPERTYPUT);
    // A property put returns nothing in the dispatch view.
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_VOID);
    info->ReleaseFuncDesc(func);
    // 13 equals cFuncs, so it is one past the last index.
    EXPECT_EQ(info->GetFuncDesc(13, &func), TYPE_E_ELEMENTNOTFOUND);

    HREFTYPE base = 0;
    // Implemented type 0 of the dispatch view is its IDispatch base, resolved through its
    // HREFTYPE.
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &base), S_OK);
    Ref<ITypeInfo> dispatch;
    ASSERT_EQ(info->GetRefTypeInfo(base, dispatch.put()), S_OK);
    EXPECT_EQ(documentation(dispatch.p, MEMBERID_NIL).name, u"IDispatch");
}

TEST_F(TypeLib, DualInterfaceHasAVtableView) {
    Ref<ITypeInfo> info = typeOf(IID_IWidget);
    HREFTYPE ref = 0;
    // On a dual interface, index -1 asks for the paired vtable description rather than a base
    // type.
    ASSERT_EQ(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), S_OK);
    Ref<ITypeInfo> vtable;
    ASSERT_EQ(info->GetRefTypeInfo(ref, vtable.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(vtable->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_EQ(attr->cFuncs, 13);
    // The vtable holds the 7 slots inherited from IUnknown and IDispatch before IWidget's own 13;
    // with 8-byte pointers that is 20 × 8 = 160 bytes.
    EXPECT_EQ(attr->cbSizeVft, (7 + 13) * sizeof(void*));
    vtable->ReleaseTypeAttr(attr);
    FUNCDESC* func = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(3, &func), S_OK);
    EXPECT_EQ(func->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(func->cParams, 2);
    // Function index 3 comes after the 7 inherited slots, so with 8-byte pointers its offset is (7
    // + 3) × 8 = 80.
    EXPECT_EQ(func->oVft, static_cast<SHORT>((7 + 3) * sizeof(void*)));
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_HRESULT);
    // The second parameter is the BSTR* retval that the dispatch view turned into the return
    // value.
    EXPECT_EQ(func->lprgelemdescParam[1].tdesc.vt, VT_PTR);
    EXPECT_EQ(func->lprgelemdescParam[1].tdesc.lptdesc->vt, VT_BSTR);
    EXPECT_EQ(func->lprgelemdescParam[1].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    vtable->ReleaseFuncDesc(func);
    EXPECT_EQ(names(vtable.p, 2),
              (std::vector<std::u16string>{u"Fetch", u"bstrName", u"pbstrValue"}));
    // The vtable view has no further paired view of its own.
    EXPECT_EQ(vtable->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeLib, CoclassNamesItsDefaultSourceInterface) {
    Ref<ITypeInfo> coclass = typeOf(CLSID_Widget);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE);
    ASSERT_EQ(attr->cImplTypes, 2);
    coclass->ReleaseTypeAttr(attr);
    EXPECT_EQ(documentation(coclass.p, MEMBERID_NIL).doc, u"Widget Class");

    // As a host finds the events: the implemented type flagged default and source.
    Ref<ITypeInfo> events;
    // The flags of each implemented type decide its role; a type whose flags match neither test
    // below is ignored.
    Ref<ITypeInfo> primary;
    for (UINT i = 0; i < 2; ++i) {
        INT flags = 0;
        ASSERT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
        HREFTYPE ref = 0;
        ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
        if (flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) {
            ASSERT_EQ(coclass->GetRefTypeInfo(ref, events.put()), S_OK);
        } else if (flags == IMPLTYPEFLAG_FDEFAULT) {
            ASSERT_EQ(coclass->GetRefTypeInfo(ref, primary.put()), S_OK);
        }
    }
    ASSERT_TRUE(events.p);
    ASSERT_TRUE(primary.p);
    ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
    // The events interface is a pure dispinterface: dispatchable but not dual.
    EXPECT_TRUE(attr->guid == DIID__IWidgetEvents);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attr->cFuncs, 3);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDISPATCHABLE);
    events->ReleaseTypeAttr(attr);
    EXPECT_EQ(names(events.p, 1), (std::vector<std::u16string>{u"Changed", u"lKey"}));
    EXPECT_EQ(documentation(events.p, 1).doc, u"method Changed");
    FUNCDESC* func = nullptr;
    // Index 1 holds memid 2, a function with no parameters that returns nothing, while memid 1 is
    // Changed.
    ASSERT_EQ(events->GetFuncDesc(1, &func), S_OK);
    EXPECT_EQ(func->memid, 2);
    EXPECT_EQ(func->funckind, FUNC_DISPATCH);
    EXPECT_EQ(func->cParams, 0);
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_VOID);
    events->ReleaseFuncDesc(func);
    EXPECT_EQ(documentation(primary.p, MEMBERID_NIL).name, u"IWidget");

    ITypeLib* container = nullptr;
    UINT index = 99;
    ASSERT_EQ(events->GetContainingTypeLib(&container, &index), S_OK);
    // Index 1 is the events interface's place in declaration order, right after IWidget.
    EXPECT_EQ(index, 1u);
    container->Release();
}

TEST_F(TypeLib, TypeInfoFindsAndInvokesMembers) {
    Ref<ITypeInfo> info = typeOf(IID_IWidget);
    LPOLESTR name = const_cast<LPOLESTR>(u"count");
    MEMBERID id = 0;
    // The name, looked up in lower case as written here, resolves to memid 3.
    ASSERT_EQ(info->GetIDsOfNames(&name, 1, &id), S_OK);
    EXPECT_EQ(id, 3);
    TestWidget widget;
    DispatchArgs args;
    VARIANT result;
    VariantInit(&result);
    // Invoke calls through the vtable of the object it is given, so the static_cast selects the
    // IWidget base of TestWidget.
    EXPECT_EQ(info->Invoke(static_cast<IWidget*>(&widget), id, DISPATCH_METHOD, args.params(),
                           &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 1);
    DispatchArgs wrong;
    wrong.i4(1);
    UINT argErr = 0;
    // One argument is passed to a member that takes none, so the call is rejected with
    // DISP_E_BADPARAMCOUNT.
    EXPECT_EQ(info->Invoke(static_cast<IWidget*>(&widget), id, DISPATCH_METHOD, wrong.params(),
                           &result, nullptr, &argErr),
              DISP_E_BADPARAMCOUNT);
    // The rejected call never reached the widget.
    EXPECT_EQ(widget.calls, 1);
}

TEST(TypeLibLoad, LoadsTheModuleThatHoldsTheLibrary) {
    // The module must not be mapped yet, or the later checks could not show LoadTypeLib mapping
    // and unmapping it.
    ASSERT_EQ(dlopen(TEST_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLib(std::filesystem::path(TEST_MODULE).u16string().c_str(), &library), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(text(name), u"ModuleLib");
    SysFreeString(name);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 1);
    library->ReleaseTLibAttr(attr);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(library->GetTypeInfo(0, &info), S_OK);
    // Releasing this type info drops its count to 0 while the library stays alive.
    EXPECT_EQ(info->Release(), 0u);

    // With RTLD_NOLOAD, dlopen only finds a module that is already mapped and adds a reference to
    // it, which the dlclose gives back.
    void* loaded = dlopen(TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) {
        dlclose(loaded);
    }
    // This is the last reference to the library.
    EXPECT_EQ(library->Release(), 0u);
    // Reading the module's resource did not keep it mapped.
    EXPECT_EQ(dlopen(TEST_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// The resource is the type library: a damaged one fails although the module's generated tables
// are fine, and only a module without TYPELIB 1 is served from those tables.
TEST(TypeLibLoad, TheResourceIsTheLibrary) {
    // A non-null sentinel shows that a failed load writes null to the out pointer.
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(
        LoadTypeLib(std::filesystem::path(DAMAGED_TYPELIB_MODULE).u16string().c_str(), &library),
        TYPE_E_INVALIDSTATE);
    EXPECT_EQ(library, nullptr);
    // The failed load also leaves the damaged module unmapped.
    EXPECT_EQ(dlopen(DAMAGED_TYPELIB_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);

    ASSERT_EQ(LoadTypeLib(std::filesystem::path(NO_TYPELIB_RESOURCE_MODULE).u16string().c_str(),
                          &library),
              S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(text(name), u"ModuleLib");
    SysFreeString(name);
    EXPECT_EQ(library->Release(), 0u);
}

TEST(TypeLibLoad, FailsForAModuleWithoutALibrary) {
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    // A missing file, a file that is not a module, an empty path and a null path all fail with
    // TYPE_E_CANTLOADLIBRARY.
    EXPECT_EQ(LoadTypeLib(u"/nonexistent/Widget.dll", &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(LoadTypeLib(u"/etc/hostname", &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadTypeLib(u"", &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadTypeLib(nullptr, &library), TYPE_E_CANTLOADLIBRARY);
    // A null out pointer is rejected with E_INVALIDARG, even though the module itself is loadable.
    EXPECT_EQ(LoadTypeLib(self().c_str(), nullptr), E_INVALIDARG);
}

} // namespace
