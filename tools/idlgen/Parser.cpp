/*
 * Reads IDL tokens by recursive descent, with one token of lookahead in m_token, and builds an
 * IdlFile of interfaces, dispinterfaces, enums, coclasses and at most one library. Each completed
 * declaration is appended to file.order in source order. Type names are resolved while parsing,
 * through what the file already holds. Once the whole text is read, check enforces the rules that
 * span declarations and fills in default dispatch ids. Every error is thrown as an IdlError
 * carrying a line, so parsing stops at the first fault.
 */
#include "tools/idlgen/Parser.h"

#include "tools/idlgen/IdlError.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace idlgen {

namespace {

// Standard dispatch identifiers that the components' IDL writes by name.
const std::map<std::string, std::int64_t>& knownConstants() {
    // These identifiers are accepted as id(...) arguments by integerArgument; any other identifier
    // there is rejected. A leading '-' token negates these values too.
    static const std::map<std::string, std::int64_t> constants = {
        {"DISPID_VALUE", 0},        {"DISPID_UNKNOWN", -1},       {"DISPID_NEWENUM", -4},
        {"DISPID_BACKCOLOR", -501}, {"DISPID_BORDERSTYLE", -504}, {"DISPID_FONT", -512},
        {"DISPID_FORECOLOR", -513}, {"DISPID_ENABLED", -514},     {"DISPID_HWND", -515},
        {"DISPID_TEXT", -517},      {"DISPID_CAPTION", -518},     {"DISPID_CLICK", -600},
        {"DISPID_DBLCLICK", -601},  {"DISPID_KEYDOWN", -602},     {"DISPID_KEYPRESS", -603},
        {"DISPID_KEYUP", -604},     {"DISPID_MOUSEDOWN", -605},   {"DISPID_MOUSEMOVE", -606},
        {"DISPID_MOUSEUP", -607},   {"DISPID_READYSTATE", -525},
    };
    return constants;
}

// Accumulates base-16 digits, so "1F" gives 1*16 + 15 = 31. An empty string or any non-hex
// character fails; the callers bound the length, not this function.
bool parseHex(const std::string& text, std::uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                            ? c - '0'
                                                            : std::toupper(c) - 'A' + 10);
    }
    return true;
}

// Strips any run of L/l/U/u suffixes ("10UL" becomes "10"), then reads hex after 0x or 0X and
// decimal otherwise. The 18-character limit keeps the magnitude within 64 bits: at most 16 hex
// digits after the prefix, or 18 decimal digits. A bare "0x" is too short for the hex branch and
// fails in the decimal loop. No sign is read here; callers take a separate '-' token.
bool parseNumber(std::string text, std::int64_t& value) {
    while (!text.empty() &&
           (text.back() == 'L' || text.back() == 'l' || text.back() == 'U' || text.back() == 'u')) {
        text.pop_back();
    }
    std::uint64_t magnitude = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 18 || !parseHex(text.substr(2), magnitude)) {
            return false;
        }
    } else {
        if (text.empty() || text.size() > 18) {
            return false;
        }
        for (char c : text) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                return false;
            }
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    value = static_cast<std::int64_t>(magnitude);
    return true;
}

// Only void and HRESULT are excluded; every other base passes, including Interface, which
// checkDispatchType rules out separately.
bool isAutomationBase(BaseType base) {
    switch (base) {
    case BaseType::Void:
    case BaseType::HResult:
        return false;
    default:
        return true;
    }
}

// Bases that must be passed by pointer: parseType rejects them without a '*', and
// checkDispatchType counts one pointer as part of the value.
bool isObjectBase(BaseType base) {
    return base == BaseType::Unknown || base == BaseType::Dispatch || base == BaseType::Interface;
}

std::string describe(const Token& token) {
    switch (token.kind) {
    case TokenKind::End:
        return "end of file";
    case TokenKind::String:
        return "string \"" + token.text + "\"";
    default:
        return "'" + token.text + "'";
    }
}

} // namespace

Parser::Parser(std::string text) : m_lexer(std::move(text)) {}

// The lexer is pulled only here, so m_token is the single token of lookahead that every parse
// method inspects.
void Parser::advance() {
    m_token = m_lexer.next();
}

// Both overloads always throw, so a caller's path ends at fail; parseInteger relies on this and
// has no return after it.
void Parser::fail(const std::string& message) const {
    throw IdlError(m_token.line, message);
}

void Parser::fail(int line, const std::string& message) const {
    throw IdlError(line, message);
}

// Copies the current token before advancing, so the caller gets the identifier it just consumed.
Token Parser::expectIdentifier(const char* what) {
    if (m_token.kind != TokenKind::Identifier) {
        fail(std::string("expected ") + what + ", found " + describe(m_token));
    }
    Token token = m_token;
    advance();
    return token;
}

void Parser::expectPunct(const char* punct) {
    if (!m_token.is(punct)) {
        fail(std::string("expected '") + punct + "', found " + describe(m_token));
    }
    advance();
}

bool Parser::acceptPunct(const char* punct) {
    if (m_token.is(punct)) {
        advance();
        return true;
    }
    return false;
}

// Returns an empty list when the current token is not '['. Each entry is a name with an optional
// argument in parentheses. The list may not be empty, names may not repeat, and entries are
// separated by ',' until ']'.
Parser::Attributes Parser::parseAttributes() {
    Attributes attrs;
    if (!m_token.is("[")) {
        return attrs;
    }
    // The lexer must not run ahead of '(' after uuid, so this loop looks at one token only.
    advance();
    if (m_token.is("]")) {
        fail("empty attribute list");
    }
    for (;;) {
        Attribute attr;
        attr.line = m_token.line;
        attr.name = expectIdentifier("attribute name").text;
        if (m_token.is("(")) {
            if (attr.name == "uuid") {
                // m_token is '(' and the lexer stands just past it, so rawUntil reads the uuid
                // text verbatim and consumes the ')'; advance then loads the token after it.
                attr.raw = m_lexer.rawUntil(')');
                advance();
            } else {
                advance();
                int depth = 0;
                // depth keeps nested parentheses inside the argument: for f(a(b)) the args are a,
                // (, b, ) and the loop stops at the outer ')', which is consumed next.
                while (depth > 0 || !m_token.is(")")) {
                    if (m_token.kind == TokenKind::End) {
                        fail(attr.line, "missing ')' after attribute '" + attr.name + "'");
                    }
                    if (m_token.is("(")) {
                        ++depth;
                    } else if (m_token.is(")")) {
                        --depth;
                    }
                    attr.args.push_back(m_token);
                    advance();
                }
                advance();
            }
        }
        // A repeated name is rejected here, so find later returns the only attribute with that
        // name.
        for (const auto& other : attrs) {
            if (other.name == attr.name) {
                fail(attr.line, "attribute '" + attr.name + "' given twice");
            }
        }
        attrs.push_back(std::move(attr));
        if (acceptPunct("]")) {
            return attrs;
        }
        expectPunct(",");
    }
}

// Fails on the first attribute whose name is not in allowed and uses where in the message. Passing
// this check only admits a name; each caller decides which attributes it reads.
void Parser::checkAllowed(const Attributes& attrs, std::initializer_list<const char*> allowed,
                          const char* where) const {
    for (const auto& attr : attrs) {
        bool ok = std::any_of(allowed.begin(), allowed.end(),
                              [&](const char* name) { return attr.name == name; });
        if (!ok) {
            fail(attr.line, "attribute '" + attr.name + "' is not valid on " + where);
        }
    }
}

const Parser::Attribute* Parser::find(const Attributes& attrs, const char* name) const {
    for (const auto& attr : attrs) {
        if (attr.name == name) {
            return &attr;
        }
    }
    return nullptr;
}

// The argument must be exactly one String token, as in helpstring("text").
std::string Parser::stringArgument(const Attribute& attr) const {
    if (attr.args.size() != 1 || attr.args[0].kind != TokenKind::String) {
        fail(attr.line, "attribute '" + attr.name + "' needs one string");
    }
    return attr.args[0].text;
}

// Accepts an optional '-' token followed by exactly one Number or one name from knownConstants.
// For id(-4) the args are '-' and '4', giving -4; anything longer, such as id(1+2), fails.
std::int64_t Parser::integerArgument(const Attribute& attr) const {
    bool negative = false;
    std::size_t i = 0;
    if (!attr.args.empty() && attr.args[0].is("-")) {
        negative = true;
        i = 1;
    }
    std::int64_t value = 0;
    bool ok = false;
    if (attr.args.size() == i + 1) {
        const Token& token = attr.args[i];
        if (token.kind == TokenKind::Number) {
            ok = parseNumber(token.text, value);
        } else if (token.kind == TokenKind::Identifier) {
            auto it = knownConstants().find(token.text);
            if (it != knownConstants().end()) {
                value = it->second;
                ok = true;
            }
        }
    }
    if (!ok) {
        fail(attr.line, "attribute '" + attr.name + "' needs an integer");
    }
    return negative ? -value : value;
}

// Drops whitespace and quotes, upper-cases the rest and splits it into 8-4-4-4-12 hex groups
// joined by '-', with nothing left over. The fourth group fills data4[0..1] and the fifth fills
// data4[2..7], high byte first: a fourth group of ABCD gives 0xAB then 0xCD, and the first byte of
// the fifth group is taken with a 40-bit shift.
Guid Parser::guidArgument(const Attribute& attr) const {
    std::string text;
    for (char c : attr.raw) {
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '"') {
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    static const std::size_t groups[] = {8, 4, 4, 4, 12};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t g = 0; g < 5; ++g) {
        if (start + groups[g] > text.size()) {
            break;
        }
        parts.push_back(text.substr(start, groups[g]));
        start += groups[g];
        if (g < 4) {
            if (start >= text.size() || text[start] != '-') {
                break;
            }
            ++start;
        }
    }
    std::uint64_t values[5] = {};
    bool ok = parts.size() == 5 && start == text.size();
    for (std::size_t g = 0; ok && g < 5; ++g) {
        ok = parseHex(parts[g], values[g]);
    }
    if (!ok) {
        fail(attr.line, "malformed uuid '" + attr.raw + "'");
    }
    Guid guid;
    // The normalised form, in upper case and without quotes or spaces, is kept as the text.
    guid.text = text;
    guid.data1 = static_cast<std::uint32_t>(values[0]);
    guid.data2 = static_cast<std::uint16_t>(values[1]);
    guid.data3 = static_cast<std::uint16_t>(values[2]);
    guid.data4[0] = static_cast<std::uint8_t>(values[3] >> 8);
    guid.data4[1] = static_cast<std::uint8_t>(values[3]);
    for (int b = 0; b < 6; ++b) {
        guid.data4[2 + b] = static_cast<std::uint8_t>(values[4] >> (8 * (5 - b)));
    }
    return guid;
}

// m_file points at the result while parsing, so parseMethod can resolve types without a file
// argument. check runs only after the last token, so its cross-declaration rules see every
// declaration.
IdlFile Parser::parse() {
    IdlFile file;
    m_file = &file;
    advance();
    while (m_token.kind != TokenKind::End) {
        parseTopLevel(file, false);
    }
    check(file);
    return file;
}

// Dispatches on the current keyword. A stray ';' is skipped. import is valid only outside the
// library and importlib only inside it. Attributes are read only before interface, dispinterface,
// library, coclass or enum, and a plain enum may carry none.
void Parser::parseTopLevel(IdlFile& file, bool inLibrary) {
    if (acceptPunct(";")) {
        return;
    }
    if (m_token.isWord("import")) {
        if (inLibrary) {
            fail("'import' inside a library; use importlib");
        }
        parseImport(file);
        return;
    }
    if (m_token.isWord("importlib")) {
        if (!inLibrary) {
            fail("'importlib' outside a library");
        }
        advance();
        expectPunct("(");
        if (m_token.kind != TokenKind::String) {
            fail("expected a file name in importlib, found " + describe(m_token));
        }
        // file.library is already set here, because parseLibrary stores it before parsing its
        // body.
        file.library->importlibs.push_back(m_token.text);
        advance();
        expectPunct(")");
        expectPunct(";");
        return;
    }
    if (m_token.isWord("cpp_quote")) {
        parseCppQuote();
        return;
    }
    if (m_token.isWord("typedef")) {
        parseTypedef(file);
        return;
    }
    Attributes attrs = parseAttributes();
    if (m_token.isWord("interface")) {
        parseInterface(file, attrs, inLibrary);
    } else if (m_token.isWord("dispinterface")) {
        parseDispinterface(file, attrs, inLibrary);
    } else if (m_token.isWord("library")) {
        if (inLibrary) {
            fail("a library inside a library");
        }
        parseLibrary(file, attrs);
    } else if (m_token.isWord("coclass")) {
        if (!inLibrary) {
            fail("coclass outside a library");
        }
        parseCoclass(file, attrs);
    } else if (m_token.isWord("enum") && attrs.empty()) {
        advance();
        Enum result;
        result.line = m_token.line;
        result.name = expectIdentifier("enum name").text;
        parseEnumBody(result);
        expectPunct(";");
        // The order entry records the enum's index before the push, which is its position in
        // file.enums.
        file.order.push_back({TypeOrder::Kind::Enum, file.enums.size()});
        file.enums.push_back(std::move(result));
    } else {
        fail("expected a declaration, found " + describe(m_token));
    }
}

// Reads one or more comma-separated file names ending in ';'. The names are only recorded; nothing
// is read from them.
void Parser::parseImport(IdlFile& file) {
    advance();
    for (;;) {
        if (m_token.kind != TokenKind::String) {
            fail("expected a file name after import, found " + describe(m_token));
        }
        file.imports.push_back(m_token.text);
        advance();
        if (acceptPunct(";")) {
            return;
        }
        if (!acceptPunct(",")) {
            fail("expected ';' after import, found " + describe(m_token));
        }
    }
}

// The quoted text is checked to be a string and then dropped; the trailing ';' is optional.
void Parser::parseCppQuote() {
    advance();
    expectPunct("(");
    if (m_token.kind != TokenKind::String) {
        fail("expected a string in cpp_quote, found " + describe(m_token));
    }
    advance();
    expectPunct(")");
    acceptPunct(";");
}

// A forward declaration (interface X;) adds nothing to the file and may not carry attributes. A
// full declaration takes its flags from the attributes, its base name after ':' and one method per
// member until '}'. It then rejects any name that findInterface already finds.
void Parser::parseInterface(IdlFile& file, const Attributes& attrs, bool inLibrary) {
    int line = m_token.line;
    advance();
    std::string name = expectIdentifier("interface name").text;
    if (acceptPunct(";")) {
        if (!attrs.empty()) {
            fail(line, "attributes on the forward declaration of '" + name + "'");
        }
        return;
    }
    checkAllowed(attrs,
                 {"object", "uuid", "dual", "helpstring", "pointer_default", "oleautomation",
                  "nonextensible", "hidden", "local", "helpcontext", "version", "restricted"},
                 "an interface");
    Interface itf;
    itf.name = name;
    itf.line = line;
    itf.inLibrary = inLibrary;
    itf.object = find(attrs, "object") != nullptr;
    itf.dual = find(attrs, "dual") != nullptr;
    // dual implies oleautomation, which makes checkInterface require an HRESULT return on every
    // method.
    itf.oleautomation = find(attrs, "oleautomation") != nullptr || itf.dual;
    itf.nonextensible = find(attrs, "nonextensible") != nullptr;
    itf.hidden = find(attrs, "hidden") != nullptr;
    if (const Attribute* uuid = find(attrs, "uuid")) {
        itf.uuid = guidArgument(*uuid);
    }
    if (const Attribute* help = find(attrs, "helpstring")) {
        itf.helpString = stringArgument(*help);
    }
    // pointer_default is validated but not stored.
    if (const Attribute* pointerDefault = find(attrs, "pointer_default")) {
        if (pointerDefault->args.size() != 1 ||
            (pointerDefault->args[0].text != "unique" && pointerDefault->args[0].text != "ref" &&
             pointerDefault->args[0].text != "ptr")) {
            fail(pointerDefault->line, "pointer_default needs unique, ref or ptr");
        }
    }
    // Only the base name is kept; checkInterface checks that it exists and comes earlier.
    if (acceptPunct(":")) {
        itf.base = expectIdentifier("base interface name").text;
    }
    expectPunct("{");
    while (!acceptPunct("}")) {
        if (m_token.kind == TokenKind::End) {
            fail(line, "interface '" + name + "' is not closed");
        }
        if (m_token.isWord("cpp_quote")) {
            parseCppQuote();
            continue;
        }
        Attributes memberAttrs = parseAttributes();
        itf.methods.push_back(parseMethod(memberAttrs, false));
    }
    acceptPunct(";");
    if (file.findInterface(name)) {
        fail(line, "'" + name + "' is already declared");
    }
    file.order.push_back({TypeOrder::Kind::Interface, file.interfaces.size()});
    file.interfaces.push_back(std::move(itf));
}

// The body must hold a 'properties:' section followed by a 'methods:' section, and each label is
// required even when its section is empty. Every property needs an id attribute; methods are
// parsed as in an interface.
void Parser::parseDispinterface(IdlFile& file, const Attributes& attrs, bool inLibrary) {
    int line = m_token.line;
    advance();
    std::string name = expectIdentifier("dispinterface name").text;
    if (acceptPunct(";")) {
        return;
    }
    checkAllowed(attrs, {"uuid", "helpstring", "hidden", "nonextensible", "helpcontext", "version"},
                 "a dispinterface");
    Interface itf;
    itf.name = name;
    itf.line = line;
    itf.dispinterface = true;
    itf.inLibrary = inLibrary;
    itf.hidden = find(attrs, "hidden") != nullptr;
    itf.nonextensible = find(attrs, "nonextensible") != nullptr;
    if (const Attribute* uuid = find(attrs, "uuid")) {
        itf.uuid = guidArgument(*uuid);
    }
    if (const Attribute* help = find(attrs, "helpstring")) {
        itf.helpString = stringArgument(*help);
    }
    expectPunct("{");
    if (!m_token.isWord("properties")) {
        fail("expected 'properties:' in dispinterface '" + name + "', found " + describe(m_token));
    }
    advance();
    expectPunct(":");
    // Properties are read until the word methods; reaching '}' or the end of the text first is an
    // error.
    while (!m_token.isWord("methods")) {
        if (m_token.kind == TokenKind::End || m_token.is("}")) {
            fail("expected 'methods:' in dispinterface '" + name + "', found " + describe(m_token));
        }
        Attributes propAttrs = parseAttributes();
        checkAllowed(propAttrs,
                     {"id", "helpstring", "readonly", "hidden", "bindable", "requestedit"},
                     "a property");
        Property prop;
        prop.line = m_token.line;
        prop.type = parseType(file);
        prop.name = expectIdentifier("property name").text;
        expectPunct(";");
        const Attribute* id = find(propAttrs, "id");
        if (!id) {
            fail(prop.line, "property '" + prop.name + "' has no id");
        }
        prop.id = static_cast<std::int32_t>(integerArgument(*id));
        if (const Attribute* help = find(propAttrs, "helpstring")) {
            prop.helpString = stringArgument(*help);
        }
        prop.readonly = find(propAttrs, "readonly") != nullptr;
        itf.properties.push_back(std::move(prop));
    }
    advance();
    expectPunct(":");
    while (!acceptPunct("}")) {
        if (m_token.kind == TokenKind::End) {
            fail(line, "dispinterface '" + name + "' is not closed");
        }
        Attributes memberAttrs = parseAttributes();
        itf.methods.push_back(parseMethod(memberAttrs, true));
    }
    acceptPunct(";");
    if (file.findInterface(name)) {
        fail(line, "'" + name + "' is already declared");
    }
    file.order.push_back({TypeOrder::Kind::Interface, file.interfaces.size()});
    file.interfaces.push_back(std::move(itf));
}

// Reads the return type, the name, the attributes and the parameter list. At most one of propget,
// propput and propputref may be given; with none of them the kind stays at its default. A
// parameter list of (void) or () means no parameters.
Method Parser::parseMethod(const Attributes& attrs, bool dispatchMethod) {
    checkAllowed(attrs,
                 {"id", "propget", "propput", "propputref", "helpstring", "hidden", "restricted",
                  "helpcontext", "bindable", "requestedit", "displaybind", "defaultbind",
                  "nonbrowsable", "local"},
                 "a method");
    Method method;
    method.line = m_token.line;
    method.returnType = parseType(*m_file);
    method.name = expectIdentifier("method name").text;
    if (const Attribute* id = find(attrs, "id")) {
        std::int64_t value = integerArgument(*id);
        // Ids from INT32_MIN up to UINT32_MAX are accepted and kept as the same 32 bits:
        // id(0xFFFFFFFF) reads as 4294967295 and is stored as -1.
        if (value < INT32_MIN || value > UINT32_MAX) {
            fail(id->line, "id out of range");
        }
        method.id = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    if (const Attribute* help = find(attrs, "helpstring")) {
        method.helpString = stringArgument(*help);
    }
    int kinds = 0;
    if (find(attrs, "propget")) {
        method.kind = MemberKind::PropGet;
        ++kinds;
    }
    if (find(attrs, "propput")) {
        method.kind = MemberKind::PropPut;
        ++kinds;
    }
    if (find(attrs, "propputref")) {
        method.kind = MemberKind::PropPutRef;
        ++kinds;
    }
    if (kinds > 1) {
        fail(method.line, "method '" + method.name + "' has more than one property kind");
    }
    method.hidden = find(attrs, "hidden") != nullptr;
    method.restricted = find(attrs, "restricted") != nullptr;
    expectPunct("(");
    if (m_token.isWord("void")) {
        advance();
        expectPunct(")");
    } else if (!acceptPunct(")")) {
        for (;;) {
            method.params.push_back(parseParam(*m_file));
            if (acceptPunct(")")) {
                break;
            }
            expectPunct(",");
        }
    }
    expectPunct(";");
    (void)dispatchMethod;
    return method;
}

// A parameter with neither [in] nor [out] counts as [in], and defaultvalue counts as optional; the
// defaultvalue argument itself is not kept. A '[' after the name, as in an array, is rejected.
Param Parser::parseParam(const IdlFile& file) {
    Attributes attrs = parseAttributes();
    checkAllowed(attrs, {"in", "out", "retval", "optional", "defaultvalue", "lcid"}, "a parameter");
    Param param;
    param.line = m_token.line;
    param.in = find(attrs, "in") != nullptr;
    param.out = find(attrs, "out") != nullptr;
    param.retval = find(attrs, "retval") != nullptr;
    param.optional = find(attrs, "optional") != nullptr || find(attrs, "defaultvalue") != nullptr;
    if (!param.in && !param.out) {
        param.in = true;
    }
    param.type = parseType(file);
    param.name = expectIdentifier("parameter name").text;
    if (m_token.is("[")) {
        fail("array parameters are not supported");
    }
    return param;
}

// Drops a leading const, resolves one type word and counts the trailing '*'s into pointers. The
// word is tried as signed/unsigned, then as a built-in name, enum Tag, a known interface and
// finally a known enum name; anything else fails.
TypeRef Parser::parseType(const IdlFile& file) {
    if (m_token.isWord("const")) {
        advance();
    }
    TypeRef type;
    Token word = expectIdentifier("a type");
    const std::string& w = word.text;
    static const std::map<std::string, BaseType> simple = {
        {"void", BaseType::Void},
        {"HRESULT", BaseType::HResult},
        {"long", BaseType::Long},
        {"LONG", BaseType::Long},
        {"ULONG", BaseType::ULong},
        {"DWORD", BaseType::ULong},
        {"short", BaseType::Short},
        {"SHORT", BaseType::Short},
        {"USHORT", BaseType::UShort},
        {"int", BaseType::Int},
        {"INT", BaseType::Int},
        {"BOOL", BaseType::Int},
        {"UINT", BaseType::UInt},
        {"char", BaseType::Char},
        {"CHAR", BaseType::Char},
        {"BYTE", BaseType::UChar},
        {"byte", BaseType::UChar},
        {"double", BaseType::Double},
        {"DOUBLE", BaseType::Double},
        {"float", BaseType::Float},
        {"FLOAT", BaseType::Float},
        {"BSTR", BaseType::Bstr},
        {"VARIANT_BOOL", BaseType::VariantBool},
        {"VARIANT", BaseType::Variant},
        {"OLE_COLOR", BaseType::OleColor},
        {"IUnknown", BaseType::Unknown},
        {"IDispatch", BaseType::Dispatch},
    };
    // Traces: unsigned long int gives ULong, with long taken here and int at the end; unsigned
    // alone gives UInt; signed char gives Char.
    if (w == "unsigned" || w == "signed") {
        bool isUnsigned = w == "unsigned";
        if (m_token.isWord("long")) {
            advance();
            type.base = isUnsigned ? BaseType::ULong : BaseType::Long;
        } else if (m_token.isWord("short")) {
            advance();
            type.base = isUnsigned ? BaseType::UShort : BaseType::Short;
        } else if (m_token.isWord("char")) {
            advance();
            type.base = isUnsigned ? BaseType::UChar : BaseType::Char;
        } else {
            if (m_token.isWord("int")) {
                advance();
            }
            type.base = isUnsigned ? BaseType::UInt : BaseType::Int;
        }
        if (m_token.isWord("int")) {
            advance();
        }
    } else if (auto it = simple.find(w); it != simple.end()) {
        type.base = it->second;
        // Lets long int and short int read as long and short.
        if ((type.base == BaseType::Long || type.base == BaseType::Short) &&
            m_token.isWord("int")) {
            advance();
        }
    } else if (w == "enum") {
        Token tag = expectIdentifier("enum name");
        type.base = BaseType::Enum;
        type.name = tag.text;
        bool known = std::any_of(file.enums.begin(), file.enums.end(),
                                 [&](const Enum& e) { return e.name == tag.text; });
        if (!known) {
            fail(tag.line, "unknown enum '" + tag.text + "'");
        }
    } else if (file.findInterface(w)) {
        type.base = BaseType::Interface;
        type.name = w;
    } else if (std::any_of(file.enums.begin(), file.enums.end(),
                           [&](const Enum& e) { return e.name == w; })) {
        type.base = BaseType::Enum;
        type.name = w;
    } else {
        fail(word.line, "unknown type '" + w + "'");
    }
    while (acceptPunct("*")) {
        ++type.pointers;
    }
    // Plain void is allowed, for example as a return type, but a void pointer of any depth is
    // rejected.
    if (type.base == BaseType::Void && type.pointers > 0) {
        fail(word.line, "void pointers are not supported");
    }
    // IUnknown* p is accepted and IUnknown p fails.
    if (isObjectBase(type.base) && type.pointers == 0) {
        fail(word.line, "interface '" + w + "' must be passed by pointer");
    }
    return type;
}

// Reads an optional '-' and one Number for an enum value; unlike integerArgument, it does not
// accept names from knownConstants.
std::int64_t Parser::parseInteger() {
    bool negative = acceptPunct("-");
    std::int64_t value = 0;
    if (m_token.kind == TokenKind::Number && parseNumber(m_token.text, value)) {
        advance();
        return negative ? -value : value;
    }
    fail("expected an integer, found " + describe(m_token));
}

// Each enumerator takes the running counter, and an explicit value resets it: {A, B = 5, C} gives
// 0, 5, 6. The ',' before '}' is optional, so a trailing comma and an empty body are both
// accepted.
void Parser::parseEnumBody(Enum& result) {
    expectPunct("{");
    std::int64_t next = 0;
    while (!acceptPunct("}")) {
        Enumerator e;
        e.name = expectIdentifier("enumerator name").text;
        if (acceptPunct("=")) {
            next = parseInteger();
        }
        e.value = next++;
        result.values.push_back(std::move(e));
        if (!m_token.is("}")) {
            expectPunct(",");
        }
    }
}

// Supports only typedef [attrs] enum [Tag] { ... } Name;. The attributes are checked but not
// stored, the tag is skipped, and the enum is recorded under Name.
void Parser::parseTypedef(IdlFile& file) {
    advance();
    Attributes attrs = parseAttributes();
    checkAllowed(attrs, {"public", "uuid", "helpstring", "v1_enum", "hidden"}, "a typedef");
    if (!m_token.isWord("enum")) {
        fail("only enum typedefs are supported, found " + describe(m_token));
    }
    Enum result;
    result.line = m_token.line;
    advance();
    if (m_token.kind == TokenKind::Identifier) {
        advance(); // the tag; the typedef name is the one the components use
    }
    parseEnumBody(result);
    result.name = expectIdentifier("typedef name").text;
    expectPunct(";");
    file.order.push_back({TypeOrder::Kind::Enum, file.enums.size()});
    file.enums.push_back(std::move(result));
}

// One library per file, with a required uuid. version(2.5) lexes as one Number token, which is
// split at the first '.' into major 2 and minor 5. A bare 3 gives minor 0, and each part must be
// at most 0xFFFF.
void Parser::parseLibrary(IdlFile& file, const Attributes& attrs) {
    checkAllowed(attrs, {"uuid", "version", "helpstring", "helpfile", "lcid", "helpcontext"},
                 "a library");
    if (file.library) {
        fail("a second library in one file");
    }
    Library library;
    library.line = m_token.line;
    advance();
    library.name = expectIdentifier("library name").text;
    const Attribute* uuid = find(attrs, "uuid");
    if (!uuid) {
        fail(library.line, "library '" + library.name + "' has no uuid");
    }
    library.uuid = guidArgument(*uuid);
    if (const Attribute* version = find(attrs, "version")) {
        std::string text = version->args.size() == 1 ? version->args[0].text : "";
        std::size_t dot = text.find('.');
        std::int64_t major = 0;
        std::int64_t minor = 0;
        bool ok = version->args.size() == 1 && version->args[0].kind == TokenKind::Number &&
                  parseNumber(text.substr(0, dot), major) &&
                  (dot == std::string::npos || parseNumber(text.substr(dot + 1), minor)) &&
                  major <= 0xFFFF && minor <= 0xFFFF;
        if (!ok) {
            fail(version->line, "malformed version; expected major.minor");
        }
        library.majorVersion = static_cast<int>(major);
        library.minorVersion = static_cast<int>(minor);
    }
    if (const Attribute* help = find(attrs, "helpstring")) {
        library.helpString = stringArgument(*help);
    }
    // Stored before the body, so importlib entries inside it can append to file.library.
    file.library = std::move(library);
    expectPunct("{");
    while (!acceptPunct("}")) {
        if (m_token.kind == TokenKind::End) {
            fail(file.library->line, "library '" + file.library->name + "' is not closed");
        }
        parseTopLevel(file, true);
    }
    acceptPunct(";");
}

// Reads each member as interface or dispinterface plus a name, with default and source flags.
// check decides whether those names exist and match their kind.
void Parser::parseCoclass(IdlFile& file, const Attributes& attrs) {
    checkAllowed(attrs,
                 {"uuid", "helpstring", "control", "noncreatable", "appobject", "licensed",
                  "hidden", "helpcontext", "version"},
                 "a coclass");
    Coclass coclass;
    coclass.line = m_token.line;
    advance();
    coclass.name = expectIdentifier("coclass name").text;
    if (const Attribute* uuid = find(attrs, "uuid")) {
        coclass.uuid = guidArgument(*uuid);
    }
    if (const Attribute* help = find(attrs, "helpstring")) {
        coclass.helpString = stringArgument(*help);
    }
    coclass.control = find(attrs, "control") != nullptr;
    coclass.noncreatable = find(attrs, "noncreatable") != nullptr;
    expectPunct("{");
    while (!acceptPunct("}")) {
        if (m_token.kind == TokenKind::End) {
            fail(coclass.line, "coclass '" + coclass.name + "' is not closed");
        }
        Attributes memberAttrs = parseAttributes();
        checkAllowed(memberAttrs, {"default", "source", "restricted"}, "a coclass member");
        CoclassMember member;
        member.line = m_token.line;
        if (m_token.isWord("dispinterface")) {
            member.dispinterface = true;
        } else if (!m_token.isWord("interface")) {
            fail("expected 'interface' or 'dispinterface' in coclass, found " + describe(m_token));
        }
        advance();
        member.name = expectIdentifier("interface name").text;
        expectPunct(";");
        member.isDefault = find(memberAttrs, "default") != nullptr;
        member.source = find(memberAttrs, "source") != nullptr;
        coclass.members.push_back(std::move(member));
    }
    acceptPunct(";");
    // A repeated coclass name is rejected here; check also claims every name in the shared
    // namespace.
    for (const auto& other : file.coclasses) {
        if (other.name == coclass.name) {
            fail(coclass.line, "'" + coclass.name + "' is already declared");
        }
    }
    file.order.push_back({TypeOrder::Kind::Coclass, file.coclasses.size()});
    file.coclasses.push_back(std::move(coclass));
}

// Interfaces, enums and coclasses share one namespace and are claimed in that order, so a clash is
// reported at the declaration claimed second. Each coclass needs a uuid and at least one member.
// Every member must exist with the declared interface or dispinterface kind, and there may be at
// most one default among incoming members and one among source members.
void Parser::check(IdlFile& file) const {
    std::set<std::string> names;
    auto claim = [&](const std::string& name, int line) {
        if (!names.insert(name).second) {
            fail(line, "'" + name + "' is already declared");
        }
    };
    for (auto& itf : file.interfaces) {
        claim(itf.name, itf.line);
        checkInterface(file, itf);
    }
    for (const auto& e : file.enums) {
        claim(e.name, e.line);
    }
    for (const auto& coclass : file.coclasses) {
        claim(coclass.name, coclass.line);
        if (!coclass.uuid) {
            fail(coclass.line, "coclass '" + coclass.name + "' has no uuid");
        }
        if (coclass.members.empty()) {
            fail(coclass.line, "coclass '" + coclass.name + "' lists no interface");
        }
        int defaults[2] = {0, 0};
        for (const auto& member : coclass.members) {
            const Interface* itf = file.findInterface(member.name);
            if (!itf) {
                fail(member.line, "coclass '" + coclass.name + "' names unknown interface '" +
                                      member.name + "'");
            }
            if (itf->dispinterface != member.dispinterface) {
                fail(member.line, "'" + member.name + "' is " +
                                      (itf->dispinterface ? "a dispinterface" : "an interface"));
            }
            // defaults[0] counts incoming defaults and defaults[1] counts source ones; the
            // increment runs only for members marked default.
            if (member.isDefault && ++defaults[member.source ? 1 : 0] > 1) {
                fail(member.line, std::string("coclass '") + coclass.name + "' has two default " +
                                      (member.source ? "source " : "") + "interfaces");
            }
        }
    }
}

// A non-dispinterface must be [object] and must name a base that is IUnknown, IDispatch or an
// earlier interface that is not a dispinterface. A dual one must derive from IDispatch directly or
// from a dual base. Each method's return type, parameters and property shape are then checked. In
// dual interfaces and dispinterfaces every member also gets an id that no unrelated member shares.
void Parser::checkInterface(const IdlFile& file, Interface& itf) const {
    if (!itf.uuid) {
        fail(itf.line, "interface '" + itf.name + "' has no uuid");
    }
    bool dispatch = itf.dispinterface || itf.dual;
    if (!itf.dispinterface) {
        if (!itf.object) {
            fail(itf.line, "interface '" + itf.name + "' is not an [object] interface");
        }
        if (itf.base.empty()) {
            fail(itf.line, "interface '" + itf.name + "' has no base interface");
        }
        const Interface* base = file.findInterface(itf.base);
        if (itf.base != "IUnknown" && itf.base != "IDispatch") {
            if (!base || base->dispinterface) {
                fail(itf.line, "unknown base interface '" + itf.base + "'");
            }
            // Declaration order is judged by source line, so a base on a later line, or an
            // interface naming itself, is rejected.
            if (base == &itf || base->line > itf.line) {
                fail(itf.line, "base interface '" + itf.base + "' must be declared first");
            }
        }
        // base can be null here only when the base is IUnknown or IDispatch, because any other
        // missing base has already failed above.
        if (itf.dual && itf.base != "IDispatch" && !(base && base->dual)) {
            fail(itf.line, "dual interface '" + itf.name + "' must derive from IDispatch");
        }
    }
    std::map<std::int32_t, std::vector<const Method*>> ids;
    std::set<std::string> propertyIds;
    std::int32_t nextId = 0x60020000;
    for (std::size_t m = 0; m < itf.methods.size(); ++m) {
        Method& method = itf.methods[m];
        // Outside dispinterfaces, every property accessor must return HRESULT, and so must every
        // method of an oleautomation or dual interface.
        if (!itf.dispinterface && method.returnType.base != BaseType::HResult &&
            (itf.oleautomation || method.kind != MemberKind::Method)) {
            fail(method.line, "method '" + method.name + "' must return HRESULT");
        }
        for (std::size_t p = 0; p < method.params.size(); ++p) {
            const Param& param = method.params[p];
            for (std::size_t q = 0; q < p; ++q) {
                if (method.params[q].name == param.name) {
                    fail(param.line, "parameter '" + param.name + "' given twice");
                }
            }
            if (param.out && param.type.pointers == 0) {
                fail(param.line, "[out] parameter '" + param.name + "' must be a pointer");
            }
            if (param.retval) {
                if (!param.out) {
                    fail(param.line, "[retval] parameter '" + param.name + "' must be [out]");
                }
                if (p + 1 != method.params.size()) {
                    fail(param.line, "[retval] parameter '" + param.name + "' must be last");
                }
                if (itf.dispinterface) {
                    fail(param.line, "[retval] in a dispinterface method");
                }
            }
            if (param.optional && param.out) {
                fail(param.line, "[optional] parameter '" + param.name + "' must be [in] only");
            }
            if (dispatch) {
                checkDispatchType(itf, method, param);
            }
        }
        // A getter's value must come back through a final [out, retval] parameter.
        if (method.kind == MemberKind::PropGet &&
            (method.params.empty() || !method.params.back().retval)) {
            fail(method.line, "property get '" + method.name + "' needs an [out, retval] value");
        }
        // A setter needs at least one parameter, and none of its parameters may be [out].
        if ((method.kind == MemberKind::PropPut || method.kind == MemberKind::PropPutRef) &&
            (method.params.empty() || std::any_of(method.params.begin(), method.params.end(),
                                                  [](const Param& p) { return p.out; }))) {
            fail(method.line,
                 "property put '" + method.name + "' needs an [in] value and no [out]");
        }
        if (dispatch) {
            // A member without an id gets 0x60020000 plus its index in the method list, so the
            // third method (m = 2) gets 0x60020002.
            if (!method.id) {
                method.id = nextId + static_cast<std::int32_t>(m);
            }
            // Only a get/put pair with the same name may share an id: propget Caption and propput
            // Caption both with id(5) pass, but a plain method that also has id(5) fails.
            // operator[] creates an empty list for a new id.
            for (const Method* other : ids[*method.id]) {
                bool pair = other->name == method.name && other->kind != method.kind &&
                            other->kind != MemberKind::Method && method.kind != MemberKind::Method;
                if (!pair) {
                    fail(method.line, "id(" + std::to_string(*method.id) + ") of '" + method.name +
                                          "' is already used by '" + other->name + "'");
                }
            }
            ids[*method.id].push_back(&method);
        }
        // A name may repeat only between different property kinds, such as one propget and one
        // propput.
        for (std::size_t o = 0; o < m; ++o) {
            const Method& other = itf.methods[o];
            if (other.name == method.name &&
                (other.kind == method.kind || other.kind == MemberKind::Method ||
                 method.kind == MemberKind::Method)) {
                fail(method.line, "member '" + method.name + "' declared twice");
            }
        }
    }
    // Property ids, which only dispinterfaces have, must differ from every method id and from
    // every earlier property id; nullptr entries mark properties.
    for (const auto& prop : itf.properties) {
        if (!ids[prop.id].empty()) {
            fail(prop.line,
                 "id(" + std::to_string(prop.id) + ") of '" + prop.name + "' is already used");
        }
        ids[prop.id].push_back(nullptr);
    }
}

// Rejects types that dispatch cannot carry: void, HRESULT, and named interfaces even when passed
// by pointer. Object types count one '*' as the value. [in] long and [in] long* pass, [out] long*
// passes, [out] long** fails, and [out] IDispatch** passes.
void Parser::checkDispatchType(const Interface& itf, const Method& method,
                               const Param& param) const {
    const TypeRef& type = param.type;
    bool object = isObjectBase(type.base);
    int valuePointers = object ? 1 : 0;
    bool ok = isAutomationBase(type.base) && type.base != BaseType::Interface;
    if (param.out) {
        ok = ok && type.pointers == valuePointers + 1;
    } else {
        // An [in] value may also come by pointer; dispatch passes the converted value's address.
        ok = ok && (type.pointers == valuePointers || type.pointers == valuePointers + 1);
    }
    if (!ok) {
        fail(param.line, "parameter '" + param.name + "' of '" + method.name +
                             "' has a type that dispatch cannot carry");
    }
    (void)itf;
}

} // namespace idlgen
