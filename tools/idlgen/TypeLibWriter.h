// Writes the type library of a checked IdlFile in the binary form that modules carry as
// resource TYPELIB 1 (layout in platform/com/TypeLibFormat.h). It describes the same types,
// members and flags as the descriptors CppGenerator writes, in the same order.
#pragma once

#include "tools/idlgen/Ast.h"

#include <cstdint>
#include <string>
#include <vector>

namespace idlgen {

class TypeLibWriter {
public:
    explicit TypeLibWriter(const IdlFile& file) : m_file(file) {}

    // The file's bytes; empty when the IDL declares no library.
    std::string write();

private:
    struct StringRef {
        std::uint32_t offset;
        std::uint32_t length;
    };

    StringRef addString(const std::string& utf8);
    std::uint32_t typeIndex(const std::string& name) const;
    void writeInterface(const Interface& itf);
    void writeCoclass(const Coclass& coclass);

    void put16(std::string& out, std::uint32_t value);
    void put32(std::string& out, std::uint32_t value);
    void putString(std::string& out, const std::string& utf8);
    void putGuid(std::string& out, const Guid& guid);

    const IdlFile& m_file;
    std::vector<std::string> m_typeNames; // interfaces and coclasses in library order
    std::string m_types, m_members, m_params, m_variables, m_implTypes, m_strings;
    std::uint32_t m_memberCount = 0, m_paramCount = 0, m_variableCount = 0, m_implTypeCount = 0;
};

} // namespace idlgen
