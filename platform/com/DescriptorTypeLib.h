// ITypeLib over a generated TypeLibDescriptor. When LoadTypeLib opened the module that holds the
// descriptor, this object keeps the module loaded until its last release.
#pragma once

#include "platform/com/SingleInterfaceObject.h"
#include "platform/com/TypeDescriptors.h"

namespace sarnet::com {

class DescriptorTypeLib final : public SingleInterfaceObject<ITypeLib> {
public:
    // A new object with one reference; `module` is a dlopen handle it closes, or null.
    static DescriptorTypeLib* create(const TypeLibDescriptor& library, void* module = nullptr);
    // A new object that keeps the module holding `library` loaded while it lives, so that type
    // information handed out by an object outlives the object and the module's unloading.
    static DescriptorTypeLib* createPinned(const TypeLibDescriptor& library);

    const TypeLibDescriptor& descriptor() const { return m_library; }
    // The position of a type in the library, or -1.
    int indexOf(const TypeDescriptor* type) const;
    // The type info of type `index`; the interface view of a dual interface when asked.
    HRESULT typeInfo(UINT index, bool interfaceView, ITypeInfo** ppTInfo);

    UINT STDMETHODCALLTYPE GetTypeInfoCount() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override;
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp** ppTComp) override;
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                               DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) override;
    HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo,
                                       MEMBERID* rgMemId, USHORT* pcFound) override;
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override;

private:
    DescriptorTypeLib(const TypeLibDescriptor& library, void* module)
        : m_library(library), m_module(module) {}
    ~DescriptorTypeLib() override;

    const TypeLibDescriptor& m_library;
    void* m_module;
};

} // namespace sarnet::com
