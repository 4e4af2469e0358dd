/*
 * Serializes the library part of an IdlFile into a binary type library. Interfaces and coclasses
 * are appended, in the file's declaration order, to separate tables for types, members,
 * parameters, variables and implemented types. Every string goes into one shared UTF-16 pool and
 * is referenced by offset and length. Records point into the other tables through running counters
 * (first member, first parameter, first variable, first implemented type) that are read before
 * each record's entries are appended. write fills all tables, then prefixes a header holding each
 * table's count and the pool size; every integer is written little-endian.
 */
#include "tools/idlgen/TypeLibWriter.h"

#include "platform/com/TypeInfo.h"
#include "platform/com/TypeLibFormat.h"

namespace idlgen {

namespace format = sarnet::com::typelib_format;

namespace {

// The type as the type library reports it and the one dispatch converts arguments to; they
// match the descriptors CppGenerator writes.
struct VarTypes {
    std::uint16_t vt;
    std::uint16_t dispatchVt;
};

// Most types report and dispatch as the same code, but Int and UInt dispatch as the fixed-size I4
// and UI4 codes, HResult dispatches as VT_ERROR and Void as VT_EMPTY. Enum shares Long's codes and
// Interface shares Unknown's.
VarTypes varTypes(BaseType base) {
    switch (base) {
    case BaseType::Void:
        return {VT_VOID, VT_EMPTY};
    case BaseType::HResult:
        return {VT_HRESULT, VT_ERROR};
    case BaseType::Long:
    case BaseType::Enum:
        return {VT_I4, VT_I4};
    case BaseType::ULong:
    case BaseType::OleColor:
        return {VT_UI4, VT_UI4};
    case BaseType::Short:
        return {VT_I2, VT_I2};
    case BaseType::UShort:
        return {VT_UI2, VT_UI2};
    case BaseType::Int:
        return {VT_INT, VT_I4};
    case BaseType::UInt:
        return {VT_UINT, VT_UI4};
    case BaseType::Char:
        return {VT_I1, VT_I1};
    case BaseType::UChar:
        return {VT_UI1, VT_UI1};
    case BaseType::Double:
        return {VT_R8, VT_R8};
    case BaseType::Float:
        return {VT_R4, VT_R4};
    case BaseType::Bstr:
        return {VT_BSTR, VT_BSTR};
    case BaseType::VariantBool:
        return {VT_BOOL, VT_BOOL};
    case BaseType::Variant:
        return {VT_VARIANT, VT_VARIANT};
    case BaseType::Unknown:
    case BaseType::Interface:
        return {VT_UNKNOWN, VT_UNKNOWN};
    case BaseType::Dispatch:
        return {VT_DISPATCH, VT_DISPATCH};
    }
    // Reached for any value not listed above, so every path returns a value.
    return {VT_EMPTY, VT_EMPTY};
}

// For these types the interface pointer is part of the type itself, which the pointer-depth field
// in writeInterface depends on.
bool isObject(BaseType base) {
    return base == BaseType::Unknown || base == BaseType::Dispatch || base == BaseType::Interface;
}

// Any member kind other than the three property accessors is written as an ordinary function.
std::uint16_t invokeKind(MemberKind kind) {
    switch (kind) {
    case MemberKind::PropGet:
        return INVOKE_PROPERTYGET;
    case MemberKind::PropPut:
        return INVOKE_PROPERTYPUT;
    case MemberKind::PropPutRef:
        return INVOKE_PROPERTYPUTREF;
    default:
        return INVOKE_FUNC;
    }
}

std::uint16_t paramFlags(const Param& param) {
    return static_cast<std::uint16_t>(
        (param.in ? PARAMFLAG_FIN : 0) | (param.out ? PARAMFLAG_FOUT : 0) |
        (param.retval ? PARAMFLAG_FRETVAL : 0) | (param.optional ? PARAMFLAG_FOPT : 0));
}

// UTF-8 as written in the IDL to UTF-16 code units.
std::u16string utf16(const std::string& text) {
    std::u16string out;
    // The lead byte gives the count of continuation bytes and keeps its low bits. For example, C3
    // A9 has 1 extra byte: 0xC3 & 0x1F is 0x03, and (0x03 << 6) | 0x29 is 0xE9.
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        std::uint32_t code = extra == 0 ? c : c & (0x3Fu >> extra);
        // Stops at the end of the text, so a cut-off sequence is decoded from the bytes present; i
        // then moves past the end and the loop ends.
        for (std::size_t k = 1; k <= extra && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        i += extra + 1;
        // Code points above 0xFFFF become a surrogate pair. For example, U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

} // namespace

// Only the low 16 bits are kept, so callers may pass 32-bit expressions.
void TypeLibWriter::put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Low half first, which makes the 4 bytes little-endian.
void TypeLibWriter::put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// offset is a byte position in the pool taken before appending, and length counts UTF-16 units.
// For example, 3 units added to a 10-byte pool give {10, 3} and grow the pool to 16 bytes. Equal
// strings are stored again each time.
TypeLibWriter::StringRef TypeLibWriter::addString(const std::string& utf8) {
    std::u16string text = utf16(utf8);
    StringRef ref{static_cast<std::uint32_t>(m_strings.size()),
                  static_cast<std::uint32_t>(text.size())};
    for (char16_t unit : text) {
        put16(m_strings, unit);
    }
    return ref;
}

// Each string field takes 8 bytes: offset, then length.
void TypeLibWriter::putString(std::string& out, const std::string& utf8) {
    StringRef ref = addString(utf8);
    put32(out, ref.offset);
    put32(out, ref.length);
}

// data1, data2 and data3 are written little-endian, and the data4 bytes follow in stored order.
void TypeLibWriter::putGuid(std::string& out, const Guid& guid) {
    put32(out, guid.data1);
    put16(out, guid.data2);
    put16(out, guid.data3);
    for (std::uint8_t byte : guid.data4) {
        out += static_cast<char>(byte);
    }
}

// Linear search; a name that is not in this library yields kBaseNone. A position here equals the
// position in the type table, because both loops in write walk the same order and skip the same
// entries.
std::uint32_t TypeLibWriter::typeIndex(const std::string& name) const {
    for (std::size_t i = 0; i < m_typeNames.size(); ++i) {
        if (m_typeNames[i] == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return format::kBaseNone;
}

void TypeLibWriter::writeInterface(const Interface& itf) {
    bool dispatch = itf.dispinterface || itf.dual;
    std::uint32_t firstMember = m_memberCount;
    // slot is the vtable offset of the first method declared here. For example, slot 3 gives
    // methods slots 3, 4 and so on, and puts 3 plus the method count in the type record.
    int slot = m_file.inheritedSlots(itf);
    for (std::size_t m = 0; m < itf.methods.size(); ++m) {
        const Method& method = itf.methods[m];
        putString(m_members, method.name);
        // The id is dereferenced only for dispinterfaces and dual interfaces, so it must be set
        // there; other interfaces write 0.
        put32(m_members, static_cast<std::uint32_t>(dispatch ? *method.id : 0));
        put16(m_members, invokeKind(method.kind));
        put16(m_members, (method.hidden ? FUNCFLAG_FHIDDEN : 0) |
                             (method.restricted ? FUNCFLAG_FRESTRICTED : 0));
        putString(m_members, method.helpString);
        put16(m_members, varTypes(method.returnType.base).vt);
        // Dispinterfaces have no vtable, so their slot is 0.
        put16(m_members, itf.dispinterface ? 0 : static_cast<std::uint32_t>(slot) + m);
        // Index of this method's first parameter, read before its parameters are appended.
        put32(m_members, m_paramCount);
        put32(m_members, static_cast<std::uint32_t>(method.params.size()));
        for (const auto& param : method.params) {
            VarTypes types = varTypes(param.type.base);
            putString(m_params, param.name);
            put16(m_params, types.vt);
            put16(m_params, param.type.base == BaseType::Variant && !param.out
                                ? static_cast<std::uint16_t>(VT_VARIANT)
                                : types.dispatchVt);
            // For object types the interface pointer is not counted. An object parameter with 2
            // pointers is written as 1, while a long with 1 pointer stays 1.
            put16(m_params, static_cast<std::uint32_t>(param.type.pointers -
                                                       (isObject(param.type.base) ? 1 : 0)));
            put16(m_params, paramFlags(param));
            ++m_paramCount;
        }
        ++m_memberCount;
    }
    // Same range scheme as the members: the start index is read before this interface's variables
    // are appended.
    std::uint32_t firstVariable = m_variableCount;
    for (const auto& prop : itf.properties) {
        putString(m_variables, prop.name);
        put32(m_variables, static_cast<std::uint32_t>(prop.id));
        put16(m_variables, varTypes(prop.type.base).vt);
        put16(m_variables, prop.readonly ? VARFLAG_FREADONLY : 0);
        putString(m_variables, prop.helpString);
        ++m_variableCount;
    }
    // An interface derived directly from IDispatch is flagged dispatchable even though it is
    // written as TKIND_INTERFACE.
    std::uint32_t flags =
        (itf.dual ? TYPEFLAG_FDUAL : 0) | (itf.oleautomation ? TYPEFLAG_FOLEAUTOMATION : 0) |
        (dispatch || itf.base == "IDispatch" ? TYPEFLAG_FDISPATCHABLE : 0) |
        (itf.nonextensible ? TYPEFLAG_FNONEXTENSIBLE : 0) | (itf.hidden ? TYPEFLAG_FHIDDEN : 0);
    // IDispatch and IUnknown use format sentinels. Any other base is an index into this library's
    // types, and a base that is not in the library gets kBaseNone.
    std::uint32_t base = itf.dispinterface || itf.base == "IDispatch" ? format::kBaseIDispatch
                         : itf.base == "IUnknown"                     ? format::kBaseIUnknown
                                                                      : typeIndex(itf.base);
    putString(m_types, itf.name);
    putGuid(m_types, *itf.uuid);
    put16(m_types, dispatch ? TKIND_DISPATCH : TKIND_INTERFACE);
    put16(m_types, flags);
    putString(m_types, itf.helpString);
    put32(m_types, base);
    put32(m_types, firstMember);
    put32(m_types, static_cast<std::uint32_t>(itf.methods.size()));
    put32(m_types, firstVariable);
    put32(m_types, static_cast<std::uint32_t>(itf.properties.size()));
    // The implemented-type range is empty for interfaces; the last field is the total vtable size,
    // inherited slots plus own methods.
    put32(m_types, 0);
    put32(m_types, 0);
    put32(m_types,
          static_cast<std::uint32_t>(slot) + static_cast<std::uint32_t>(itf.methods.size()));
}

// Members name their interfaces by type-table index; a name that is not in this library is written
// as kBaseNone.
void TypeLibWriter::writeCoclass(const Coclass& coclass) {
    std::uint32_t firstImpl = m_implTypeCount;
    for (const auto& member : coclass.members) {
        put32(m_implTypes, typeIndex(member.name));
        put32(m_implTypes, (member.isDefault ? IMPLTYPEFLAG_FDEFAULT : 0) |
                               (member.source ? IMPLTYPEFLAG_FSOURCE : 0));
        ++m_implTypeCount;
    }
    putString(m_types, coclass.name);
    putGuid(m_types, *coclass.uuid);
    put16(m_types, TKIND_COCLASS);
    put16(m_types, (coclass.noncreatable ? 0 : TYPEFLAG_FCANCREATE) |
                       (coclass.control ? TYPEFLAG_FCONTROL : 0));
    putString(m_types, coclass.helpString);
    // Same record layout as an interface, with empty member and variable ranges, the
    // implemented-type range filled in and a zero final field.
    put32(m_types, format::kBaseNone);
    put32(m_types, 0);
    put32(m_types, 0);
    put32(m_types, 0);
    put32(m_types, 0);
    put32(m_types, firstImpl);
    put32(m_types, static_cast<std::uint32_t>(coclass.members.size()));
    put32(m_types, 0);
}

// Returns an empty string when the file declares no library. The tables and counters are members
// that only grow, so each call appends to what earlier calls wrote.
std::string TypeLibWriter::write() {
    if (!m_file.library) {
        return {};
    }
    // Names are collected in a separate first pass so that a base or coclass member declared later
    // in the file still resolves to its index.
    for (const auto& entry : m_file.order) {
        if (entry.kind == TypeOrder::Kind::Interface) {
            m_typeNames.push_back(m_file.interfaces[entry.index].name);
        } else if (entry.kind == TypeOrder::Kind::Coclass) {
            m_typeNames.push_back(m_file.coclasses[entry.index].name);
        }
    }
    for (const auto& entry : m_file.order) {
        if (entry.kind == TypeOrder::Kind::Interface) {
            writeInterface(m_file.interfaces[entry.index]);
        } else if (entry.kind == TypeOrder::Kind::Coclass) {
            writeCoclass(m_file.coclasses[entry.index]);
        }
    }
    const Library& library = *m_file.library;
    std::string libraryRecord;
    putString(libraryRecord, library.name);
    putGuid(libraryRecord, library.uuid);
    put16(libraryRecord, static_cast<std::uint32_t>(library.majorVersion));
    put16(libraryRecord, static_cast<std::uint32_t>(library.minorVersion));
    putString(libraryRecord, library.helpString);

    // The header holds the magic, version, header size, then the five table counts and the pool
    // size in bytes. The sections follow in that same order, with the library record first and the
    // string pool last.
    std::string out(format::kMagic, sizeof format::kMagic);
    put16(out, format::kVersion);
    put16(out, format::kHeaderSize);
    put32(out, static_cast<std::uint32_t>(m_typeNames.size()));
    put32(out, m_memberCount);
    put32(out, m_paramCount);
    put32(out, m_variableCount);
    put32(out, m_implTypeCount);
    put32(out, static_cast<std::uint32_t>(m_strings.size()));
    return out + libraryRecord + m_types + m_members + m_params + m_variables + m_implTypes +
           m_strings;
}

} // namespace idlgen
