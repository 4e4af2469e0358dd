/*
 * Tests Registrar, which applies a parsed registrar script to the registry when registering and
 * undoes it when unregistering, using replacements the caller adds and reporting failures through
 * an HRESULT and lastError. Most tests capture RegistryDump text before and after a call and
 * compare the two, either for the test keys under T or for the whole registry. The effect cases
 * show that ForceRemove replaces a subtree, that Delete removes one, that NoRemove keeps shared
 * parents, and that unregistering leaves alone keys and values the script did not write. A
 * malformed script, a registry failure or an absent resource leaves the registry unchanged, and
 * scripts can also be loaded from the running program's REGISTRY resources.
 */
#include "platform/com/Registrar.h"

#include "platform/com/ComErrors.h"
#include "platform/com/tests/RegistryDump.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using sarnet::com::Registrar;
using sarnet::test::RegistryDump;

namespace {

// Dumps only the T subtrees under HKCR and HKCU, which is where every effect case writes.
std::string dumpTestKeys() {
    return RegistryDump::of(HKEY_CLASSES_ROOT, "HKCR", "T") +
           RegistryDump::of(HKEY_CURRENT_USER, "HKCU", "T");
}

struct EffectCase {
    const char* name;
    const char* before; // registered first (empty for none)
    const char* script;
    // True runs registerScript, false runs unregisterScript.
    bool registering;
    const char* expected; // dumpTestKeys() afterwards
};

void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrarEffects : public testing::TestWithParam<EffectCase> {
protected:
    // The fixture holds a TempPrefix for the life of each test.
    sarnet::test::TempPrefix m_prefix;
};

TEST_P(RegistrarEffects, ChangeTheRegistry) {
    const EffectCase& c = GetParam();
    Registrar registrar;
    ASSERT_EQ(registrar.addReplacement("MODULE", "C:\\Sarnet\\It's.dll"), S_OK);
    // An empty before script means the case starts with no earlier registration.
    if (*c.before != '\0') {
        ASSERT_EQ(registrar.registerScript(c.before), S_OK) << registrar.lastError();
    }
    const HRESULT hr =
        c.registering ? registrar.registerScript(c.script) : registrar.unregisterScript(c.script);
    EXPECT_EQ(hr, S_OK) << registrar.lastError();
    EXPECT_EQ(registrar.lastError(), "");
    // Sorting both sides compares the sets of lines, so the order in which RegistryDump lists keys
    // does not matter; unlike the parser's dump, this format shows strings without their \0.
    EXPECT_EQ(RegistryDump::sortedLines(dumpTestKeys()), RegistryDump::sortedLines(c.expected));
}

// A class registration of the usual shape: NoRemove on T and on CLSID keeps those shared parents
// when unregistering, and ForceRemove on the class key clears any old subtree before writing the
// new one.
constexpr const char* kClassScript = R"(
HKCR
{
    NoRemove T
    {
        Sample.Thing.1 = s 'Thing Class'
        {
            CLSID = s '{11111111-2222-3333-4444-555555555555}'
        }
        NoRemove CLSID
        {
            ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing Class'
            {
                ProgID = s 'Sample.Thing.1'
                InprocServer32 = s '%MODULE%'
                {
                    val ThreadingModel = s 'Apartment'
                }
                ForceRemove 'Programmable'
                'MiscStatus' = s '0'
                {
                    '1' = s '131473'
                }
            }
        }
    }
}
)";

// Numbers show their stored bytes, so 0x01020304 becomes 04030201 and 17 = 0x11 becomes 11000000.
// The MODULE value contains a quote, and it still arrives intact in the string values.
const EffectCase kEffectCases[] = {
    {"RegisterNestedKeysAndValues", "",
     "HKCR { T = s 'top' { A { val Str = s 'x' val Num = d '0x01020304' val Bin = b 'beef' "
     "B = d 17 } } }",
     true,
     "HKCR\\T\nHKCR\\T @ = s 'top'\nHKCR\\T\\A\nHKCR\\T\\A @Str = s 'x'\nHKCR\\T\\A @Num = d "
     "04030201\nHKCR\\T\\A @Bin = b beef\nHKCR\\T\\A\\B\nHKCR\\T\\A\\B @ = d 11000000\n"},
    {"RegisterWithReplacementAndQuotedNames", "",
     "HKCU { T { 'Two words' = s '%MODULE%' { val 'it''s' = s '100%%' } } }", true,
     "HKCU\\T\nHKCU\\T\\Two words\nHKCU\\T\\Two words @ = s 'C:\\Sarnet\\It's.dll'\n"
     "HKCU\\T\\Two words @it's = s '100%'\n"},
    {"RegisterOverwritesValuesAndKeepsOthers", "HKCR { T = s 'old' { A { val V = d 1 } B } }",
     "HKCR { T = s 'new' { A { val V = s 'text' } C } }", true,
     "HKCR\\T\nHKCR\\T @ = s 'new'\nHKCR\\T\\A\nHKCR\\T\\A @V = s 'text'\nHKCR\\T\\B\n"
     "HKCR\\T\\C\n"},
    {"ForceRemoveReplacesSubtree", "HKCR { T { F = s 'old' { Deep { Deeper } val X = d 1 } } }",
     "HKCR { T { ForceRemove F { New } } }", true, "HKCR\\T\nHKCR\\T\\F\nHKCR\\T\\F\\New\n"},
    {"DeleteRemovesSubtreeWhenRegistering", "HKCR { T { D { Deep } Keep } }",
     "HKCR { T { Delete D Delete Missing } }", true, "HKCR\\T\nHKCR\\T\\Keep\n"},
    {"UnregisterRemovesWhatRegisterAdded", "HKCR { T { A = s 'a' { val V = s 'v' B { C } } } }",
     "HKCR { T { A = s 'a' { val V = s 'v' B { C } } } }", false, ""},
    {"UnregisterKeepsNoRemoveKeys", "HKCR { T { N { A } } }",
     "HKCR { NoRemove T { NoRemove N { A } } }", false, "HKCR\\T\nHKCR\\T\\N\n"},
    {"UnregisterKeepsKeyWithOtherSubkeys", "HKCR { T { Shared { Mine Other } } }",
     "HKCR { T { Shared { Mine } } }", false, "HKCR\\T\nHKCR\\T\\Shared\nHKCR\\T\\Shared\\Other\n"},
    {"UnregisterKeepsKeyWithOtherValues",
     "HKCR { T { K = s 'x' { val Mine = s 'm' val Theirs = s 't' } } }",
     "HKCR { T { K = s 'x' { val Mine = s 'm' } } }", false,
     "HKCR\\T\nHKCR\\T\\K\nHKCR\\T\\K @ = s 'x'\nHKCR\\T\\K @Theirs = s 't'\n"},
    {"UnregisterKeepsDefaultValueTheScriptDidNotSet", "HKCR { T { K = s 'theirs' } }",
     "HKCR { T { K } }", false, "HKCR\\T\nHKCR\\T\\K\nHKCR\\T\\K @ = s 'theirs'\n"},
    {"UnregisterRemovesForceRemoveKeyWhole", "HKCR { T { F { Mine Theirs { Deep } } } }",
     "HKCR { NoRemove T { ForceRemove F { Mine } } }", false, "HKCR\\T\n"},
    {"UnregisterLeavesDeleteKeys", "HKCR { T { D } }", "HKCR { NoRemove T { Delete D } }", false,
     "HKCR\\T\nHKCR\\T\\D\n"},
    {"UnregisterOfMissingKeysSucceeds", "HKCR { T { Other } }",
     "HKCR { T { Missing { Deeper } ForceRemove Gone NoRemove Absent { X } } }", false,
     "HKCR\\T\nHKCR\\T\\Other\n"},
    {"RegisterSeveralRoots", "", "HKCR { T { A } } HKEY_CURRENT_USER { T { B } }", true,
     "HKCR\\T\nHKCR\\T\\A\nHKCU\\T\nHKCU\\T\\B\n"},
    {"ClassScriptRegisters", "", kClassScript, true,
     "HKCR\\T\nHKCR\\T\\Sample.Thing.1\nHKCR\\T\\Sample.Thing.1 @ = s 'Thing Class'\n"
     "HKCR\\T\\Sample.Thing.1\\CLSID\nHKCR\\T\\Sample.Thing.1\\CLSID @ = s "
     "'{11111111-2222-3333-4444-555555555555}'\nHKCR\\T\\CLSID\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555} @ = s 'Thing Class'\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\ProgID\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\ProgID @ = s 'Sample.Thing.1'\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32 @ = s "
     "'C:\\Sarnet\\It's.dll'\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32 @ThreadingModel = "
     "s 'Apartment'\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Programmable\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\MiscStatus\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\MiscStatus @ = s '0'\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\MiscStatus\\1\n"
     "HKCR\\T\\CLSID\\{11111111-2222-3333-4444-555555555555}\\MiscStatus\\1 @ = s '131473'\n"},
    {"ClassScriptUnregistersLeavingSharedParents", kClassScript, kClassScript, false,
     "HKCR\\T\nHKCR\\T\\CLSID\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegistrarEffects, testing::ValuesIn(kEffectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Registrar, UnregisterRestoresTheRegistryExactly) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    // The lower-case "module" still fills %MODULE% in kClassScript, because replacement names
    // match regardless of case.
    ASSERT_EQ(registrar.addReplacement("module", "C:\\x.dll"), S_OK);
    // Another class and a value of someone else's under the shared parents.
    ASSERT_EQ(registrar.registerScript("HKCR { T { CLSID { {OTHER} = s 'Other Class' } } } "
                                       "HKCU { T { val Theirs = d 5 } }"),
              S_OK);
    // The snapshot already holds the other class and the HKCU value, so the comparison after
    // unregistering shows they survive untouched.
    const std::string before = RegistryDump::all();
    ASSERT_EQ(registrar.registerScript(kClassScript), S_OK) << registrar.lastError();
    ASSERT_NE(RegistryDump::all(), before);
    ASSERT_EQ(registrar.unregisterScript(kClassScript), S_OK) << registrar.lastError();
    EXPECT_EQ(RegistryDump::all(), before);
}

TEST(Registrar, RegisteringTwiceGivesTheSameRegistry) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    ASSERT_EQ(registrar.addReplacement("MODULE", "C:\\x.dll"), S_OK);
    ASSERT_EQ(registrar.registerScript(kClassScript), S_OK) << registrar.lastError();
    const std::string once = RegistryDump::all();
    // A second registration overwrites the same values, and ForceRemove rebuilds the same subtree,
    // so the dump must not change.
    ASSERT_EQ(registrar.registerScript(kClassScript), S_OK) << registrar.lastError();
    EXPECT_EQ(RegistryDump::all(), once);
}

TEST(Registrar, ReplacementsAreReplacedAndCleared) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    // Names must be non-empty and free of '%', the script's delimiter; each bad name fails with
    // E_INVALIDARG.
    EXPECT_EQ(registrar.addReplacement("", "x"), E_INVALIDARG);
    EXPECT_EQ(registrar.addReplacement("A%B", "x"), E_INVALIDARG);
    ASSERT_EQ(registrar.addReplacement("Name", "first"), S_OK);
    // Names compare without regard to case, so NAME replaces the value added as Name, and %name%
    // yields "second".
    ASSERT_EQ(registrar.addReplacement("NAME", "second"), S_OK);
    ASSERT_EQ(registrar.registerScript("HKCU { T = s '%name%' }"), S_OK);
    EXPECT_EQ(dumpTestKeys(), "HKCU\\T\nHKCU\\T @ = s 'second'\n");
    registrar.clearReplacements();
    // After clearReplacements the name is unknown; the parse failure comes back as
    // DISP_E_EXCEPTION, with the message in lastError.
    EXPECT_EQ(registrar.registerScript("HKCU { T = s '%name%' }"), DISP_E_EXCEPTION);
    EXPECT_NE(registrar.lastError().find("unknown replacement '%name%'"), std::string::npos)
        << registrar.lastError();
}

struct MalformedCase {
    const char* name;
    const char* script;
    const char* error; // lastError() holds this text
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrarMalformed : public testing::TestWithParam<MalformedCase> {
protected:
    sarnet::test::TempPrefix m_prefix;
};

// Each script starts with changes that a registrar applying as it reads would already have
// made before reaching the fault.
TEST_P(RegistrarMalformed, ChangesNothing) {
    Registrar registrar;
    // These keys give ForceRemove T something to destroy, so any partly applied script would show
    // up in the dump.
    ASSERT_EQ(registrar.registerScript("HKCR { T { Existing = s 'e' { val V = d 1 } } } "
                                       "HKCU { T { Kept } }"),
              S_OK);
    const std::string before = RegistryDump::all();
    // Both directions run on the same registrar; each must fail the same way and leave the
    // registry as it was.
    for (const bool registering : {true, false}) {
        const HRESULT hr = registering ? registrar.registerScript(GetParam().script)
                                       : registrar.unregisterScript(GetParam().script);
        EXPECT_EQ(hr, DISP_E_EXCEPTION) << (registering ? "register" : "unregister");
        EXPECT_NE(registrar.lastError().find(GetParam().error), std::string::npos)
            << registrar.lastError();
        EXPECT_EQ(RegistryDump::all(), before) << (registering ? "register" : "unregister");
    }
}

// Each script opens with ForceRemove T, which would remove T\Existing, and only then reaches its
// fault; the last case parses but names a root that cannot be opened.
const MalformedCase kMalformedCases[] = {
    {"UnbalancedBraces", "HKCR { ForceRemove T { New } Delete T2 HKCU { T", "expected '}'"},
    {"ExtraBrace", "HKCR { ForceRemove T { New } } }", "expected a root key but found '}'"},
    {"UnknownType", "HKCR { ForceRemove T { New } } HKCU { T = z 'x' }", "unknown value type 'z'"},
    {"UnterminatedString", "HKCR { ForceRemove T { New } } HKCU { T = s 'x }",
     "unterminated quoted text"},
    {"UnknownReplacement", "HKCR { ForceRemove T { New } } HKCU { T = s '%MISSING%' }",
     "unknown replacement '%MISSING%'"},
    {"BadRoot", "HKCR { ForceRemove T { New } } HKEY_ELSEWHERE { T }",
     "unknown root key 'HKEY_ELSEWHERE'"},
    {"RootNotOnThisWorkstation", "HKCR { ForceRemove T { New } } HKEY_CURRENT_CONFIG { T }",
     "HKEY_CURRENT_CONFIG is not available"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegistrarMalformed, testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// HKCU\\Software belongs to the registry itself and cannot be removed: the scripts below fail
// there, after changing other keys first.
TEST(Registrar, RegistryFailureRollsBackEverything) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    ASSERT_EQ(registrar.registerScript("HKCR { T { Existing = s 'e' } } "
                                       "HKCU { NoRemove Software { Kept { val V = d 1 } } }"),
              S_OK);
    // The snapshot is taken after setup, so a rollback must restore T\Existing and the Kept value.
    const std::string before = RegistryDump::all();

    // ForceRemove T runs before Delete Software fails; the result is the Win32 access-denied error
    // as an HRESULT, not DISP_E_EXCEPTION.
    EXPECT_EQ(registrar.registerScript("HKCR { ForceRemove T { New } } HKCU { Delete Software }"),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_NE(registrar.lastError().find("cannot remove key HKEY_CURRENT_USER\\Software"),
              std::string::npos)
        << registrar.lastError();
    EXPECT_EQ(RegistryDump::all(), before);

    // Unregistering would remove T\Existing, since it matches the script exactly, before
    // ForceRemove Software fails.
    EXPECT_EQ(registrar.unregisterScript("HKCR { T { Existing = s 'e' } } "
                                         "HKCU { ForceRemove Software }"),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegistryDump::all(), before);
}

std::string programPath() {
    char path[4096];
    // A null module handle gives the path of the running program; the returned length counts the
    // characters copied, without the NUL.
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

// The scripts embedded in this test program (REGISTRY 101 and REGISTRY "Sample").
TEST(RegistrarResource, RegistersWithTheModulePath) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    // MAKEINTRESOURCEA(101) picks the resource by number, and with a null module the program
    // itself is searched. No MODULE replacement was added, so %MODULE% takes the program's path,
    // as the expected dump shows. Kind's 2a000000 is 42 in stored byte order.
    ASSERT_EQ(registrar.resourceRegister(nullptr, MAKEINTRESOURCEA(101), "REGISTRY"), S_OK)
        << registrar.lastError();
    const std::string path = programPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(dumpTestKeys(), "HKCU\\T\nHKCU\\T\\Sample\nHKCU\\T\\Sample @ = s '" + path +
                                  "'\nHKCU\\T\\Sample @Kind = d 2a000000\n");
    ASSERT_EQ(registrar.resourceUnregister(nullptr, MAKEINTRESOURCEA(101), "REGISTRY"), S_OK)
        << registrar.lastError();
    // Unregistering the same resource removes everything it added, leaving no T keys at all.
    EXPECT_EQ(dumpTestKeys(), "");
}

TEST(RegistrarResource, ByNameWithTheCallersModuleValue) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    ASSERT_EQ(registrar.addReplacement("Module", "C:\\Given.dll"), S_OK);
    // Resource names and types match without regard to case, so "sample" and "registry" find
    // REGISTRY "Sample"; the Module replacement the caller added takes precedence over the program
    // path.
    ASSERT_EQ(registrar.resourceRegister(nullptr, "sample", "registry"), S_OK)
        << registrar.lastError();
    EXPECT_EQ(RegistryDump::of(HKEY_CURRENT_USER, "HKCU", "T\\Sample"),
              "HKCU\\T\\Sample\nHKCU\\T\\Sample @ = s 'C:\\Given.dll'\n"
              "HKCU\\T\\Sample @Kind = d 2a000000\n");
}

struct MissingResourceCase {
    const char* name;
    LPCSTR resource;
    LPCSTR type;
    HRESULT expected;
    const char* error;
};

void PrintTo(const MissingResourceCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrarMissingResource : public testing::TestWithParam<MissingResourceCase> {};

TEST_P(RegistrarMissingResource, FailsAndChangesNothing) {
    sarnet::test::TempPrefix prefix;
    Registrar registrar;
    // One snapshot serves both directions, since a failed lookup must leave the registry untouched
    // either way.
    const std::string before = RegistryDump::all();
    for (const bool registering : {true, false}) {
        const auto& c = GetParam();
        const HRESULT hr = registering ? registrar.resourceRegister(nullptr, c.resource, c.type)
                                       : registrar.resourceUnregister(nullptr, c.resource, c.type);
        EXPECT_EQ(hr, c.expected);
        EXPECT_NE(registrar.lastError().find(c.error), std::string::npos) << registrar.lastError();
        EXPECT_EQ(RegistryDump::all(), before);
    }
}

// An unknown name or type maps to the matching Win32 error as an HRESULT, with a message naming
// what was sought; a null name gives E_INVALIDARG.
const MissingResourceCase kMissingResources[] = {
    {"UnknownId", MAKEINTRESOURCEA(999), "REGISTRY",
     HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND), "no resource #999 of type 'REGISTRY'"},
    {"UnknownName", "Other", "REGISTRY", HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND),
     "no resource 'Other'"},
    {"UnknownType", MAKEINTRESOURCEA(101), "TYPELIB",
     HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND), "of type 'TYPELIB'"},
    {"NoName", nullptr, "REGISTRY", E_INVALIDARG, "no resource named"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegistrarMissingResource, testing::ValuesIn(kMissingResources),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
