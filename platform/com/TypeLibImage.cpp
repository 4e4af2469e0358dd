/*
 * Decodes a binary type library into descriptor tables that the image owns. decode allocates the
 * image, runs read, turns bad_alloc into E_OUTOFMEMORY and hands the image out only on success.
 * read checks the header and derives every section's offset from the counts. One Reader then walks
 * the library record, types, members, parameters, variables and implemented types in that order,
 * copying each string out of the trailing pool into m_strings. Descriptors point into the image's
 * own vectors, which read sizes before taking any pointer and does not resize afterwards.
 * adoptThunks can later give members the thunks of matching generated descriptors.
 */
#include "platform/com/TypeLibImage.h"

#include "platform/com/Guid.h"
#include "platform/com/TypeLibFormat.h"

#include <cstring>
#include <new>
#include <string_view>

namespace sarnet::com {

namespace format = typelib_format;

namespace {

// The VARTYPEs a described member, parameter or property may have.
bool knownVarType(std::uint16_t vt) {
    // Only exact values pass; a VARTYPE carrying a flag such as VT_BYREF or VT_ARRAY falls to the
    // default and is rejected.
    switch (vt) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_VOID:
    case VT_HRESULT:
        return true;
    default:
        return false;
    }
}

// Compared for equality, so a combination such as INVOKE_FUNC | INVOKE_PROPERTYGET is rejected.
bool knownInvokeKind(std::uint16_t kind) {
    return kind == INVOKE_FUNC || kind == INVOKE_PROPERTYGET || kind == INVOKE_PROPERTYPUT ||
           kind == INVOKE_PROPERTYPUTREF;
}

// Both kinds count as interfaces when checking bases and implemented types.
bool isInterfaceKind(std::uint16_t kind) {
    return kind == TKIND_INTERFACE || kind == TKIND_DISPATCH;
}

// A run [first, first + count) inside a table of `total` records.
bool inTable(std::uint32_t first, std::uint32_t count, std::uint32_t total) {
    // Widened to 64 bits so the sum cannot wrap: first = 0xFFFFFFFF with count = 2 gives
    // 0x100000001, which exceeds total, instead of 1. An empty run passes whenever first <= total.
    return std::uint64_t{first} + count <= total;
}

} // namespace

// Reads little-endian fields from one section; every read is bounds-checked and a failed read
// leaves the reader failed, so a record is read whole and checked once.
class TypeLibImage::Reader {
public:
    // The reader does not own the bytes; size bounds every read.
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    void seek(std::size_t offset) {
        m_offset = offset;
        // Seeking exactly to the end is allowed and only the next read fails; seeking past it
        // fails at once.
        m_ok = m_ok && offset <= m_size;
    }

    // Once failed, the reader stays failed and every later read returns 0, so a record's fields
    // can be read without checking each one.
    std::uint8_t u8() {
        if (!m_ok || m_offset >= m_size) {
            m_ok = false;
            return 0;
        }
        return m_data[m_offset++];
    }
    std::uint16_t u16() {
        // The low byte is read in its own statement because the operands of | are unsequenced;
        // folding both reads into one expression could swap the bytes.
        std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | (u8() << 8));
    }
    std::uint32_t u32() {
        // Same ordering reason as u16: low half first.
        std::uint32_t low = u16();
        return low | (std::uint32_t{u16()} << 16);
    }
    // Data1, Data2 and Data3 are little-endian; the eight Data4 bytes are taken in file order.
    GUID guid() {
        GUID value{};
        value.Data1 = u32();
        value.Data2 = u16();
        value.Data3 = u16();
        for (auto& byte : value.Data4) {
            byte = u8();
        }
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
    bool m_ok = true;
};

HRESULT TypeLibImage::decode(const void* data, std::size_t size,
                             std::shared_ptr<TypeLibImage>& image) {
    // Cleared first, so every failure leaves the caller with a null image.
    image.reset();
    // Null data with size 0 gets through and then fails in read as too short, giving
    // TYPE_E_CANTLOADLIBRARY.
    if (!data && size != 0) {
        return E_INVALIDARG;
    }
    std::shared_ptr<TypeLibImage> result(new (std::nothrow) TypeLibImage);
    if (!result) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = E_OUTOFMEMORY;
    // read fills vectors, a deque and strings, any of which may throw bad_alloc.
    try {
        hr = result->read(static_cast<const std::uint8_t*>(data), size);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // On failure the partly filled image is destroyed here with result.
    if (SUCCEEDED(hr)) {
        image = std::move(result);
    }
    return hr;
}

HRESULT TypeLibImage::read(const std::uint8_t* data, std::size_t size) {
    // The size is checked before memcmp so the magic is never compared past the end of the buffer.
    if (size < format::kHeaderSize ||
        std::memcmp(data, format::kMagic, sizeof format::kMagic) != 0) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    Reader header(data, size);
    header.seek(sizeof format::kMagic);
    // Both the version and the header-size field must equal this reader's constants.
    if (header.u16() != format::kVersion || header.u16() != format::kHeaderSize) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    // The six counts follow in fixed order and set the length of each section.
    const std::uint32_t typeCount = header.u32();
    const std::uint32_t memberCount = header.u32();
    const std::uint32_t paramCount = header.u32();
    const std::uint32_t variableCount = header.u32();
    const std::uint32_t implTypeCount = header.u32();
    const std::uint32_t stringBytes = header.u32();

    // The sections follow each other; the file is exactly as long as its counts say.
    const std::uint64_t typesAt = format::kHeaderSize + format::kLibrarySize;
    // The products are taken in 64 bits, so a count of 0xFFFFFFFF times a record size cannot wrap
    // into a small, plausible offset.
    const std::uint64_t membersAt = typesAt + std::uint64_t{typeCount} * format::kTypeSize;
    const std::uint64_t paramsAt = membersAt + std::uint64_t{memberCount} * format::kMemberSize;
    const std::uint64_t variablesAt = paramsAt + std::uint64_t{paramCount} * format::kParamSize;
    const std::uint64_t implTypesAt =
        variablesAt + std::uint64_t{variableCount} * format::kVariableSize;
    const std::uint64_t stringsAt =
        implTypesAt + std::uint64_t{implTypeCount} * format::kImplTypeSize;
    // The sum must equal size exactly, so trailing or missing bytes are both rejected. The pool
    // holds UTF-16, so its byte count must be even. typeCount must fit the 16-bit typeCount of
    // TypeLibDescriptor.
    if (stringsAt + stringBytes != size || stringBytes % 2 != 0 || typeCount > 0xFFFF) {
        return TYPE_E_INVALIDSTATE;
    }

    // Start of the string pool; every string offset is relative to it.
    const std::uint8_t* pool = data + stringsAt;
    // String failures are collected here and checked once, after the last record.
    bool stringsOk = true;
    // A string field: byte offset and length in UTF-16 units, inside the pool.
    auto string = [&](Reader& reader) -> const OLECHAR* {
        // Offset is in bytes and length is in UTF-16 units. For example, offset 4 with length 3
        // covers bytes 4 to 9 and needs stringBytes >= 10. An odd offset or any overrun marks the
        // strings bad and returns a static empty string, so reading can continue.
        std::uint32_t offset = reader.u32();
        std::uint32_t length = reader.u32();
        if (!reader.ok() || offset % 2 != 0 ||
            std::uint64_t{offset} + std::uint64_t{length} * 2 > stringBytes) {
            stringsOk = false;
            return u"";
        }
        // A deque keeps earlier strings at their addresses as it grows, so names already handed to
        // descriptors stay valid; c_str adds the terminator.
        std::u16string& text = m_strings.emplace_back(length, u'\0');
        for (std::uint32_t i = 0; i < length; ++i) {
            // Each unit is two little-endian bytes.
            text[i] = static_cast<char16_t>(pool[offset + 2 * i] | (pool[offset + 2 * i + 1] << 8));
        }
        return text.c_str();
    };

    // Bounded at the pool start, so no record read can run into the strings.
    Reader reader(data, static_cast<std::size_t>(stringsAt));
    reader.seek(format::kHeaderSize);
    m_library.name = string(reader);
    m_libid = reader.guid();
    // The descriptor points at the image's own copy of the libid.
    m_library.libid = &m_libid;
    m_library.majorVersion = reader.u16();
    m_library.minorVersion = reader.u16();
    m_library.helpString = string(reader);

    // All tables are sized before any descriptor takes a pointer into them; a later resize could
    // move them and leave those pointers dangling.
    m_guids.resize(typeCount);
    m_types.resize(typeCount);
    m_typeList.resize(typeCount);
    m_members.resize(memberCount);
    m_params.resize(paramCount);
    m_variables.resize(variableCount);
    m_implTypes.resize(implTypeCount);

    for (std::uint32_t i = 0; i < typeCount; ++i) {
        TypeDescriptor& type = m_types[i];
        type.name = string(reader);
        m_guids[i] = reader.guid();
        type.guid = &m_guids[i];
        type.kind = reader.u16();
        type.flags = reader.u16();
        type.helpString = string(reader);
        // base is an index into this library's types or one of the format's sentinels.
        std::uint32_t base = reader.u32();
        std::uint32_t firstMember = reader.u32();
        std::uint32_t members = reader.u32();
        std::uint32_t firstVariable = reader.u32();
        std::uint32_t variables = reader.u32();
        std::uint32_t firstImplType = reader.u32();
        std::uint32_t implTypes = reader.u32();
        std::uint32_t vtableSlots = reader.u32();
        bool coclass = type.kind == TKIND_COCLASS;
        // A type must be a coclass or an interface. Its counts must fit in 16 bits and its runs
        // must lie inside their tables. It must have no base exactly when it is a coclass.
        if (!reader.ok() || !(coclass || isInterfaceKind(type.kind)) || members > 0xFFFF ||
            variables > 0xFFFF || implTypes > 0xFFFF || vtableSlots > 0xFFFF ||
            !inTable(firstMember, members, memberCount) ||
            !inTable(firstVariable, variables, variableCount) ||
            !inTable(firstImplType, implTypes, implTypeCount) ||
            coclass != (base == format::kBaseNone)) {
            return TYPE_E_INVALIDSTATE;
        }
        // The two well-known bases point to descriptors outside this image.
        if (base == format::kBaseIUnknown) {
            type.base = &IUnknownTypeDescriptor;
        } else if (base == format::kBaseIDispatch) {
            type.base = &IDispatchTypeDescriptor;
        } else if (base != format::kBaseNone) {
            // Forward references are allowed because m_types is already sized. A self reference is
            // refused here; longer cycles are caught by the walk below.
            if (base >= typeCount || base == i) {
                return TYPE_E_INVALIDSTATE;
            }
            type.base = &m_types[base];
        }
        // An empty run gets nullptr instead of indexing m_members, which could be one past the
        // end.
        type.members = members ? &m_members[firstMember] : nullptr;
        type.memberCount = static_cast<std::uint16_t>(members);
        type.variables = variables ? &m_variables[firstVariable] : nullptr;
        type.variableCount = static_cast<std::uint16_t>(variables);
        type.implTypes = implTypes ? &m_implTypes[firstImplType] : nullptr;
        type.implTypeCount = static_cast<std::uint16_t>(implTypes);
        type.library = &m_library;
        type.vtableSlots = static_cast<std::uint16_t>(vtableSlots);
        m_typeList[i] = &type;
    }
    // Bases must be interfaces and lead to IUnknown or IDispatch without a loop.
    for (const TypeDescriptor& type : m_types) {
        // The walk follows bases while they belong to this library, so it stops at the IUnknown or
        // IDispatch descriptor or at null. A chain within the library has at most typeCount
        // distinct links, so more steps mean a cycle. For example, with two types, 0 based on 1
        // and 1 based on 0, the walk from 0 reaches step 3 > 2 and is rejected.
        std::uint32_t steps = 0;
        for (const TypeDescriptor* base = type.base; base && base->library == &m_library;
             base = base->base) {
            if (!isInterfaceKind(base->kind) || ++steps > typeCount) {
                return TYPE_E_INVALIDSTATE;
            }
        }
    }

    // Members are read in table order; the type loop has already referred to them by index.
    for (MemberDescriptor& member : m_members) {
        member.name = string(reader);
        // The 32-bit field is reinterpreted as a signed DISPID, so negative ids survive.
        member.dispid = static_cast<DISPID>(reader.u32());
        member.invokeKind = reader.u16();
        member.flags = reader.u16();
        member.helpString = string(reader);
        member.returnVt = reader.u16();
        member.vtableSlot = reader.u16();
        std::uint32_t firstParam = reader.u32();
        std::uint32_t params = reader.u32();
        // The parameter run is checked like the type runs: at most 0xFFFF parameters, all inside
        // the parameter table.
        if (!reader.ok() || !knownInvokeKind(member.invokeKind) || !knownVarType(member.returnVt) ||
            params > 0xFFFF || !inTable(firstParam, params, paramCount)) {
            return TYPE_E_INVALIDSTATE;
        }
        member.params = params ? &m_params[firstParam] : nullptr;
        member.paramCount = static_cast<std::uint16_t>(params);
        // Decoded members have no thunk until adoptThunks supplies one.
        member.thunk = nullptr;
    }
    for (ParamDescriptor& param : m_params) {
        param.name = string(reader);
        param.vt = reader.u16();
        param.dispatchVt = reader.u16();
        param.byRef = reader.u16();
        param.flags = reader.u16();
        // byRef must be 0, 1 or 2; both VARTYPEs must be known.
        if (!reader.ok() || !knownVarType(param.vt) || !knownVarType(param.dispatchVt) ||
            param.byRef > 2) {
            return TYPE_E_INVALIDSTATE;
        }
    }
    for (VariableDescriptor& variable : m_variables) {
        variable.name = string(reader);
        variable.dispid = static_cast<DISPID>(reader.u32());
        variable.vt = reader.u16();
        variable.flags = reader.u16();
        variable.helpString = string(reader);
        if (!reader.ok() || !knownVarType(variable.vt)) {
            return TYPE_E_INVALIDSTATE;
        }
    }
    // Each entry names a type by index, and that type must be an interface or dispinterface.
    for (ImplTypeDescriptor& impl : m_implTypes) {
        std::uint32_t index = reader.u32();
        impl.flags = static_cast<std::int32_t>(reader.u32());
        if (!reader.ok() || index >= typeCount || !isInterfaceKind(m_types[index].kind)) {
            return TYPE_E_INVALIDSTATE;
        }
        impl.type = &m_types[index];
    }
    // This also catches a failed read of the library record when there are no types and a bad
    // string in any record.
    if (!reader.ok() || !stringsOk) {
        return TYPE_E_INVALIDSTATE;
    }
    // The type list is published only after every check has passed.
    m_library.types = m_typeList.empty() ? nullptr : m_typeList.data();
    m_library.typeCount = static_cast<std::uint16_t>(typeCount);
    return S_OK;
}

// Every image type is compared with every generated type. Thunks are taken only when the GUIDs and
// member counts agree, and then member by member in position, only where name, vtable slot and
// parameter count also match. Other members keep their current thunk. When several generated types
// match, the later one wins.
void TypeLibImage::adoptThunks(const TypeLibDescriptor& generated) {
    for (TypeDescriptor& type : m_types) {
        for (std::uint16_t t = 0; t < generated.typeCount; ++t) {
            const TypeDescriptor& known = *generated.types[t];
            if (!IsEqualGUID(*known.guid, *type.guid) || known.memberCount != type.memberCount) {
                continue;
            }
            // The type's members are a run of this image's own table.
            const std::size_t first = type.members ? type.members - m_members.data() : 0;
            for (std::uint16_t m = 0; m < type.memberCount; ++m) {
                MemberDescriptor& member = m_members[first + m];
                // Indexing is in range because the member counts were checked equal.
                const MemberDescriptor& source = known.members[m];
                if (std::u16string_view(source.name) == std::u16string_view(member.name) &&
                    source.vtableSlot == member.vtableSlot &&
                    source.paramCount == member.paramCount) {
                    member.thunk = source.thunk;
                }
            }
        }
    }
}

} // namespace sarnet::com
