/*
 * Turns registry script text into a RegistrarScript tree of roots, keys and values, or into one
 * error message. A recursive-descent Parser pulls tokens from RegistrarTokenizer with peek and
 * next, going from parseRoot into parseBody, which hands each entry to parseKey or
 * parseNamedValue. Each name or data token has its %NAME% references expanded from the caller's
 * replacements, and value data is encoded into registry byte form. The first error, whether the
 * parser's or the tokenizer's, stops everything and parse returns nullopt. RegistrarScript::parse
 * strips a UTF-8 byte order mark before parsing.
 */
#include "platform/com/RegistrarScript.h"

#include "platform/com/RegistrarTokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace sarnet::com {

namespace {

using Token = RegistrarTokenizer::Token;

// The registry allows keys 512 levels deep; deeper scripts are malformed and would only
// exhaust the stack.
constexpr int kMaxDepth = 512;
// These limits are checked in parseName after %NAME% expansion, so a short token can still exceed
// them once its replacement text is counted.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// Short and long spellings of a root map to the same RootKey; parseRoot searches the table with
// sameName, so "hkey_local_machine" also matches.
struct RootName {
    std::string_view name;
    RegistrarScript::RootKey root;
};

constexpr std::array<RootName, 14> kRootNames{{
    {"HKCR", RegistrarScript::RootKey::ClassesRoot},
    {"HKEY_CLASSES_ROOT", RegistrarScript::RootKey::ClassesRoot},
    {"HKCU", RegistrarScript::RootKey::CurrentUser},
    {"HKEY_CURRENT_USER", RegistrarScript::RootKey::CurrentUser},
    {"HKLM", RegistrarScript::RootKey::LocalMachine},
    {"HKEY_LOCAL_MACHINE", RegistrarScript::RootKey::LocalMachine},
    {"HKU", RegistrarScript::RootKey::Users},
    {"HKEY_USERS", RegistrarScript::RootKey::Users},
    {"HKPD", RegistrarScript::RootKey::PerformanceData},
    {"HKEY_PERFORMANCE_DATA", RegistrarScript::RootKey::PerformanceData},
    {"HKCC", RegistrarScript::RootKey::CurrentConfig},
    {"HKEY_CURRENT_CONFIG", RegistrarScript::RootKey::CurrentConfig},
    {"HKDD", RegistrarScript::RootKey::DynData},
    {"HKEY_DYN_DATA", RegistrarScript::RootKey::DynData},
}};

// Token::is matches only unquoted tokens, so a quoted '{' is read as a plain name, not as
// punctuation.
bool isPunctuation(const Token& token) {
    return token.is("{") || token.is("}") || token.is("=");
}

// "val" counts as a flag, so it cannot be a key or value name unless it is quoted.
bool isFlag(const Token& token) {
    return token.is("ForceRemove") || token.is("NoRemove") || token.is("Delete") || token.is("val");
}

// The whole of `text` as an unsigned number in `base`; false for anything else (signs, spaces,
// other characters, too large).
bool parseNumber(std::string_view text, int base, std::uint32_t& number) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number, base);
    // The ptr == end test rejects trailing characters: "12z" yields 12 but leaves 'z' unread. A
    // number past 32 bits fails with result_out_of_range, and a sign fails because it is not a
    // digit.
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Recursive descent over the tokens; the first error stops it.
class Parser {
public:
    // The parser keeps only a reference to the replacements, so they must outlive it;
    // RegistrarScript::parse keeps them alive for the whole call.
    Parser(std::string_view text, const RegistrarScript::Replacements& replacements)
        : m_tokens(text), m_replacements(replacements) {}

    // Each pass of the loop consumes at least one token in parseRoot, so the loop moves forward
    // until the text ends or an error is set.
    std::optional<std::vector<RegistrarScript::Root>> parse(std::string& error) {
        std::vector<RegistrarScript::Root> roots;
        while (ok() && m_tokens.peek()) {
            RegistrarScript::Root root;
            if (parseRoot(root)) {
                roots.push_back(std::move(root));
            }
        }
        if (!ok()) {
            error = m_error.empty() ? m_tokens.error() : m_error;
            return std::nullopt;
        }
        return roots;
    }

private:
    // ok() checks both sources of error, because a tokenizer failure only shows up as an empty
    // peek or next.
    bool ok() const { return m_error.empty() && m_tokens.error().empty(); }

    // Only the first message is kept, so failures while the recursion unwinds cannot overwrite it.
    // It always returns false, so callers can write `return fail(...)`.
    bool fail(int line, const std::string& message) {
        if (m_error.empty()) {
            m_error = "line " + std::to_string(line) + ": " + message;
        }
        return false;
    }

    // Fails for the end of the text or a tokenizer error alike; the tokenizer's message wins.
    bool failMissing(const std::string& what) {
        // An empty token can come from a tokenizer error; its message is already set, so no
        // misleading "script ends" message is added.
        if (!m_tokens.error().empty()) {
            return false;
        }
        return fail(m_tokens.line(), "expected " + what + " but the script ends");
    }

    bool parseRoot(RegistrarScript::Root& root) {
        // Dereferencing is valid here because parse() calls parseRoot only after peek returned a
        // token.
        Token name = *m_tokens.next();
        if (isPunctuation(name) || isFlag(name)) {
            return fail(name.line, "expected a root key but found '" + name.text + "'");
        }
        const auto found = std::find_if(kRootNames.begin(), kRootNames.end(), [&](const auto& r) {
            return RegistrarScript::sameName(r.name, name.text);
        });
        if (found == kRootNames.end()) {
            return fail(name.line, "unknown root key '" + name.text + "'");
        }
        root.root = found->root;
        if (!expectOpenBrace("after the root key")) {
            return false;
        }
        // The root's body starts at depth 1, and a null owner makes a 'val' directly under a root
        // an error.
        return parseBody(root.subkeys, nullptr, 1);
    }

    bool expectOpenBrace(const std::string& where) {
        const auto token = m_tokens.next();
        if (!token) {
            return failMissing("'{' " + where);
        }
        if (!token->is("{")) {
            return fail(token->line, "expected '{' " + where + " but found '" + token->text + "'");
        }
        return true;
    }

    // Entries up to the closing brace. `owner` is the key whose body this is (null directly
    // under a root, where named values are not allowed).
    bool parseBody(std::vector<RegistrarScript::Key>& subkeys, RegistrarScript::Key* owner,
                   int depth) {
        // Depth is 1 for a root's body and grows by one for each nested key body, so bodies deeper
        // than 512 are refused before recursing further.
        if (depth > kMaxDepth) {
            return fail(m_tokens.line(), "keys nested too deeply");
        }
        for (;;) {
            const auto& peeked = m_tokens.peek();
            if (!peeked) {
                // An empty peek with ok() already false means the tokenizer failed and has
                // reported it itself.
                return ok() ? failMissing("'}'") : false;
            }
            if (peeked->is("}")) {
                m_tokens.next();
                return true;
            }
            // Named values are attached to `owner` rather than added to `subkeys`, so they can
            // appear in any order among the subkeys.
            if (peeked->is("val")) {
                if (!parseNamedValue(owner)) {
                    return false;
                }
                continue;
            }
            RegistrarScript::Key key;
            if (!parseKey(key, depth)) {
                return false;
            }
            subkeys.push_back(std::move(key));
        }
    }

    bool parseNamedValue(RegistrarScript::Key* owner) {
        const Token keyword = *m_tokens.next();
        if (owner == nullptr) {
            return fail(keyword.line, "a named value must be inside a key, not a root key");
        }
        RegistrarScript::NamedValue named;
        if (!parseName(named.name, "a value name", kMaxValueNameLength, true)) {
            return false;
        }
        const auto equals = m_tokens.next();
        if (!equals) {
            return failMissing("'=' after the value name");
        }
        if (!equals->is("=")) {
            return fail(equals->line, "expected '=' after value name '" + named.name +
                                          "' but found '" + equals->text + "'");
        }
        if (!parseValue(named.value)) {
            return false;
        }
        owner->values.push_back(std::move(named));
        return true;
    }

    bool parseKey(RegistrarScript::Key& key, int depth) {
        // The dereference is valid because parseBody reaches this only after peek returned a token
        // that is neither '}' nor 'val'. The flag token is consumed only when one of the three
        // flags matched.
        const Token& first = *m_tokens.peek();
        if (first.is("ForceRemove")) {
            key.flag = RegistrarScript::KeyFlag::ForceRemove;
        } else if (first.is("NoRemove")) {
            key.flag = RegistrarScript::KeyFlag::NoRemove;
        } else if (first.is("Delete")) {
            key.flag = RegistrarScript::KeyFlag::Delete;
        }
        if (key.flag != RegistrarScript::KeyFlag::None) {
            m_tokens.next();
        }
        if (!parseName(key.name, "a key name", kMaxKeyNameLength, false)) {
            return false;
        }
        // A Delete key ends after its name. A following '=' or '{' is rejected rather than read as
        // the start of the next entry.
        if (key.flag == RegistrarScript::KeyFlag::Delete) {
            // A deleted key has nothing of its own.
            const auto& after = m_tokens.peek();
            if (after && (after->is("=") || after->is("{"))) {
                return fail(after->line, "key '" + key.name + "' marked Delete cannot have " +
                                             (after->is("=") ? "a value" : "subkeys"));
            }
            return true;
        }
        // A key takes an optional '= value' first and then an optional '{ body }', as in
        // "InprocServer32 = s 'x' { ... }"; both, either or neither may appear.
        if (const auto& after = m_tokens.peek(); after && after->is("=")) {
            m_tokens.next();
            RegistrarScript::Value value;
            if (!parseValue(value)) {
                return false;
            }
            key.defaultValue = std::move(value);
        }
        if (const auto& after = m_tokens.peek(); after && after->is("{")) {
            m_tokens.next();
            return parseBody(key.subkeys, &key, depth + 1);
        }
        // The last peek may have run into a tokenizer error, so success depends on ok() rather
        // than on plain true.
        return ok();
    }

    bool parseName(std::string& name, const std::string& what, std::size_t maxLength,
                   bool emptyAllowed) {
        const auto token = m_tokens.next();
        if (!token) {
            return failMissing(what);
        }
        // Unquoted flag or punctuation words are not accepted as names, so a key called Delete
        // must be written 'Delete'.
        if (isPunctuation(*token) || isFlag(*token)) {
            return fail(token->line, "expected " + what + " but found '" + token->text + "'");
        }
        if (!expand(*token, name)) {
            return false;
        }
        // `emptyAllowed` is true only for value names, so this message is reached only for keys.
        if (name.empty() && !emptyAllowed) {
            return fail(token->line, "empty key name");
        }
        // The name is cut to 40 characters in the message, so a name of thousands of characters
        // does not flood lastError.
        if (name.size() > maxLength) {
            return fail(token->line, "name longer than " + std::to_string(maxLength) +
                                         " characters: '" + name.substr(0, 40) + "...'");
        }
        // The backslash check also applies only when `emptyAllowed` is false, that is, only to key
        // names.
        if (!emptyAllowed && name.find('\\') != std::string::npos) {
            // Each key is its own entry, so that unregistering can walk the same tree.
            return fail(token->line, "key name '" + name + "' contains a backslash");
        }
        return true;
    }

    // A type letter and the data after '='.
    bool parseValue(RegistrarScript::Value& value) {
        // The type letter is matched without regard to case and only unquoted, so "S" works but a
        // quoted 's' does not.
        const auto type = m_tokens.next();
        if (!type) {
            return failMissing("a value type");
        }
        if (type->is("s")) {
            value.type = RegistrarScript::ValueType::String;
        } else if (type->is("d")) {
            value.type = RegistrarScript::ValueType::Dword;
        } else if (type->is("b")) {
            value.type = RegistrarScript::ValueType::Binary;
        } else {
            return fail(type->line, "unknown value type '" + type->text + "' (expected s, d or b)");
        }
        const auto data = m_tokens.next();
        if (!data) {
            return failMissing("the value's data");
        }
        // Only punctuation is refused as data, so an unquoted flag word such as Delete can still
        // serve as string data.
        if (isPunctuation(*data)) {
            return fail(data->line, "expected the value's data but found '" + data->text + "'");
        }
        std::string text;
        if (!expand(*data, text)) {
            return false;
        }
        switch (value.type) {
        case RegistrarScript::ValueType::String:
            // Characters are stored byte for byte with a NUL appended: 'ab' becomes 61 62 00.
            value.data.assign(text.begin(), text.end());
            value.data.push_back(0);
            return true;
        case RegistrarScript::ValueType::Dword:
            return parseDword(text, data->line, value.data);
        case RegistrarScript::ValueType::Binary:
            return parseBinary(text, data->line, value.data);
        }
        // This line is reached only for a ValueType outside the three cases above; it gives every
        // path a return value.
        return false;
    }

    bool parseDword(const std::string& text, int line, std::vector<BYTE>& data) {
        // The hex form needs at least one character after the prefix. "0x" alone is parsed as
        // decimal and reported as "is not a number".
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::string_view digits = hex ? std::string_view(text).substr(2) : text;
        std::uint32_t number = 0;
        if (!parseNumber(digits, hex ? 16 : 10, number)) {
            // If every character is a valid digit and parsing still failed, the cause must be
            // overflow: "4294967296" reports "does not fit in 32 bits", while "12a" reports "is
            // not a number".
            const bool tooLarge =
                !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
                    return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                               : std::isdigit(static_cast<unsigned char>(c)) != 0;
                });
            return fail(line, "DWORD value '" + text + "' " +
                                  (tooLarge ? "does not fit in 32 bits" : "is not a number"));
        }
        // The number is written in little-endian order: 0x12345678 becomes 78 56 34 12.
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<BYTE>(number >> (8 * i)));
        }
        return true;
    }

    bool parseBinary(const std::string& text, int line, std::vector<BYTE>& data) {
        // Odd-length text such as "0a1" is refused before any byte is read. Empty text yields zero
        // bytes and succeeds.
        if (text.size() % 2 != 0) {
            return fail(line, "binary value '" + text + "' has an odd number of hex digits");
        }
        for (std::size_t i = 0; i < text.size(); i += 2) {
            std::uint32_t byte = 0;
            // The text is read in two-character windows: "0aFF" becomes 0x0A 0xFF. A window such
            // as "+1" fails because parseNumber accepts digits only.
            if (!parseNumber(std::string_view(text).substr(i, 2), 16, byte)) {
                return fail(line, "binary value '" + text + "' holds a character that is not " +
                                      "a hex digit");
            }
            data.push_back(static_cast<BYTE>(byte));
        }
        return true;
    }

    // Makes the %NAME% replacements of one token.
    bool expand(const Token& token, std::string& out) {
        const std::string& in = token.text;
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] != '%') {
                out += in[i];
                continue;
            }
            // A '%' opens a reference that the next '%' closes. "%%" gives an empty name and
            // becomes a literal '%', so "a%%b" gives "a%b".
            const std::size_t end = in.find('%', i + 1);
            if (end == std::string::npos) {
                return fail(token.line, "'%' without a closing '%' in '" + in + "'");
            }
            const std::string_view name = std::string_view(in).substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += '%';
            } else {
                const auto found = std::find_if(
                    m_replacements.begin(), m_replacements.end(),
                    [&](const auto& pair) { return RegistrarScript::sameName(pair.first, name); });
                // An unknown name is an error rather than being copied through, so a misspelled
                // reference cannot reach the registry.
                if (found == m_replacements.end()) {
                    return fail(token.line, "unknown replacement '%" + std::string(name) + "%'");
                }
                out += found->second;
            }
            // After this assignment the loop's ++i steps past the closing '%'. Replacement text is
            // appended but never scanned again, so a '%' inside a replacement value stays literal.
            i = end;
        }
        return true;
    }

    RegistrarTokenizer m_tokens;
    const RegistrarScript::Replacements& m_replacements;
    // This holds the parser's first error, prefixed with its line. The tokenizer's own error is
    // kept separately in m_tokens.
    std::string m_error;
};

} // namespace

std::optional<RegistrarScript> RegistrarScript::parse(std::string_view text,
                                                      const Replacements& replacements,
                                                      std::string& error) {
    // `error` is cleared first, so it is empty after a successful parse.
    error.clear();
    // Only one leading byte order mark is removed. It contains no newline, so line numbers are
    // unaffected.
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    if (text.substr(0, utf8Mark.size()) == utf8Mark) {
        text.remove_prefix(utf8Mark.size());
    }
    Parser parser(text, replacements);
    auto roots = parser.parse(error);
    if (!roots) {
        return std::nullopt;
    }
    RegistrarScript script;
    script.m_roots = std::move(*roots);
    return script;
}

// The lengths must match first; then the names are compared byte by byte through std::tolower.
bool RegistrarScript::sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace sarnet::com
