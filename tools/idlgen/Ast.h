// The parsed form of an IDL file: plain values that the generator walks. Only the subset the
// components declare is modelled; the parser rejects everything else with a located error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace idlgen {

enum class BaseType {
    Void,
    HResult,
    Long,
    ULong,
    Short,
    UShort,
    Int,
    UInt,
    Char,
    UChar,
    Double,
    Float,
    Bstr,
    VariantBool,
    Variant,
    OleColor,
    Unknown,
    Dispatch,
    Enum,      // an enumeration declared in the file; `name` holds it
    Interface, // an interface declared in the file; `name` holds it
};

struct TypeRef {
    BaseType base = BaseType::Void;
    int pointers = 0;
    std::string name; // for Enum and Interface
};

struct Param {
    std::string name;
    TypeRef type;
    bool in = false;
    bool out = false;
    bool retval = false;
    bool optional = false;
    int line = 0;
};

enum class MemberKind { Method, PropGet, PropPut, PropPutRef };

struct Method {
    std::string name;
    TypeRef returnType;
    std::vector<Param> params;
    MemberKind kind = MemberKind::Method;
    std::optional<std::int32_t> id;
    std::string helpString;
    bool hidden = false;
    bool restricted = false;
    int line = 0;
};

// A property of a dispinterface's `properties:` section.
struct Property {
    std::string name;
    TypeRef type;
    std::int32_t id = 0;
    std::string helpString;
    bool readonly = false;
    int line = 0;
};

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
    std::string text; // as written, upper case
};

struct Interface {
    std::string name;
    std::string base; // empty for a dispinterface
    bool dispinterface = false;
    bool object = false;
    bool dual = false;
    bool oleautomation = false;
    bool nonextensible = false;
    bool hidden = false;
    std::optional<Guid> uuid;
    std::string helpString;
    std::vector<Method> methods;
    std::vector<Property> properties;
    bool inLibrary = false;
    int line = 0;
};

struct CoclassMember {
    std::string name;
    bool dispinterface = false;
    bool isDefault = false;
    bool source = false;
    int line = 0;
};

struct Coclass {
    std::string name;
    std::optional<Guid> uuid;
    std::string helpString;
    bool control = false;
    bool noncreatable = false;
    std::vector<CoclassMember> members;
    int line = 0;
};

struct Enumerator {
    std::string name;
    std::int64_t value = 0;
};

struct Enum {
    std::string name;
    std::vector<Enumerator> values;
    int line = 0;
};

struct Library {
    std::string name;
    Guid uuid;
    int majorVersion = 0;
    int minorVersion = 0;
    std::string helpString;
    std::vector<std::string> importlibs;
    int line = 0;
};

// One declared type in file order; the type library lists them in this order.
struct TypeOrder {
    enum class Kind { Interface, Coclass, Enum } kind;
    std::size_t index;
};

struct IdlFile {
    std::string path;
    std::vector<std::string> imports;
    std::vector<Interface> interfaces;
    std::vector<Coclass> coclasses;
    std::vector<Enum> enums;
    std::optional<Library> library;
    std::vector<TypeOrder> order;

    const Interface* findInterface(const std::string& name) const {
        for (const auto& i : interfaces) {
            if (i.name == name) {
                return &i;
            }
        }
        return nullptr;
    }

    // Vtable slots of the interfaces `itf` derives from (IUnknown's 3, IDispatch's 7, ...).
    int inheritedSlots(const Interface& itf) const {
        if (itf.dispinterface || itf.base == "IDispatch") {
            return 7;
        }
        if (itf.base == "IUnknown") {
            return 3;
        }
        const Interface* base = findInterface(itf.base);
        return inheritedSlots(*base) + static_cast<int>(base->methods.size());
    }
};

} // namespace idlgen
