// ITypeInfo over a generated TypeDescriptor: attributes, functions with their parameters,
// names, documentation, implemented types of a class, and Invoke through the dispatch runtime.
// A dual interface has two views, as in a compiled type library: the dispatch view (the
// default; [out, retval] becomes the result and HRESULT disappears) and the vtable view,
// reached with GetRefTypeOfImplType(-1).
#pragma once

#include "platform/com/SingleInterfaceObject.h"
#include "platform/com/TypeDescriptors.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace sarnet::com {

class DescriptorTypeLib;

class DescriptorTypeInfo final : public SingleInterfaceObject<ITypeInfo> {
public:
    // The type info of a described interface, with its library when it has one.
    static HRESULT create(const TypeDescriptor& type, ITypeInfo** ppTInfo);
    // A new object with one reference; holds a reference on `library` (which may be null).
    static DescriptorTypeInfo* create(DescriptorTypeLib* library, const TypeDescriptor& type,
                                      bool interfaceView);

    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames,
                                       UINT* pcNames) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames,
                                            MEMBERID* pMemId) override;
    HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName,
                                               BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                               BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName,
                                          BSTR* pBstrName, WORD* pwOrdinal) override;
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind,
                                              PVOID* ppv) override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                             PVOID* ppvObj) override;
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR* pBstrMops) override;
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* pVarDesc) override;

private:
    struct FuncDescStorage;

    DescriptorTypeInfo(DescriptorTypeLib* library, const TypeDescriptor& type, bool interfaceView);
    ~DescriptorTypeInfo() override;

    TYPEKIND kind() const;
    bool dispatchView() const { return kind() == TKIND_DISPATCH; }
    bool dropsRetval(const MemberDescriptor& member) const;
    const MemberDescriptor* memberById(MEMBERID memid) const;
    const VariableDescriptor* variableById(MEMBERID memid) const;
    HRESULT refOf(const TypeDescriptor* type, bool interfaceView, HREFTYPE* ref) const;

    DescriptorTypeLib* m_library;
    const TypeDescriptor& m_type;
    bool m_interfaceView;
    std::vector<const MemberDescriptor*> m_functions;
    std::mutex m_mutex;
    std::map<const FUNCDESC*, std::unique_ptr<FuncDescStorage>> m_funcDescs;
};

} // namespace sarnet::com
