// Turns a checked IdlFile into C++: a header with the interface classes, identifiers and
// traits, and a source with the dispatch thunks and the type-library descriptors that the
// platform's dispatch and type-library runtime read.
#pragma once

#include "tools/idlgen/Ast.h"

#include <sstream>
#include <string>

namespace idlgen {

struct GeneratorOptions {
    std::string headerInclude; // how the source includes the header, e.g. "Pellago.h"
    bool proxies = false;      // also emit forwarding proxies for the object interfaces
};

class CppGenerator {
public:
    CppGenerator(const IdlFile& file, GeneratorOptions options)
        : m_file(file), m_options(std::move(options)) {}

    std::string header() const;
    std::string source() const;

private:
    void writeEnums(std::ostringstream& out) const;
    void writeIdentifiers(std::ostringstream& out) const;
    void writeInterface(std::ostringstream& out, const Interface& itf) const;
    void writeInterfaceId(std::ostringstream& out, const Interface& itf) const;
    void writeEventRaiser(std::ostringstream& out, const Interface& itf) const;
    void writeTraits(std::ostringstream& out, const Interface& itf) const;
    void writeProxy(std::ostringstream& out, const Interface& itf) const;
    void writeThunks(std::ostringstream& out, const Interface& itf) const;
    void writeInterfaceDescriptor(std::ostringstream& out, const Interface& itf) const;
    void writeCoclassDescriptor(std::ostringstream& out, const Coclass& coclass) const;
    void writeLibraryDescriptor(std::ostringstream& out) const;

    std::string methodName(const Method& method) const;
    std::string signature(const Method& method) const;
    std::string argumentList(const Method& method) const;
    int inheritedSlots(const Interface& itf) const;
    bool callable(const Interface& itf) const;

    const IdlFile& m_file;
    GeneratorOptions m_options;
};

} // namespace idlgen
