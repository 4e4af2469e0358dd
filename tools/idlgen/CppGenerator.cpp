#include "tools/idlgen/CppGenerator.h"

#include <cstdio>

namespace idlgen {

namespace {

// How one base type appears in C++, in a type description and inside a VARIANT.
struct TypeInfo {
    const char* cpp;
    const char* vt;         // as the type library reports it
    const char* dispatchVt; // what dispatch converts arguments to
    const char* field;      // VARIANT member holding the value
    const char* byrefField; // VARIANT member holding a pointer to the value
};

TypeInfo typeInfo(BaseType base) {
    switch (base) {
    case BaseType::Void:
        return {"void", "VT_VOID", "VT_EMPTY", "", ""};
    case BaseType::HResult:
        return {"HRESULT", "VT_HRESULT", "VT_ERROR", "scode", "pscode"};
    case BaseType::Long:
        return {"LONG", "VT_I4", "VT_I4", "lVal", "plVal"};
    case BaseType::ULong:
        return {"ULONG", "VT_UI4", "VT_UI4", "ulVal", "pulVal"};
    case BaseType::Short:
        return {"SHORT", "VT_I2", "VT_I2", "iVal", "piVal"};
    case BaseType::UShort:
        return {"USHORT", "VT_UI2", "VT_UI2", "uiVal", "puiVal"};
    case BaseType::Int:
        return {"INT", "VT_INT", "VT_I4", "lVal", "plVal"};
    case BaseType::UInt:
        return {"UINT", "VT_UINT", "VT_UI4", "ulVal", "pulVal"};
    case BaseType::Char:
        return {"CHAR", "VT_I1", "VT_I1", "cVal", "pcVal"};
    case BaseType::UChar:
        return {"BYTE", "VT_UI1", "VT_UI1", "bVal", "pbVal"};
    case BaseType::Double:
        return {"DOUBLE", "VT_R8", "VT_R8", "dblVal", "pdblVal"};
    case BaseType::Float:
        return {"FLOAT", "VT_R4", "VT_R4", "fltVal", "pfltVal"};
    case BaseType::Bstr:
        return {"BSTR", "VT_BSTR", "VT_BSTR", "bstrVal", "pbstrVal"};
    case BaseType::VariantBool:
        return {"VARIANT_BOOL", "VT_BOOL", "VT_BOOL", "boolVal", "pboolVal"};
    case BaseType::Variant:
        return {"VARIANT", "VT_VARIANT", "VT_VARIANT", "", "pvarVal"};
    case BaseType::OleColor:
        return {"OLE_COLOR", "VT_UI4", "VT_UI4", "ulVal", "pulVal"};
    case BaseType::Unknown:
        return {"IUnknown", "VT_UNKNOWN", "VT_UNKNOWN", "punkVal", "ppunkVal"};
    case BaseType::Dispatch:
        return {"IDispatch", "VT_DISPATCH", "VT_DISPATCH", "pdispVal", "ppdispVal"};
    case BaseType::Enum:
        return {"", "VT_I4", "VT_I4", "lVal", "plVal"};
    case BaseType::Interface:
        return {"", "VT_UNKNOWN", "VT_UNKNOWN", "punkVal", "ppunkVal"};
    }
    return {"", "", "", "", ""};
}

bool isObject(BaseType base) {
    return base == BaseType::Unknown || base == BaseType::Dispatch || base == BaseType::Interface;
}

// Pointer levels beyond the value itself (interfaces are values passed by pointer).
int extraPointers(const TypeRef& type) {
    return type.pointers - (isObject(type.base) ? 1 : 0);
}

std::string cppType(const TypeRef& type) {
    std::string text = type.name.empty() ? typeInfo(type.base).cpp : type.name;
    return text + std::string(static_cast<std::size_t>(type.pointers), '*');
}

std::string valueType(const TypeRef& type) {
    TypeRef value = type;
    value.pointers = type.pointers - 1;
    return cppType(value);
}

std::string wide(const std::string& text) {
    std::string out = "u\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x\"u\"", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string guidInitializer(const Guid& guid) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
                  "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, "
                  "0x%02X, 0x%02X}}",
                  guid.data1, guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return buffer;
}

const char* invokeKind(MemberKind kind) {
    switch (kind) {
    case MemberKind::PropGet:
        return "INVOKE_PROPERTYGET";
    case MemberKind::PropPut:
        return "INVOKE_PROPERTYPUT";
    case MemberKind::PropPutRef:
        return "INVOKE_PROPERTYPUTREF";
    default:
        return "INVOKE_FUNC";
    }
}

std::string paramFlags(const Param& param) {
    std::string flags;
    auto add = [&](const char* flag) { flags += (flags.empty() ? "" : " | ") + std::string(flag); };
    if (param.in) {
        add("PARAMFLAG_FIN");
    }
    if (param.out) {
        add("PARAMFLAG_FOUT");
    }
    if (param.retval) {
        add("PARAMFLAG_FRETVAL");
    }
    if (param.optional) {
        add("PARAMFLAG_FOPT");
    }
    return flags.empty() ? "PARAMFLAG_NONE" : flags;
}

std::string orFlags(const std::vector<const char*>& flags, const char* none) {
    std::string text;
    for (const char* flag : flags) {
        text += (text.empty() ? "" : " | ") + std::string(flag);
    }
    return text.empty() ? none : text;
}

std::string identifierPrefix(const Interface& itf) {
    return itf.dispinterface ? "DIID_" : "IID_";
}

} // namespace

std::string CppGenerator::methodName(const Method& method) const {
    switch (method.kind) {
    case MemberKind::PropGet:
        return "get_" + method.name;
    case MemberKind::PropPut:
        return "put_" + method.name;
    case MemberKind::PropPutRef:
        return "putref_" + method.name;
    default:
        return method.name;
    }
}

std::string CppGenerator::signature(const Method& method) const {
    std::string text;
    for (const auto& param : method.params) {
        text += (text.empty() ? "" : ", ") + cppType(param.type) + " " + param.name;
    }
    return text;
}

std::string CppGenerator::argumentList(const Method& method) const {
    std::string text;
    for (const auto& param : method.params) {
        text += (text.empty() ? "" : ", ") + param.name;
    }
    return text;
}

int CppGenerator::inheritedSlots(const Interface& itf) const {
    return m_file.inheritedSlots(itf);
}

// Members of automation-compatible interfaces get thunks that the dispatcher calls.
bool CppGenerator::callable(const Interface& itf) const {
    return !itf.dispinterface && itf.oleautomation;
}

void CppGenerator::writeEnums(std::ostringstream& out) const {
    for (const auto& e : m_file.enums) {
        out << "enum " << e.name << " : int {\n";
        for (const auto& value : e.values) {
            out << "    " << value.name << " = " << value.value << ",\n";
        }
        out << "};\n\n";
    }
}

void CppGenerator::writeIdentifiers(std::ostringstream& out) const {
    if (m_file.library) {
        out << "inline constexpr IID LIBID_" << m_file.library->name << " = "
            << guidInitializer(m_file.library->uuid) << ";\n";
    }
    for (const auto& itf : m_file.interfaces) {
        out << "inline constexpr IID " << identifierPrefix(itf) << itf.name << " = "
            << guidInitializer(*itf.uuid) << ";\n";
    }
    for (const auto& coclass : m_file.coclasses) {
        out << "inline constexpr CLSID CLSID_" << coclass.name << " = "
            << guidInitializer(*coclass.uuid) << ";\n";
    }
    out << "\n";
}

void CppGenerator::writeInterface(std::ostringstream& out, const Interface& itf) const {
    if (itf.dispinterface) {
        out << "struct " << itf.name << " : public IDispatch {};\n";
        writeInterfaceId(out, itf);
        return;
    }
    out << "struct " << itf.name << " : public " << itf.base << " {\n";
    for (const auto& method : itf.methods) {
        out << "    virtual " << cppType(method.returnType) << " STDMETHODCALLTYPE "
            << methodName(method) << "(" << signature(method) << ") = 0;\n";
    }
    out << "};\n";
    writeInterfaceId(out, itf);
}

void CppGenerator::writeEventRaiser(std::ostringstream& out, const Interface& itf) const {
    out << "// Raises the events of " << itf.name
        << " on one sink: IDispatch::Invoke with the event's DISPID,\n"
        << "// DISPATCH_METHOD and LOCALE_USER_DEFAULT, asking for no result. The arguments are\n"
        << "// lent to the sink for the call.\n"
        << "struct " << itf.name << "_Raise {\n";
    for (const auto& method : itf.methods) {
        out << "    static HRESULT " << method.name << "(IDispatch* sink"
            << (method.params.empty() ? "" : ", ") << signature(method) << ") {\n";
        std::size_t count = method.params.size();
        if (count > 0) {
            out << "        VARIANT args[" << count << "];\n";
        }
        for (std::size_t p = 0; p < count; ++p) {
            const Param& param = method.params[p];
            TypeInfo info = typeInfo(param.type.base);
            // Arguments travel in reverse order.
            std::string slot = "args[" + std::to_string(count - 1 - p) + "]";
            out << "        VariantInit(&" << slot << ");\n";
            if (extraPointers(param.type) > 0) {
                out << "        " << slot << ".vt = VT_BYREF | " << info.dispatchVt << ";\n"
                    << "        " << slot << "." << info.byrefField << " = "
                    << (param.type.base == BaseType::Enum
                            ? "reinterpret_cast<LONG*>(" + param.name + ")"
                            : param.name)
                    << ";\n";
            } else if (param.type.base == BaseType::Variant) {
                out << "        " << slot << " = " << param.name << ";\n";
            } else {
                out << "        " << slot << ".vt = " << info.dispatchVt << ";\n"
                    << "        " << slot << "." << info.field << " = " << param.name << ";\n";
            }
        }
        out << "        DISPPARAMS params = {" << (count > 0 ? "args" : "nullptr") << ", nullptr, "
            << count << ", 0};\n"
            << "        return sink->Invoke(" << *method.id
            << ", IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, "
               "nullptr);\n"
            << "    }\n";
    }
    out << "};\n\n";
}

void CppGenerator::writeInterfaceId(std::ostringstream& out, const Interface& itf) const {
    out << "constexpr const IID& sarnetInterfaceId(::sarnet::InterfaceTag<" << itf.name
        << ">) {\n    return " << identifierPrefix(itf) << itf.name << ";\n}\n\n";
}

void CppGenerator::writeTraits(std::ostringstream& out, const Interface& itf) const {
    out << "template <>\nstruct sarnet::com::InterfaceTraits<" << itf.name << "> {\n"
        << "    static const sarnet::com::TypeDescriptor& descriptor();\n"
        << "};\n\n";
}

void CppGenerator::writeProxy(std::ostringstream& out, const Interface& itf) const {
    std::string name = itf.name + "Proxy";
    out << "// Hands every call of " << itf.name
        << " to an executor (for instance the apartment that owns\n"
        << "// the target), which runs it and returns its result.\n"
        << "class " << name << " final : public sarnet::com::ForwardingProxy<" << itf.name
        << "> {\n"
        << "public:\n"
        << "    using sarnet::com::ForwardingProxy<" << itf.name << ">::ForwardingProxy;\n";
    std::vector<const Interface*> chain;
    for (const Interface* i = &itf; i; i = m_file.findInterface(i->base)) {
        chain.insert(chain.begin(), i);
    }
    if (chain.front()->base == "IDispatch") {
        out << "    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {\n"
            << "        return forward([&] { return target()->GetTypeInfoCount(pctinfo); });\n"
            << "    }\n"
            << "    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** "
               "ppTInfo) override {\n"
            << "        return forward([&] { return target()->GetTypeInfo(iTInfo, lcid, "
               "ppTInfo); });\n"
            << "    }\n"
            << "    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, "
               "UINT cNames, LCID lcid, DISPID* rgDispId) override {\n"
            << "        return forward([&] { return target()->GetIDsOfNames(riid, rgszNames, "
               "cNames, lcid, rgDispId); });\n"
            << "    }\n"
            << "    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID "
               "lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* "
               "pExcepInfo, UINT* puArgErr) override {\n"
            << "        return forward([&] { return target()->Invoke(dispIdMember, riid, lcid, "
               "wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr); });\n"
            << "    }\n";
    }
    for (const Interface* i : chain) {
        for (const auto& method : i->methods) {
            out << "    " << cppType(method.returnType) << " STDMETHODCALLTYPE "
                << methodName(method) << "(" << signature(method) << ") override {\n"
                << "        return forward([&] { return target()->" << methodName(method) << "("
                << argumentList(method) << "); });\n"
                << "    }\n";
        }
    }
    out << "};\n\n";
}

std::string CppGenerator::header() const {
    std::ostringstream out;
    out << "// Generated by idlgen from " << m_file.path << ". Do not edit.\n"
        << "#pragma once\n\n"
        << "#include \"platform/com/Guid.h\"\n"
        << "#include \"platform/com/TypeDescriptors.h\"\n";
    if (m_options.proxies) {
        out << "#include \"platform/com/ForwardingProxy.h\"\n";
    }
    out << "\n";
    writeEnums(out);
    for (const auto& itf : m_file.interfaces) {
        out << "struct " << itf.name << ";\n";
    }
    out << "\n";
    writeIdentifiers(out);
    for (const auto& itf : m_file.interfaces) {
        writeInterface(out, itf);
    }
    for (const auto& itf : m_file.interfaces) {
        writeTraits(out, itf);
    }
    for (const auto& itf : m_file.interfaces) {
        if (itf.dispinterface) {
            writeEventRaiser(out, itf);
        }
    }
    if (m_file.library) {
        out << "// The type library " << m_file.library->name
            << ", as this module was built with it.\n"
            << "const sarnet::com::TypeLibDescriptor& " << m_file.library->name
            << "_TypeLibDescriptor();\n\n";
    }
    if (m_options.proxies) {
        for (const auto& itf : m_file.interfaces) {
            if (!itf.dispinterface) {
                writeProxy(out, itf);
            }
        }
    }
    return out.str();
}

void CppGenerator::writeThunks(std::ostringstream& out, const Interface& itf) const {
    for (std::size_t m = 0; m < itf.methods.size(); ++m) {
        const Method& method = itf.methods[m];
        out << "HRESULT " << itf.name << "_" << m << "(void* self, VARIANT* a, VARIANT* r) {\n";
        const Param* retval = nullptr;
        std::string args;
        std::size_t index = 0;
        for (const auto& param : method.params) {
            std::string arg;
            if (param.retval) {
                retval = &param;
                arg = "&ret";
            } else {
                TypeInfo info = typeInfo(param.type.base);
                std::string slot = "a[" + std::to_string(index++) + "]";
                if (param.out) {
                    arg = slot + "." + info.byrefField;
                    if (param.type.base == BaseType::Enum) {
                        arg = "reinterpret_cast<" + cppType(param.type) + ">(" + arg + ")";
                    }
                } else if (param.type.base == BaseType::Variant) {
                    arg = param.type.pointers == 1 ? "&" + slot : slot;
                } else if (extraPointers(param.type) > 0) {
                    arg = "&" + slot + "." + info.field;
                    if (param.type.base == BaseType::Enum) {
                        arg = "reinterpret_cast<" + cppType(param.type) + ">(" + arg + ")";
                    }
                } else {
                    arg = slot + "." + info.field;
                    if (param.type.base == BaseType::Enum) {
                        arg = "static_cast<" + param.type.name + ">(" + arg + ")";
                    }
                }
            }
            args += (args.empty() ? "" : ", ") + arg;
        }
        if (retval) {
            if (retval->type.base == BaseType::Variant) {
                out << "    VARIANT ret;\n    VariantInit(&ret);\n";
            } else {
                out << "    " << valueType(retval->type) << " ret{};\n";
            }
        } else {
            out << "    (void)r;\n";
        }
        if (index == 0) {
            out << "    (void)a;\n";
        }
        out << "    HRESULT hr = static_cast<" << itf.name << "*>(self)->" << methodName(method)
            << "(" << args << ");\n";
        if (retval) {
            TypeInfo info = typeInfo(retval->type.base);
            if (retval->type.base == BaseType::Variant) {
                out << "    if (SUCCEEDED(hr)) {\n        *r = ret;\n    } else {\n"
                    << "        VariantClear(&ret);\n    }\n";
            } else {
                out << "    if (SUCCEEDED(hr)) {\n"
                    << "        r->vt = " << info.dispatchVt << ";\n"
                    << "        r->" << info.field << " = ret;\n    }\n";
            }
        }
        out << "    return hr;\n}\n\n";
    }
}

void CppGenerator::writeInterfaceDescriptor(std::ostringstream& out, const Interface& itf) const {
    bool thunks = callable(itf);
    bool dispatch = itf.dispinterface || itf.dual;
    for (std::size_t m = 0; m < itf.methods.size(); ++m) {
        const Method& method = itf.methods[m];
        if (method.params.empty()) {
            continue;
        }
        out << "const sarnet::com::ParamDescriptor " << itf.name << "_" << m << "_params[] = {\n";
        for (const auto& param : method.params) {
            TypeInfo info = typeInfo(param.type.base);
            out << "    {" << wide(param.name) << ", " << info.vt << ", "
                << (param.type.base == BaseType::Variant && !param.out ? "VT_VARIANT"
                                                                       : info.dispatchVt)
                << ", " << extraPointers(param.type) << ", " << paramFlags(param) << "},\n";
        }
        out << "};\n";
    }
    if (!itf.methods.empty()) {
        out << "const sarnet::com::MemberDescriptor " << itf.name << "_members[] = {\n";
        int slot = inheritedSlots(itf);
        for (std::size_t m = 0; m < itf.methods.size(); ++m) {
            const Method& method = itf.methods[m];
            std::vector<const char*> flags;
            if (method.hidden) {
                flags.push_back("FUNCFLAG_FHIDDEN");
            }
            if (method.restricted) {
                flags.push_back("FUNCFLAG_FRESTRICTED");
            }
            TypeInfo ret = typeInfo(method.returnType.base);
            out << "    {" << wide(method.name) << ", " << (dispatch ? *method.id : 0) << ", "
                << invokeKind(method.kind) << ", " << wide(method.helpString) << ", "
                << (method.params.empty() ? std::string("nullptr")
                                          : itf.name + "_" + std::to_string(m) + "_params")
                << ", " << method.params.size() << ", " << ret.vt << ", "
                << (itf.dispinterface ? 0 : slot + static_cast<int>(m)) << ", "
                << orFlags(flags, "0") << ", "
                << (thunks ? itf.name + "_" + std::to_string(m) : std::string("nullptr")) << "},\n";
        }
        out << "};\n";
    }
    if (!itf.properties.empty()) {
        out << "const sarnet::com::VariableDescriptor " << itf.name << "_variables[] = {\n";
        for (const auto& prop : itf.properties) {
            out << "    {" << wide(prop.name) << ", " << prop.id << ", "
                << typeInfo(prop.type.base).vt << ", " << wide(prop.helpString) << ", "
                << (prop.readonly ? "VARFLAG_FREADONLY" : "0") << "},\n";
        }
        out << "};\n";
    }
    std::vector<const char*> flags;
    if (itf.dual) {
        flags.push_back("TYPEFLAG_FDUAL");
    }
    if (itf.oleautomation) {
        flags.push_back("TYPEFLAG_FOLEAUTOMATION");
    }
    if (dispatch || itf.base == "IDispatch") {
        flags.push_back("TYPEFLAG_FDISPATCHABLE");
    }
    if (itf.nonextensible) {
        flags.push_back("TYPEFLAG_FNONEXTENSIBLE");
    }
    if (itf.hidden) {
        flags.push_back("TYPEFLAG_FHIDDEN");
    }
    std::string base;
    if (itf.dispinterface || itf.base == "IDispatch") {
        base = "&sarnet::com::IDispatchTypeDescriptor";
    } else if (itf.base == "IUnknown") {
        base = "&sarnet::com::IUnknownTypeDescriptor";
    } else {
        base = "&" + itf.base + "_type";
    }
    out << "const sarnet::com::TypeDescriptor " << itf.name << "_type = {\n"
        << "    " << wide(itf.name) << ",\n"
        << "    &" << identifierPrefix(itf) << itf.name << ",\n"
        << "    " << (dispatch ? "TKIND_DISPATCH" : "TKIND_INTERFACE") << ",\n"
        << "    " << orFlags(flags, "0") << ",\n"
        << "    " << wide(itf.helpString) << ",\n"
        << "    " << base << ",\n"
        << "    " << (itf.methods.empty() ? "nullptr" : itf.name + "_members") << ", "
        << itf.methods.size() << ",\n"
        << "    " << (itf.properties.empty() ? "nullptr" : itf.name + "_variables") << ", "
        << itf.properties.size() << ",\n"
        << "    nullptr, 0,\n"
        << "    " << (m_file.library ? "&library" : "nullptr") << ",\n"
        << "    " << inheritedSlots(itf) + static_cast<int>(itf.methods.size()) << ",\n"
        << "};\n\n";
}

void CppGenerator::writeCoclassDescriptor(std::ostringstream& out, const Coclass& coclass) const {
    out << "const sarnet::com::ImplTypeDescriptor " << coclass.name << "_impls[] = {\n";
    for (const auto& member : coclass.members) {
        std::vector<const char*> flags;
        if (member.isDefault) {
            flags.push_back("IMPLTYPEFLAG_FDEFAULT");
        }
        if (member.source) {
            flags.push_back("IMPLTYPEFLAG_FSOURCE");
        }
        out << "    {&" << member.name << "_type, " << orFlags(flags, "0") << "},\n";
    }
    out << "};\n";
    std::vector<const char*> flags;
    if (!coclass.noncreatable) {
        flags.push_back("TYPEFLAG_FCANCREATE");
    }
    if (coclass.control) {
        flags.push_back("TYPEFLAG_FCONTROL");
    }
    out << "const sarnet::com::TypeDescriptor " << coclass.name << "_type = {\n"
        << "    " << wide(coclass.name) << ",\n"
        << "    &CLSID_" << coclass.name << ",\n"
        << "    TKIND_COCLASS,\n"
        << "    " << orFlags(flags, "0") << ",\n"
        << "    " << wide(coclass.helpString) << ",\n"
        << "    nullptr,\n"
        << "    nullptr, 0,\n"
        << "    nullptr, 0,\n"
        << "    " << coclass.name << "_impls, " << coclass.members.size() << ",\n"
        << "    &library,\n"
        << "    0,\n"
        << "};\n\n";
}

void CppGenerator::writeLibraryDescriptor(std::ostringstream& out) const {
    const Library& library = *m_file.library;
    out << "const sarnet::com::TypeDescriptor* const types[] = {\n";
    for (const auto& entry : m_file.order) {
        if (entry.kind == TypeOrder::Kind::Interface) {
            out << "    &" << m_file.interfaces[entry.index].name << "_type,\n";
        } else if (entry.kind == TypeOrder::Kind::Coclass) {
            out << "    &" << m_file.coclasses[entry.index].name << "_type,\n";
        }
    }
    out << "};\n\n"
        << "const sarnet::com::TypeLibDescriptor library = {\n"
        << "    " << wide(library.name) << ",\n"
        << "    &LIBID_" << library.name << ",\n"
        << "    " << library.majorVersion << ", " << library.minorVersion << ",\n"
        << "    " << wide(library.helpString) << ",\n"
        << "    types, " << (m_file.interfaces.size() + m_file.coclasses.size()) << ",\n"
        << "};\n\n"
        << "const sarnet::com::TypeLibRegistration registration(&library);\n\n";
}

std::string CppGenerator::source() const {
    std::ostringstream out;
    out << "// Generated by idlgen from " << m_file.path << ". Do not edit.\n"
        << "#include \"" << m_options.headerInclude << "\"\n\n"
        << "// Internal linkage: a process may load several modules built from one IDL file, and\n"
        << "// each module's type library must stay its own.\n"
        << "namespace {\n\n";
    if (m_file.library) {
        out << "extern const sarnet::com::TypeLibDescriptor library;\n";
    }
    for (const auto& itf : m_file.interfaces) {
        out << "extern const sarnet::com::TypeDescriptor " << itf.name << "_type;\n";
    }
    out << "\n";
    for (const auto& itf : m_file.interfaces) {
        if (callable(itf)) {
            writeThunks(out, itf);
        }
    }
    for (const auto& itf : m_file.interfaces) {
        writeInterfaceDescriptor(out, itf);
    }
    for (const auto& coclass : m_file.coclasses) {
        writeCoclassDescriptor(out, coclass);
    }
    if (m_file.library) {
        writeLibraryDescriptor(out);
    }
    out << "} // namespace\n\n";
    for (const auto& itf : m_file.interfaces) {
        out << "const sarnet::com::TypeDescriptor& sarnet::com::InterfaceTraits<" << itf.name
            << ">::descriptor() {\n    return " << itf.name << "_type;\n}\n\n";
    }
    if (m_file.library) {
        out << "const sarnet::com::TypeLibDescriptor& " << m_file.library->name
            << "_TypeLibDescriptor() {\n    return library;\n}\n";
    }
    return out.str();
}

} // namespace idlgen
