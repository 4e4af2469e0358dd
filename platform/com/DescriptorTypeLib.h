// ITypeLib over a TypeLibDescriptor: one idlgen generated, or one decoded from a module's
// TYPELIB resource (TypeLibImage), which the object then owns. When LoadTypeLib opened the module,
// this object keeps it loaded until its last release.
#pragma once

#include "platform/com/SingleInterfaceObject.h"
#include "platform/com/TypeDescriptors.h"

#include <memory>

namespace sarnet::com {

class TypeLibImage;

class DescriptorTypeLib final : public SingleInterfaceObject<ITypeLib> {
public:
    // A new object with one reference; `module` is a dlopen handle it closes, or null.
    static DescriptorTypeLib* create(const TypeLibDescriptor& library, void* module = nullptr);
    // The same over a decoded type library, which lives as long as this object.
    static DescriptorTypeLib* create(std::shared_ptr<const TypeLibImage> image, void* module);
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
    DescriptorTypeLib(const TypeLibDescriptor& library, void* module,
                      std::shared_ptr<const TypeLibImage> image = nullptr)
        : m_image(std::move(image)), m_library(library), m_module(module) {}
    ~DescriptorTypeLib() override;

    std::shared_ptr<const TypeLibImage> m_image; // owns m_library when decoded
    const TypeLibDescriptor& m_library;
    void* m_module;
};

} // namespace sarnet::com
