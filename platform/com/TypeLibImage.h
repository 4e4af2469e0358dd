// A type library read from its binary form (platform/com/TypeLibFormat.h), the bytes a module
// carries as resource TYPELIB 1. Decoding checks every count, reference and string against the
// bytes, so that a damaged resource gives an error instead of a type library that points
// outside it. The result is the same TypeLibDescriptor tables idlgen writes as C++, owned here.
#pragma once

#include "platform/com/TypeDescriptors.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace sarnet::com {

class TypeLibImage {
public:
    // S_OK and the image; TYPE_E_CANTLOADLIBRARY when the bytes are not a type library of this
    // format, TYPE_E_INVALIDSTATE when they are one but damaged or cut short; E_OUTOFMEMORY.
    static HRESULT decode(const void* data, std::size_t size, std::shared_ptr<TypeLibImage>& image);

    const TypeLibDescriptor& library() const { return m_library; }

    // Gives members the dispatch thunks of `generated` (the module's own descriptors of the same
    // library), matched by type identity and member name, so calls through ITypeInfo reach the
    // object's vtable as they do with the generated tables.
    void adoptThunks(const TypeLibDescriptor& generated);

    TypeLibImage(const TypeLibImage&) = delete;
    TypeLibImage& operator=(const TypeLibImage&) = delete;

private:
    class Reader;

    TypeLibImage() = default;
    HRESULT read(const std::uint8_t* data, std::size_t size);

    TypeLibDescriptor m_library{};
    GUID m_libid{};
    std::deque<std::u16string> m_strings; // stable addresses for the descriptors' names
    std::vector<GUID> m_guids;
    std::vector<TypeDescriptor> m_types;
    std::vector<const TypeDescriptor*> m_typeList;
    std::vector<MemberDescriptor> m_members;
    std::vector<ParamDescriptor> m_params;
    std::vector<VariableDescriptor> m_variables;
    std::vector<ImplTypeDescriptor> m_implTypes;
};

} // namespace sarnet::com
