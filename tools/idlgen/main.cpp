// idlgen: turns one IDL file into a C++ header and source, and its library into the binary
// type library that the module carries as resource TYPELIB 1.
//   idlgen [--proxies] input.idl output.h output.cpp [output.tlb]
// Faults in the IDL are reported as "file:line: error: what" and fail the build.
#include "tools/idlgen/CppGenerator.h"
#include "tools/idlgen/IdlError.h"
#include "tools/idlgen/Parser.h"
#include "tools/idlgen/TypeLibWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

bool readFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Leaves the file alone when nothing changed, so dependants are not rebuilt.
bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::string old;
    if (readFile(path, old) && old == text) {
        return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    bool proxies = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--proxies") {
            proxies = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 3 && files.size() != 4) {
        std::cerr << "usage: idlgen [--proxies] input.idl output.h output.cpp [output.tlb]\n";
        return 2;
    }
    std::filesystem::path input = files[0];
    std::string text;
    if (!readFile(input, text)) {
        std::cerr << input.string() << ": error: cannot read the file\n";
        return 1;
    }
    idlgen::IdlFile file;
    try {
        file = idlgen::Parser(std::move(text)).parse();
    } catch (const idlgen::IdlError& error) {
        std::cerr << input.string() << ":" << error.line() << ": error: " << error.what() << "\n";
        return 1;
    }
    file.path = input.filename().string();
    idlgen::GeneratorOptions options;
    options.headerInclude = std::filesystem::path(files[1]).filename().string();
    options.proxies = proxies;
    idlgen::CppGenerator generator(file, options);
    if (!writeFile(files[1], generator.header()) || !writeFile(files[2], generator.source())) {
        std::cerr << "idlgen: error: cannot write " << files[1] << " or " << files[2] << "\n";
        return 1;
    }
    if (files.size() == 4 && !writeFile(files[3], idlgen::TypeLibWriter(file).write())) {
        std::cerr << "idlgen: error: cannot write " << files[3] << "\n";
        return 1;
    }
    return 0;
}
