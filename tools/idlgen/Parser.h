// Parses one IDL file into an IdlFile and checks it: every fault throws an IdlError that
// names the line and what is wrong.
#pragma once

#include "tools/idlgen/Ast.h"
#include "tools/idlgen/Lexer.h"

#include <string>
#include <vector>

namespace idlgen {

class Parser {
public:
    explicit Parser(std::string text);

    IdlFile parse();

private:
    // Arguments stay as raw tokens and are converted only on request by the stringArgument,
    // integerArgument and guidArgument helpers, each of which takes a whole Attribute.
    struct Attribute {
        std::string name;
        std::vector<Token> args;
        std::string raw; // uuid value
        // Keeps the attribute's own line, so a fault found after later tokens have been read can
        // still be reported where the attribute was written.
        int line = 0;
    };
    using Attributes = std::vector<Attribute>;

    void advance();
    Token expectIdentifier(const char* what);
    void expectPunct(const char* punct);
    bool acceptPunct(const char* punct);
    // Both overloads are [[noreturn]], so a call can end a branch of a value-returning function
    // without a return statement.
    [[noreturn]] void fail(const std::string& message) const;
    [[noreturn]] void fail(int line, const std::string& message) const;

    Attributes parseAttributes();
    void checkAllowed(const Attributes& attrs, std::initializer_list<const char*> allowed,
                      const char* where) const;
    const Attribute* find(const Attributes& attrs, const char* name) const;
    std::string stringArgument(const Attribute& attr) const;
    std::int64_t integerArgument(const Attribute& attr) const;
    Guid guidArgument(const Attribute& attr) const;

    void parseTopLevel(IdlFile& file, bool inLibrary);
    void parseImport(IdlFile& file);
    void parseCppQuote();
    void parseInterface(IdlFile& file, const Attributes& attrs, bool inLibrary);
    void parseDispinterface(IdlFile& file, const Attributes& attrs, bool inLibrary);
    void parseLibrary(IdlFile& file, const Attributes& attrs);
    void parseCoclass(IdlFile& file, const Attributes& attrs);
    void parseTypedef(IdlFile& file);
    void parseEnumBody(Enum& result);
    Method parseMethod(const Attributes& attrs, bool dispatchMethod);
    // Both take the partly built file read-only.
    Param parseParam(const IdlFile& file);
    TypeRef parseType(const IdlFile& file);
    std::int64_t parseInteger();

    // check is const on the parser but takes the file by non-const reference, so it may change the
    // parsed result, while checkDispatchType only reads.
    void check(IdlFile& file) const;
    void checkInterface(const IdlFile& file, Interface& itf) const;
    void checkDispatchType(const Interface& itf, const Method& method, const Param& param) const;

    Lexer m_lexer;
    Token m_token;
    // Non-owning pointer, null until set, which const members can read the file through.
    const IdlFile* m_file = nullptr;
};

} // namespace idlgen
