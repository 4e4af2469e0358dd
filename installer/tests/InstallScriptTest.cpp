/*
 * Tests CInstallScript, a line-based script of [section] headers each followed by value lines. The
 * pure tests feed text through SetText and check normalisation, section values with $ path
 * variables, single component lines, the component list built from [destination] blocks, and the
 * adding of common names and IP ranges. ScriptFileTest runs Save and Load against files under a
 * temporary prefix and a registry key under HKEY_CLASSES_ROOT, whose values record where each
 * named script was saved. Save needs that key to exist beforehand, and registerKey() creates it.
 * Logged messages land in C:\WINDOWS\Temp because TMP and TEMP are cleared.
 */
#include "installer/CInstallScript.h"

#include "platform/fs/Environment.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Its default value and the values named after each script hold stored script paths.
constexpr const char* kKey = "Tavira.WebClientInstall\\InstallScript";

// What registration leaves behind: the key, its default value a single space.
void registerKey() {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The size 2 counts the space and its terminating NUL.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(" "), 2),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void setStoredPath(const char* valueName, const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // size() + 1 stores the terminator together with the path.
    ASSERT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A value copy of the fields under test, so whole lists can be compared with ==.
struct Component {
    std::string name;
    std::string fullPath;
    bool selfRegister;
    bool isCabinet;
    bool inCabinet;
    bool operator==(const Component&) const = default;
};

// Flattens the list, whose elements are reached through ->, into comparable values kept in list
// order.
std::vector<Component> summary(const InstallComponentList& list) {
    std::vector<Component> out;
    for (const auto& c : list) {
        out.push_back({c->name, c->fullPath, c->selfRegister, c->isCabinet, c->inCabinet});
    }
    return out;
}

class ScriptFileTest : public ::testing::Test {
protected:
    // With both variables cleared, the temporary directory, and so the log, is C:\WINDOWS\Temp.
    void SetUp() override {
        SetEnvironmentVariableA("TMP", nullptr);
        SetEnvironmentVariableA("TEMP", nullptr);
    }
    std::string log() const {
        return readAll(prefix.driveC() / "WINDOWS" / "Temp" / "WebClientInstall.log");
    }
    fs::path defaultScript() const {
        return prefix.driveC() / "WINDOWS" / "SarnetClient" / "install.txt";
    }

    sarnet::test::TempPrefix prefix;
};

} // namespace

TEST(InstallScript, NormalisationDropsEmptyAndCommentLinesAndEndsWithAnEmptyLine) {
    const struct {
        std::string raw;
        std::string normalised;
    } cases[] = {
        {"[version]\n2,1,0,15\n", "[version]\n2,1,0,15\n\n"},
        {"[version]\r\n2,1,0,15\r\n", "[version]\n2,1,0,15\n\n"},
        {"[version]\r\n2,1,0,15", "[version]\n2,1,0,15\n\n"},
        // Mixed line ends: a line without carriage return loses its last character.
        {"ab\r\ncd\nef\r\n", "ab\nc\nef\n\n"},
        {"a\r\n\nbc\r\n", "a\nbc\n\n"},
        {"\n\nab\n\n\ncd", "ab\ncd\n\n"},
        {"//comment\n/x\nx/\nab/c\n/\nkeep\n", "ab/c\n/\nkeep\n\n"},
        // A last line of one character gets no empty line after it.
        {"ab\nc\n", "ab\nc"},
        {"c", "c\n\n"},
        {"", ""},
        {"\n\r\n// nothing but a comment\n", ""},
        {std::string("ab\0cd\n", 6), "ab\n\n"},
    };
    // Empty lines are dropped, and so are lines whose first or second character is a slash; a lone
    // "/" and slashes further into a line are kept. An embedded NUL ends the text, and the 6-byte
    // length makes it reach SetText. When no line survives, the result is empty, without the
    // closing empty line.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.raw));
        // With an empty name and no Load, both directories stay empty.
        CInstallScript script("");
        EXPECT_TRUE(script.SetText(c.raw));
        EXPECT_EQ(script.text(), c.normalised);
        EXPECT_EQ(script.scriptDirectory(), "");
        EXPECT_EQ(script.parentDirectory(), "");
    }
}

TEST(InstallScript, SectionValuesWithPathVariables) {
    sarnet::test::TempPrefix prefix;
    SetEnvironmentVariableA("TMP", nullptr);
    SetEnvironmentVariableA("TEMP", nullptr);
    const struct {
        const char* text;
        const char* version;
        const char* scriptPath;
        const char* destination;
        const char* regsvr32;
    } cases[] = {
        {"[version]\n2,1,0,15\n[scriptpath]\n$SYSTEM\\SarnetClient\\install.txt\n"
         "[regsvr32]\n$SYSTEM32\\Regsvr32.exe\n[destination]\n$PROGRAMFILES\\Sarnet\n"
         "[destination]\nC:\\Second\n",
         "2,1,0,15", "C:\\WINDOWS\\SarnetClient\\install.txt", "C:\\Program Files\\Sarnet",
         "C:\\WINDOWS\\system32\\Regsvr32.exe"},
        {"[components]\nx.dll,1\n", "0,0,0,0", "", "", ""},
        {"x\n[version]", "", "", "", ""},
        {"[version]\n2.1.0.16\n[destination]\n$TEMP\\sub\n", "2.1.0.16", "",
         "C:\\WINDOWS\\Temp\\sub", ""},
    };
    // $SYSTEM becomes C:\WINDOWS, $SYSTEM32 its system32 folder, $PROGRAMFILES C:\Program Files
    // and $TEMP C:\WINDOWS\Temp. The first [destination] value wins over C:\Second. With no
    // [version] section the version reads 0,0,0,0, while a [version] header with no line after it
    // reads empty. The value comes back as written, dots included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CInstallScript script("");
        script.SetText(c.text);
        EXPECT_EQ(script.GetVersion(), c.version);
        EXPECT_EQ(script.GetScriptPath(), c.scriptPath);
        EXPECT_EQ(script.GetDestination(), c.destination);
        EXPECT_EQ(script.GetRegsvr32(), c.regsvr32);
    }
}

TEST(InstallScript, ComponentLines) {
    const struct {
        const char* line;
        bool valid;
        const char* name;
        bool selfRegister;
    } cases[] = {
        {"Pellago.dll,1", true, "Pellago.dll", true},
        {"Pellago.dll,0", true, "Pellago.dll", false},
        {"help.chm,x", true, "help.chm", false},
        {"Tavira.dll,1 trailing text", true, "Tavira.dll", true},
        {"sub\\file.dat,0", true, "sub\\file.dat", false},
        {"a,b,c", true, "a", false},
        {"Pellago.dll", false, "", false},
        {"Pellago.dll,", false, "", false},
        {",1", false, "", false},
        // Names that would leave the destination directory.
        {"..\\evil.dll,1", false, "", false},
        {"sub\\..\\..\\evil.dll,0", false, "", false},
        {"C:\\WINDOWS\\evil.dll,1", false, "", false},
        {"D:evil.dll,1", false, "", false},
        {"\\WINDOWS\\evil.dll,1", false, "", false},
        {"/etc/evil,0", false, "", false},
    };
    // The name runs up to the first comma and must not be empty, and something must follow the
    // comma. Self-registration is set only when that part starts with 1, so "x" and "b,c" give
    // false. Names with "..", a drive, or a leading slash or backslash are refused. A valid name
    // is joined to the destination with a backslash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InstallComponent record;
        ASSERT_EQ(CInstallScript::ParseComponentLine(c.line, "C:\\Dest", record), c.valid);
        if (c.valid) {
            EXPECT_EQ(record.name, c.name);
            EXPECT_EQ(record.fullPath, std::string("C:\\Dest\\") + c.name);
            EXPECT_EQ(record.selfRegister, c.selfRegister);
        }
    }
}

TEST(InstallScript, ComponentListsFromDestinationBlocks) {
    const struct {
        const char* label;
        const char* text;
        bool parses;
        std::vector<Component> components;
    } cases[] = {
        {"plain block",
         "[destination]\nC:\\A\n[components]\nPellago.dll,1\nhelp.chm,0\n",
         true,
         {{"Pellago.dll", "C:\\A\\Pellago.dll", true, false, false},
          {"help.chm", "C:\\A\\help.chm", false, false, false}}},
        {"cabinet block",
         "[destination]\nC:\\A\n[cab]\nclient.cab,0\nTavira.dll,1\nGavelin.dll,1\n",
         true,
         {{"client.cab", "C:\\A\\client.cab", false, true, false},
          {"Tavira.dll", "C:\\A\\Tavira.dll", true, false, true},
          {"Gavelin.dll", "C:\\A\\Gavelin.dll", true, false, true}}},
        {"two destinations in script order",
         "[version]\n1,0,0,0\n[destination]\nC:\\A\n[cab]\nc.cab,0\nin.dll,1\n"
         "[destination]\nC:\\B\n[components]\nb.dll,1\n",
         true,
         {{"c.cab", "C:\\A\\c.cab", false, true, false},
          {"in.dll", "C:\\A\\in.dll", true, false, true},
          {"b.dll", "C:\\B\\b.dll", true, false, false}}},
        {"components after a cabinet of the same destination are not read",
         "[destination]\nC:\\A\n[cab]\nc.cab,0\n[components]\nskipped.dll,1\n",
         true,
         {{"c.cab", "C:\\A\\c.cab", false, true, false}}},
        {"no destination", "[version]\n1,0,0,0\n", true, {}},
        {"destination without a block", "[destination]\nC:\\A\n[version]\n1\n", false, {}},
        {"invalid line keeps earlier records",
         "[destination]\nC:\\A\n[components]\ngood.dll,1\n..\\bad.dll,1\n",
         false,
         {{"good.dll", "C:\\A\\good.dll", true, false, false}}},
        {"no comma", "[destination]\nC:\\A\n[components]\nbad.dll\n", false, {}},
    };
    // In a [cab] block the first line is the cabinet and the later lines are its contents; a
    // [components] block lists plain files. A destination followed by neither block, or any
    // invalid line, makes GetComponents return false, and records read before that point stay in
    // the list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CInstallScript script("");
        script.SetText(c.text);
        InstallComponentList list;
        EXPECT_EQ(script.GetComponents(list), c.parses);
        EXPECT_EQ(summary(list), c.components);
    }
}

TEST(InstallScript, CommonNamesAndIpRangesAreAddedOnceNewestFirst) {
    CInstallScript script("");
    script.SetText("[version]\n1,0,0,0\n");
    // A duplicate name is accepted with true but not added a second time.
    EXPECT_TRUE(script.AddCommonName("archive.example.org"));
    EXPECT_TRUE(script.AddCommonName("archive.example.org"));
    EXPECT_TRUE(script.AddCommonName("backup.example.org"));
    EXPECT_TRUE(script.AddIpRange("10.0.0.1-10.0.0.9"));
    EXPECT_FALSE(script.AddIpRange(""));
    // Missing sections are appended at the end. Each new value goes directly under its header, so
    // the newest comes first, and the text keeps its closing empty line.
    EXPECT_EQ(script.text(), "[version]\n1,0,0,0\n[common name]\nbackup.example.org\n"
                             "archive.example.org\n[iprange]\n10.0.0.1-10.0.0.9\n\n");

    std::vector<std::string> names;
    script.GetCommonNames(&names);
    EXPECT_EQ(names, (std::vector<std::string>{"backup.example.org", "archive.example.org"}));
    std::vector<std::string> ranges;
    script.GetIpRanges(&ranges);
    EXPECT_EQ(ranges, std::vector<std::string>{"10.0.0.1-10.0.0.9"});
    // A null output vector is accepted.
    script.GetIpRanges(nullptr);

    // InsertSectionLine does not create a section that is absent, unlike the Add calls.
    EXPECT_FALSE(script.InsertSectionLine("[missing]", "x", true));
    // With false as the last argument the existing range is inserted again, so two ranges are read
    // back.
    EXPECT_TRUE(script.InsertSectionLine("[iprange]", "10.0.0.1-10.0.0.9", false));
    ranges.clear();
    script.GetIpRanges(&ranges);
    EXPECT_EQ(ranges.size(), 2u);
}

TEST(InstallScript, AddingKeepsEveryLineOfTheScript) {
    const struct {
        const char* text;
        const char* added;
    } cases[] = {
        {"", "[common name]\nhost\n\n"},
        {"ab\nc", "ab\nc\n[common name]\nhost\n\n"},
        {"[common name]\nother\n", "[common name]\nhost\nother\n\n"},
    };
    // After normalisation, "ab\nc" has no closing empty line, yet the section is appended after a
    // line break without losing the c. An existing section takes the new name above its older
    // entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CInstallScript script("");
        script.SetText(c.text);
        EXPECT_TRUE(script.AddCommonName("host"));
        EXPECT_EQ(script.text(), c.added);
    }
}

TEST(InstallScript, ValuesWithLineBreaksAreRefused) {
    CInstallScript script("");
    script.SetText("[version]\n1,0,0,0\n");
    // Had it been accepted, this value would have added [destination] and [components] lines.
    // Refusing it leaves GetComponents returning true with an empty list.
    EXPECT_FALSE(script.AddCommonName("host\n[destination]\nC:\\WINDOWS\n[components]\nx,1"));
    EXPECT_FALSE(script.AddIpRange("10.0.0.1\r"));
    InstallComponentList list;
    EXPECT_TRUE(script.GetComponents(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(ScriptFileTest, SaveThenLoadThroughTheRegistryValue) {
    // The key must exist before Save, which then records the path under the value named WebClient.
    registerKey();
    CInstallScript server("WebClient");
    // SetText normalises the CRLF line ends, and the saved file holds exactly that normalised
    // text.
    server.SetText("[version]\r\n2,1,0,15\r\n[scriptpath]\r\n$SYSTEM\\SarnetClient\\install.txt\r\n"
                   "[destination]\r\n$SYSTEM\\SarnetClient\r\n[components]\r\nTavira.dll,1\r\n");
    server.AddCommonName("archive.example.org");
    ASSERT_TRUE(server.Save());
    EXPECT_EQ(readAll(defaultScript()), server.text());
    // $SYSTEM in [scriptpath] resolves to C:\WINDOWS, and Save logs the file it writes.
    EXPECT_NE(log().find(" Writing C:\\WINDOWS\\SarnetClient\\install.txt\r\n"), std::string::npos);

    CInstallScript stored("WebClient");
    // The registry value holds the expanded path.
    EXPECT_EQ(stored.ReadScriptPath(), "C:\\WINDOWS\\SarnetClient\\install.txt");
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.text(), server.text());
    // scriptDirectory is the folder of the loaded file, and parentDirectory is the folder above
    // it.
    EXPECT_EQ(stored.scriptDirectory(), "C:\\WINDOWS\\SarnetClient");
    EXPECT_EQ(stored.parentDirectory(), "C:\\WINDOWS");
    EXPECT_EQ(stored.GetVersion(), "2,1,0,15");
    // The default value still holds what registration put there.
    EXPECT_EQ(CInstallScript("").ReadScriptPath(), " ");
}

TEST_F(ScriptFileTest, StoredScriptTakesSystemFromItsParentDirectory) {
    // The path is stored directly, so Load needs no registerKey() here.
    setStoredPath("App", "C:\\Data\\Client\\install.txt");
    writeAll(prefix.driveC() / "Data" / "Client" / "install.txt",
             "[destination]\n$SYSTEM\\bin\n[components]\nx.dll,1\n");
    CInstallScript stored("App");
    ASSERT_TRUE(stored.Load());
    InstallComponentList list;
    ASSERT_TRUE(stored.GetComponents(list));
    ASSERT_EQ(list.size(), 1u);
    // $SYSTEM resolves to C:\Data, the parent of the loaded script's folder, rather than to
    // C:\WINDOWS.
    EXPECT_EQ(list[0]->fullPath, "C:\\Data\\bin\\x.dll");
}

TEST_F(ScriptFileTest, SaveMovesTheStoredCopyAndRecordsTheNewPath) {
    registerKey();
    setStoredPath("App", "C:\\Old\\install.txt");
    writeAll(prefix.driveC() / "Old" / "install.txt", "[version]\n1,0,0,0\n");
    CInstallScript script("App");
    // The path mixes both separators; Save creates C:\New\Deeper and deletes the copy at the
    // previously stored path.
    script.SetText("[version]\n2,0,0,0\n[scriptpath]\nC:\\New/Deeper\\install.txt\n");
    ASSERT_TRUE(script.Save());
    EXPECT_FALSE(fs::exists(prefix.driveC() / "Old" / "install.txt"));
    EXPECT_EQ(readAll(prefix.driveC() / "New" / "Deeper" / "install.txt"), script.text());
    // The value keeps the path exactly as [scriptpath] gave it, forward slash included.
    EXPECT_EQ(CInstallScript("App").ReadScriptPath(), "C:\\New/Deeper\\install.txt");
}

TEST_F(ScriptFileTest, SaveFailures) {
    registerKey();
    // No [scriptpath]: false, and the previously registered copy is gone all the same.
    setStoredPath("App", "C:\\Old\\install.txt");
    writeAll(prefix.driveC() / "Old" / "install.txt", "[version]\n1,0,0,0\n");
    CInstallScript noPath("App");
    noPath.SetText("[version]\n2,0,0,0\n");
    EXPECT_FALSE(noPath.Save());
    EXPECT_FALSE(fs::exists(prefix.driveC() / "Old" / "install.txt"));

    // A directory level that is a file cannot be created.
    writeAll(prefix.driveC() / "blocked", "file");
    CInstallScript blocked("App");
    blocked.SetText("[scriptpath]\nC:\\blocked\\install.txt\n");
    // Writing the file at C:\blocked first makes the missing directory level impossible to create.
    EXPECT_FALSE(blocked.Save());
}

TEST_F(ScriptFileTest, SaveWithoutTheRegisteredKeyFails) {
    CInstallScript script("App");
    script.SetText("[scriptpath]\nC:\\Client\\install.txt\n");
    EXPECT_FALSE(script.Save());
    // A failed Save leaves no value behind, so nothing is read back.
    EXPECT_EQ(CInstallScript("App").ReadScriptPath(), "");
}

TEST_F(ScriptFileTest, LoadFailuresAreLogged) {
    const struct {
        const char* label;
        const char* content; // nullptr: no file
        const char* logged;
    } cases[] = {
        {"no registry value", nullptr,
         " Could not read install.txt path from registry, assuming "
         "C:\\WINDOWS\\SarnetClient\\install.txt\r\n"},
        {"missing file", nullptr, " Could not open C:\\WINDOWS\\SarnetClient\\install.txt\r\n"},
        {"empty file", "", " Could not get size of C:\\WINDOWS\\SarnetClient\\install.txt\r\n"},
    };
    // Each case starts without the default script. Only the empty-file case writes one, zero bytes
    // long, which Load refuses at the size step. The log is not cleared between cases, so each
    // message is searched for in everything logged so far.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(defaultScript());
        if (c.content != nullptr) {
            writeAll(defaultScript(), c.content);
        }
        CInstallScript script("App");
        EXPECT_FALSE(script.Load());
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
}

TEST_F(ScriptFileTest, LoadReadsTheDefaultLocationWhenTheRegistryNamesNone) {
    // With no registry value, Load falls back to the default path, and the CRLF line ends are
    // normalised before the version is read.
    writeAll(defaultScript(), "[version]\r\n3,0,0,1\r\n");
    CInstallScript script("App");
    ASSERT_TRUE(script.Load());
    EXPECT_EQ(script.GetVersion(), "3,0,0,1");
    EXPECT_EQ(script.scriptDirectory(), "C:\\WINDOWS\\SarnetClient");
}

// The section is added before the value is looked at; a refused value leaves the empty section.
TEST(InstallScript, MissingSectionIsAddedEvenForARefusedValue) {
    const struct {
        bool commonName;
        std::string value;
        const char* text;
    } cases[] = {
        {true, "", "[version]\n1,0,0,0\n[common name]\n\n"},
        {false, "", "[version]\n1,0,0,0\n[iprange]\n\n"},
        {true, "host\n[iprange]", "[version]\n1,0,0,0\n[common name]\n\n"},
        {false, "10.0.0.1\r", "[version]\n1,0,0,0\n[iprange]\n\n"},
    };
    // Each refused value leaves its new header followed by the closing empty line, with no value
    // line between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        CInstallScript script("");
        script.SetText("[version]\n1,0,0,0\n");
        EXPECT_FALSE(c.commonName ? script.AddCommonName(c.value) : script.AddIpRange(c.value));
        EXPECT_EQ(script.text(), c.text);
    }
}

// The stored path is whatever the value holds, whichever string type it was written with.
TEST_F(ScriptFileTest, StoredPathIsReadWhateverTheValueType) {
    const std::string stored = "C:\\Client\\install.txt";
    const struct {
        DWORD type;
        std::string data; // terminator included where the writer gave one
        std::string path;
    } cases[] = {
        {REG_SZ, stored + '\0', stored},
        {REG_EXPAND_SZ, stored + '\0', stored},
        {REG_BINARY, stored, stored},
        // Too long for the 260-byte buffer: no path.
        {REG_SZ, std::string(300, 'x'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // Exact byte counts are passed, so a terminator is stored only where data holds one; the
        // REG_BINARY case shows that the path is read without it. Every case rewrites the same
        // value named App.
        ASSERT_EQ(RegSetValueExA(key, "App", 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.data.data()),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(CInstallScript("App").ReadScriptPath(), c.path);
    }
}
