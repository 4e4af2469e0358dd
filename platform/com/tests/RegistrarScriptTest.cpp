/*
 * Tests RegistrarScript::parse, which turns registrar script text into a tree of roots, keys,
 * values and flags and substitutes %name% replacements, or else fails with a message naming the
 * line and the fault. dump flattens a parsed tree into one text line per key and per named value,
 * so each case compares a single string. Valid cases also check that error stays empty. Malformed
 * cases check that no tree comes back and that the message contains a given fragment. Both tables
 * run as parameterised suites named after their cases, and every table case parses with the same
 * kReplacements.
 */
#include "platform/com/RegistrarScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

using sarnet::com::RegistrarScript;

namespace {

// Short names for the root enum keep dump output compact; "?" appears only for a value outside the
// listed enumerators.
std::string rootName(RegistrarScript::RootKey root) {
    switch (root) {
    case RegistrarScript::RootKey::ClassesRoot:
        return "HKCR";
    case RegistrarScript::RootKey::CurrentUser:
        return "HKCU";
    case RegistrarScript::RootKey::LocalMachine:
        return "HKLM";
    case RegistrarScript::RootKey::Users:
        return "HKU";
    case RegistrarScript::RootKey::PerformanceData:
        return "HKPD";
    case RegistrarScript::RootKey::CurrentConfig:
        return "HKCC";
    case RegistrarScript::RootKey::DynData:
        return "HKDD";
    }
    return "?";
}

// Renders a value as its type letter followed by its data: strings as their raw bytes between
// quotes, DWORDs and binaries as two hex digits per stored byte, in stored order.
std::string valueText(const RegistrarScript::Value& value) {
    std::string text;
    // Room for two hex digits plus the NUL that snprintf writes.
    char hex[3];
    switch (value.type) {
    case RegistrarScript::ValueType::String:
        // Shows the stored bytes, so that a missing terminating NUL shows too.
        text = "s '";
        for (BYTE b : value.data) {
            text += b == 0 ? std::string("\\0") : std::string(1, static_cast<char>(b));
        }
        return text + "'";
    case RegistrarScript::ValueType::Dword:
        text = "d";
        break;
    case RegistrarScript::ValueType::Binary:
        text = "b";
        break;
    }
    text += " ";
    // DWORD bytes print in stored order, so the little-endian 0x1A2b prints as 2b1a0000 and
    // 4294967295 as ffffffff.
    for (BYTE b : value.data) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    return text;
}

// Each flag prints with a leading space, so a key without a flag prints its path alone.
std::string flagText(RegistrarScript::KeyFlag flag) {
    switch (flag) {
    case RegistrarScript::KeyFlag::None:
        return "";
    case RegistrarScript::KeyFlag::ForceRemove:
        return " [ForceRemove]";
    case RegistrarScript::KeyFlag::NoRemove:
        return " [NoRemove]";
    case RegistrarScript::KeyFlag::Delete:
        return " [Delete]";
    }
    return " [?]";
}

// Writes the key's full path, built by appending its name to the parent's path, together with its
// flag and default value, then one "@name" line per named value, then recurses into the subkeys
// depth first.
void dumpKey(const RegistrarScript::Key& key, const std::string& parent, std::string& out) {
    const std::string path = parent + "\\" + key.name;
    out += path + flagText(key.flag);
    if (key.defaultValue) {
        out += " = " + valueText(*key.defaultValue);
    }
    out += "\n";
    for (const auto& value : key.values) {
        out += path + " @" + value.name + " = " + valueText(value.value) + "\n";
    }
    for (const auto& subkey : key.subkeys) {
        dumpKey(subkey, path, out);
    }
}

// One line per key and named value, in script order.
std::string dump(const RegistrarScript& script) {
    std::string out;
    // Each root line is followed by that root's keys, whose paths begin with the short root name,
    // as in HKCR\A.
    for (const auto& root : script.roots()) {
        out += rootName(root.root) + "\n";
        for (const auto& key : root.subkeys) {
            dumpKey(key, rootName(root.root), out);
        }
    }
    return out;
}

// Replacement table shared by every table case; scripts refer to the names in other letter cases,
// such as %olemisc% and %QUOTE%, and still match.
const RegistrarScript::Replacements kReplacements{
    {"MODULE", "C:\\Program Files\\Sarnet\\Sample.dll"},
    {"OLEMISC", "132497"},
    {"Quote", "it's 100%"},
};

struct ValidCase {
    const char* name;
    const char* script;
    const char* expected;
};

// Lets gtest print a case by its name instead of as a byte dump of the struct.
void PrintTo(const ValidCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrarScriptValid : public testing::TestWithParam<ValidCase> {};

TEST_P(RegistrarScriptValid, ParsesIntoTree) {
    std::string error;
    const auto script = RegistrarScript::parse(GetParam().script, kReplacements, error);
    // On failure, the streamed error text shows why the parse was rejected.
    ASSERT_TRUE(script.has_value()) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(dump(*script), GetParam().expected);
}

// Each expected string is dump output: string values end in \0, which shows that parse stores the
// terminating NUL. In ReplacementInDword, 132497 = 0x00020591 prints as its stored bytes 91050200.
const ValidCase kValidCases[] = {
    {"Empty", "", ""},
    {"OnlyWhiteSpace", " \r\n\t\n", ""},
    {"Utf8MarkSkipped", "\xEF\xBB\xBFHKCR { A }", "HKCR\nHKCR\\A\n"},
    {"NestedKeysAndDefaults",
     "HKCR\n{\n  Sample.Thing.1 = s 'Thing Class'\n  {\n    CLSID = s '{1-2}'\n  }\n"
     "  Sample.Thing = s 'Thing Class'\n  {\n    CurVer = s 'Sample.Thing.1'\n  }\n}\n",
     "HKCR\nHKCR\\Sample.Thing.1 = s 'Thing Class\\0'\nHKCR\\Sample.Thing.1\\CLSID = s "
     "'{1-2}\\0'\nHKCR\\Sample.Thing = s 'Thing Class\\0'\nHKCR\\Sample.Thing\\CurVer = s "
     "'Sample.Thing.1\\0'\n"},
    {"KeyWithoutValueOrBody", "HKCR { A B { C } D }",
     "HKCR\nHKCR\\A\nHKCR\\B\nHKCR\\B\\C\nHKCR\\D\n"},
    {"ValuesOfEachType",
     "HKCU { K { val Str = s 'text' val Dec = d '4294967295' val Hex = d '0x1A2b' "
     "val Zero = d 0 val Bin = b '00ff10' val NoBytes = b '' val Empty = s '' } }",
     "HKCU\nHKCU\\K\nHKCU\\K @Str = s 'text\\0'\nHKCU\\K @Dec = d ffffffff\n"
     "HKCU\\K @Hex = d 2b1a0000\nHKCU\\K @Zero = d 00000000\nHKCU\\K @Bin = b 00ff10\n"
     "HKCU\\K @NoBytes = b \nHKCU\\K @Empty = s '\\0'\n"},
    {"DefaultValueOfEachType", "HKLM { A = d '7' B = b 'AbCd' }",
     "HKLM\nHKLM\\A = d 07000000\nHKLM\\B = b abcd\n"},
    {"Flags",
     "HKCR { NoRemove CLSID { ForceRemove {5D5F097C-295C-4065-9F6E-C9B96A018310} = s 'X' "
     "{ ForceRemove 'Programmable' } Delete Old } }",
     "HKCR\nHKCR\\CLSID [NoRemove]\nHKCR\\CLSID\\{5D5F097C-295C-4065-9F6E-C9B96A018310} "
     "[ForceRemove] = s 'X\\0'\nHKCR\\CLSID\\{5D5F097C-295C-4065-9F6E-C9B96A018310}\\"
     "Programmable [ForceRemove]\nHKCR\\CLSID\\Old [Delete]\n"},
    {"FlagsIgnoreCase", "HKCR { noremove A { FORCEREMOVE B delete C } VAL_ }",
     "HKCR\nHKCR\\A [NoRemove]\nHKCR\\A\\B [ForceRemove]\nHKCR\\A\\C [Delete]\nHKCR\\VAL_\n"},
    {"ValKeywordIgnoresCase", "HKCR { A { VAL x = s 'y' } }",
     "HKCR\nHKCR\\A\nHKCR\\A @x = s 'y\\0'\n"},
    {"QuotedNames", "HKCR { 'Two words' = s 'it''s' { 'NoRemove' 'val' = s '' '{' '=' } '''' }",
     "HKCR\nHKCR\\Two words = s 'it's\\0'\nHKCR\\Two words\\NoRemove\nHKCR\\Two words\\val = "
     "s '\\0'\nHKCR\\Two words\\{\nHKCR\\Two words\\=\nHKCR\\'\n"},
    {"QuotedTextSpansLines", "HKCR { A = s 'one\ntwo' }", "HKCR\nHKCR\\A = s 'one\ntwo\\0'\n"},
    {"NamedDefaultValue", "HKCR { A { val '' = s 'x' } }", "HKCR\nHKCR\\A\nHKCR\\A @ = s 'x\\0'\n"},
    {"Replacements",
     "HKCR { A = s '%MODULE%' { val ToolboxBitmap32 = s '%MODULE%, 103' "
     "val Misc = s %olemisc% val Lit = s '100%%' val Q = s '%QUOTE%' } '%Quote%' }",
     "HKCR\nHKCR\\A = s 'C:\\Program Files\\Sarnet\\Sample.dll\\0'\nHKCR\\A @ToolboxBitmap32 = "
     "s 'C:\\Program Files\\Sarnet\\Sample.dll, 103\\0'\nHKCR\\A @Misc = s '132497\\0'\n"
     "HKCR\\A @Lit = s '100%\\0'\nHKCR\\A @Q = s 'it's 100%\\0'\nHKCR\\it's 100%\n"},
    {"ReplacementInDword", "HKCR { A = d '%OLEMISC%' }", "HKCR\nHKCR\\A = d 91050200\n"},
    {"RootNames",
     "HKEY_CLASSES_ROOT { A } hkey_current_user { B } HKEY_LOCAL_MACHINE { C } HKEY_USERS { D } "
     "hkcu { E } HKU { F } 'HKLM' { G }",
     "HKCR\nHKCR\\A\nHKCU\nHKCU\\B\nHKLM\nHKLM\\C\nHKU\nHKU\\D\nHKCU\nHKCU\\E\nHKU\nHKU\\F\n"
     "HKLM\nHKLM\\G\n"},
    {"EmptyRoot", "HKCR { }", "HKCR\n"},
};

// The name generator uses each case name as the test name, so names must stay unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegistrarScriptValid, testing::ValuesIn(kValidCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
    const char* name;
    // A std::string rather than a const char*, so that scripts with an embedded NUL, or scripts
    // built by deeplyNested, can be stored.
    std::string script;
    const char* error; // the message holds this text
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrarScriptMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(RegistrarScriptMalformed, FailsWithMessage) {
    std::string error;
    const auto script = RegistrarScript::parse(GetParam().script, kReplacements, error);
    EXPECT_FALSE(script.has_value());
    // Matching a fragment keeps the cases independent of the full wording of the message.
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Builds a root that holds depth keys, each named K and each nested inside the one before, then
// closes them all.
std::string deeplyNested(int depth) {
    std::string text = "HKCR {";
    for (int i = 0; i < depth; ++i) {
        text += " K {";
    }
    for (int i = 0; i < depth; ++i) {
        text += " }";
    }
    return text + " }";
}

const MalformedCase kMalformedCases[] = {
    {"MissingClosingBrace", "HKCR\n{\n  A\n  {\n  }\n", "line 6: expected '}'"},
    {"ExtraClosingBrace", "HKCR { A } }", "line 1: expected a root key but found '}'"},
    {"RootWithoutBody", "HKCR", "expected '{' after the root key"},
    {"RootFollowedByName", "HKCR A", "expected '{' after the root key but found 'A'"},
    {"UnknownRoot", "HKEY_NOWHERE { A }", "line 1: unknown root key 'HKEY_NOWHERE'"},
    {"UnknownType", "HKCR\n{\n  A = x 'a'\n}", "line 3: unknown value type 'x'"},
    {"MultiStringNotOffered", "HKCR { A = m 'a' }", "unknown value type 'm'"},
    {"UnterminatedString", "HKCR\n{\n  A = s 'abc\n}\n", "line 3: unterminated quoted text"},
    {"UnterminatedStringInName", "HKCR { 'A }", "unterminated quoted text"},
    {"UnknownReplacement", "HKCR { A = s '%NOPE%' }", "unknown replacement '%NOPE%'"},
    {"UnknownReplacementInName", "HKCR { %NOPE% }", "unknown replacement '%NOPE%'"},
    {"UnclosedPercent", "HKCR { A = s '50%' }", "'%' without a closing '%'"},
    {"ValUnderRoot", "HKCR { val X = s 'a' }", "named value must be inside a key"},
    {"ValWithoutEquals", "HKCR { A { val X s 'a' } }", "expected '=' after value name 'X'"},
    {"ValWithoutValue", "HKCR { A { val X } }", "expected '=' after value name 'X'"},
    {"ValWithoutData", "HKCR { A { val X = s } }", "expected the value's data but found '}'"},
    {"EqualsAtEnd", "HKCR { A =", "expected a value type but the script ends"},
    {"DeleteWithValue", "HKCR { Delete A = s 'x' }", "marked Delete cannot have a value"},
    {"DeleteWithBody", "HKCR { Delete A { B } }", "marked Delete cannot have subkeys"},
    {"DoubleFlag", "HKCR { ForceRemove NoRemove A }", "expected a key name but found 'NoRemove'"},
    {"FlagWithoutName", "HKCR { NoRemove }", "expected a key name but found '}'"},
    {"BraceWithoutName", "HKCR { { } }", "expected a key name but found '{'"},
    {"DwordNotNumber", "HKCR { A = d 'ten' }", "DWORD value 'ten' is not a number"},
    {"DwordHexWithoutDigits", "HKCR { A = d '0x' }", "is not a number"},
    {"DwordNegative", "HKCR { A = d '-1' }", "is not a number"},
    {"DwordTooLarge", "HKCR { A = d '4294967296' }", "does not fit in 32 bits"},
    {"DwordHexTooLarge", "HKCR { A = d '0x100000000' }", "does not fit in 32 bits"},
    {"BinaryOddDigits", "HKCR { A = b 'abc' }", "odd number of hex digits"},
    {"BinaryNotHex", "HKCR { A = b 'zz' }", "not a hex digit"},
    {"BinarySign", "HKCR { A = b '+f-1' }", "not a hex digit"},
    {"DwordWithSpace", "HKCR { A = d ' 1' }", "is not a number"},
    {"EmptyKeyName", "HKCR { '' }", "empty key name"},
    {"BackslashInKeyName", "HKCR { 'A\\B' }", "contains a backslash"},
    {"KeyNameTooLong", "HKCR { " + std::string(256, 'k') + " }", "longer than 255"},
    {"NulCharacter", std::string("HKCR { A\0B }", 12), "NUL character"},
    {"NulInQuotedText", std::string("HKCR { 'A\0B' }", 14), "NUL character"},
    {"NestedTooDeeply", deeplyNested(600), "nested too deeply"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegistrarScriptMalformed, testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistrarScript, NestingUpToTheRegistryLimitIsAccepted) {
    std::string error;
    // 500 nested keys parse while 600 fail, so the depth limit lies between the two; an empty
    // replacement table is enough because the text has no '%'.
    const auto script = RegistrarScript::parse(deeplyNested(500), {}, error);
    EXPECT_TRUE(script.has_value()) << error;
}

TEST(RegistrarScript, ReplacementValuesAreNotScannedAgain) {
    // A value holding %...% or quotes stays as it is, whatever the script around it.
    std::string error;
    // %P% stands unquoted, yet its whole value, spaces and braces included, becomes a single
    // string value.
    const auto script =
        RegistrarScript::parse("HKCR { A = s %P% }", {{"P", "%MODULE% 'x' { }"}}, error);
    ASSERT_TRUE(script.has_value()) << error;
    EXPECT_EQ(dump(*script), "HKCR\nHKCR\\A = s '%MODULE% 'x' { }\\0'\n");
}

} // namespace
