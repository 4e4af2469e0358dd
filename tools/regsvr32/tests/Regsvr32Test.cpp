// The registration tool run as a program, as the installer runs it, against small servers
// built beside this test.
#include "platform/com/tests/RegistryDump.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synchronization.h"
#include "platform/registry/Registry.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using sarnet::test::RegistryDump;

namespace {

// Exit code and standard output of one tool run; exitCode starts at -1.
struct ToolResult {
    int exitCode = -1;
    std::string output;
};

// Runs build/bin/regsvr32 in the test's prefix (SARNET_PREFIX is inherited). The tool speaks
// on standard output only.
ToolResult runRegsvr32(const std::vector<std::string>& arguments) {
    // The empty-error check runs inside every call, so every run of every test is held to it.
    const sarnet::test::ProgramRun run(sarnet::test::buildBin() / "regsvr32", arguments);
    EXPECT_EQ(run.errors(), "");
    return {run.exitCode(), run.output()};
}

// Reads a key's default value through RegQueryValueA, whose size is a LONG in and out; any failure
// gives <missing>, and the data is taken up to its first NUL.
std::string readDefault(HKEY root, const std::string& path) {
    char data[1024];
    LONG size = sizeof data;
    if (RegQueryValueA(root, path.c_str(), data, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    return std::string(data);
}

// The class key the tests expect TestServer to register, relative to HKEY_CLASSES_ROOT.
constexpr const char* kClassKey = "CLSID\\{6B2C1D4E-1111-4C9A-9E0F-0123456789AB}";

class Regsvr32Tool : public testing::Test {
protected:
    void SetUp() override {
        // The servers lie in the prefix, as the installer places them.
        const auto folder = m_prefix.driveC() / "Program Files" / "RegTest";
        // Also creates Program Files and any other missing parent under the prefix's drive C
        // folder.
        std::filesystem::create_directories(folder);
        for (const char* name : {"TestServer.dll", "NoEntryServer.dll", "BrokenServer.dll"}) {
            // Copies the three test servers from the folder the build names in
            // SARNET_REGSVR32_TEST_MODULES.
            std::filesystem::copy_file(std::filesystem::path(SARNET_REGSVR32_TEST_MODULES) / name,
                                       folder / name);
        }
        // A workstation already holds other classes under the shared parent.
        HKEY key = nullptr;
        // ASSERT stops the test if the sibling class cannot be made. Unregistering must leave both
        // CLSID and this sibling in place, which the exact before-and-after dumps then check.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{OTHER}", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The Windows path under which SetUp placed a module; tests pass it to the tool and expect it
    // back in messages and registry data.
    static std::string module(const char* name) {
        return std::string("C:\\Program Files\\RegTest\\") + name;
    }

    sarnet::test::TempPrefix m_prefix;
};

// Registering writes the class with its InprocServer32 and ToolboxBitmap32 values and the
// RegTest.Server.1 entry. Unregistering must then return the whole registry dump to exactly its
// state before.
TEST_F(Regsvr32Tool, RegistersAndUnregistersExactly) {
    const std::string server = module("TestServer.dll");
    // Taken after SetUp, so it already holds the sibling class.
    const std::string before = RegistryDump::all();

    const ToolResult registered = runRegsvr32({server});
    EXPECT_EQ(registered.exitCode, 0);
    EXPECT_EQ(registered.output, "DllRegisterServer in " + server + " succeeded.\n");
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32"), server);
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\ToolboxBitmap32"),
              server + ", 1");
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, "RegTest.Server.1\\CLSID"),
              "{6B2C1D4E-1111-4C9A-9E0F-0123456789AB}");

    const ToolResult unregistered = runRegsvr32({"/u", server});
    EXPECT_EQ(unregistered.exitCode, 0);
    EXPECT_EQ(unregistered.output, "DllUnregisterServer in " + server + " succeeded.\n");
    EXPECT_EQ(RegistryDump::all(), before);
}

// /s suppresses even the success line in both directions; the class's default value shows that the
// registration still happened and was undone.
TEST_F(Regsvr32Tool, SilentRunsPrintNothing) {
    const std::string server = module("TestServer.dll");
    const ToolResult registered = runRegsvr32({"/s", server});
    EXPECT_EQ(registered.exitCode, 0);
    EXPECT_EQ(registered.output, "");
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, kClassKey), "RegTest Server");

    const ToolResult unregistered = runRegsvr32({"/s", "/u", server});
    EXPECT_EQ(unregistered.exitCode, 0);
    EXPECT_EQ(unregistered.output, "");
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, kClassKey), "<missing>");
}

// The module is named by its host path under the prefix's drive C, and the tool maps that path to
// its Windows name before loading.
TEST_F(Regsvr32Tool, ModuleByLinuxPath) {
    const auto linuxPath = m_prefix.driveC() / "Program Files" / "RegTest" / "TestServer.dll";
    const ToolResult result = runRegsvr32({linuxPath.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The class names the module by its Windows path.
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32"),
              module("TestServer.dll"));
}

// BrokenServer's register entry point fails, giving exit code 5, and the registry dump must be the
// same as before the run.
TEST_F(Regsvr32Tool, FailedRegistrationChangesNothing) {
    const std::string before = RegistryDump::all();
    const ToolResult result = runRegsvr32({"/s", module("BrokenServer.dll")});
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(RegistryDump::all(), before);
}

// /n with /i:hello world calls only DllInstall, which records its command line under HKCU\RegTest.
// /u /i /n then calls only the uninstall, which removes that value but keeps the key. /i:again
// without /n both registers and installs.
TEST_F(Regsvr32Tool, InstallEntryPoint) {
    const std::string server = module("TestServer.dll");
    ToolResult result = runRegsvr32({"/n", "/i:hello world", server});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "DllInstall in " + server + " succeeded.\n");
    EXPECT_EQ(RegistryDump::of(HKEY_CURRENT_USER, "HKCU", "RegTest"),
              "HKCU\\RegTest\nHKCU\\RegTest @Installed = s 'hello world'\n");
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, kClassKey), "<missing>"); // /n: not registered

    result = runRegsvr32({"/u", "/i", "/n", server});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(RegistryDump::of(HKEY_CURRENT_USER, "HKCU", "RegTest"), "HKCU\\RegTest\n");

    result = runRegsvr32({"/i:again", server});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "DllRegisterServer and DllInstall in " + server + " succeeded.\n");
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, kClassKey), "RegTest Server");
}

// Started the way the installer starts the tool: by its Windows path in the system folder, with
// the installer's exact spacing and quoting; only the exit code comes back.
DWORD runAsInstaller(const std::string& commandLine) {
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy.
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // With no application name, the first token of the line, the system-folder path, picks the
    // program.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "CreateProcessA failed: " << GetLastError();
        // All bits set marks that no exit code was obtained, a value no tool exit code shares.
        return 0xFFFFFFFF;
    }
    // Waits at most ten seconds for the tool to end.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 0xFFFFFFFF;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exitCode));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

// The system-folder name, the extra spaces between arguments and the quoted module path must all
// reach the tool intact. A failing module returns 5 and a missing one 3.
TEST_F(Regsvr32Tool, RunsAsTheInstallerStartsIt) {
    const std::string tool = "C:\\WINDOWS\\system32\\Regsvr32.exe";
    const std::string before = RegistryDump::all();
    EXPECT_EQ(runAsInstaller(tool + " /s   \"" + module("TestServer.dll") + "\""), 0u);
    EXPECT_EQ(readDefault(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32"),
              module("TestServer.dll"));
    EXPECT_EQ(runAsInstaller(tool + " /s  /u \"" + module("TestServer.dll") + "\""), 0u);
    EXPECT_EQ(RegistryDump::all(), before);
    EXPECT_EQ(runAsInstaller(tool + " /s   \"" + module("BrokenServer.dll") + "\""), 5u);
    EXPECT_EQ(runAsInstaller(tool + " /s   \"" + module("Missing.dll") + "\""), 3u);
}

struct OutcomeCase {
    const char* name;
    std::vector<std::string> arguments; // $GOOD, $NOENTRY, $BROKEN, $MISSING name the modules
    int exitCode;
    const char* output; // the start of the output, with the same names
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class Regsvr32Outcomes : public Regsvr32Tool, public testing::WithParamInterface<OutcomeCase> {
protected:
    // Replaces every occurrence of each placeholder with its module path. The search restarts from
    // the beginning after each replacement, which ends because no module path contains a
    // placeholder.
    static std::string substitute(std::string text) {
        const std::pair<const char*, std::string> names[] = {
            {"$GOOD", module("TestServer.dll")},
            {"$NOENTRY", module("NoEntryServer.dll")},
            {"$BROKEN", module("BrokenServer.dll")},
            {"$MISSING", module("Missing.dll")},
        };
        for (const auto& [name, value] : names) {
            for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, std::string(name).size(), value);
            }
        }
        return text;
    }
};

TEST_P(Regsvr32Outcomes, ExitCodeAndMessage) {
    std::vector<std::string> arguments;
    for (const auto& argument : GetParam().arguments) {
        arguments.push_back(substitute(argument));
    }
    const ToolResult result = runRegsvr32(arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
    const std::string expected = substitute(GetParam().output);
    // Only the start of the output is compared, so a case lists just the lines it cares about; an
    // empty expectation instead demands no output at all.
    EXPECT_EQ(result.output.substr(0, expected.size()), expected);
    if (expected.empty()) {
        EXPECT_EQ(result.output, "");
    }
}

// Silent cases expect empty output whatever the exit code, even for a bad flag. In
// StopsAtFirstFailure the exit code 3, not 4, shows that NoEntryServer after the missing module
// was never tried.
const OutcomeCase kOutcomes[] = {
    {"Registered", {"$GOOD"}, 0, "DllRegisterServer in $GOOD succeeded.\n"},
    {"NoArguments", {}, 1, "No DLL name specified.\nUsage: regsvr32"},
    {"UnknownFlag", {"/x", "$GOOD"}, 1, "Unrecognized flag: /x\nUsage: regsvr32"},
    {"UnknownFlagSilent", {"/s", "/x", "$GOOD"}, 1, ""},
    {"ModuleMissing",
     {"$MISSING"},
     3,
     "LoadLibrary(\"$MISSING\") failed - The specified module could not be found.\n"},
    {"ModuleMissingSilent", {"/s", "$MISSING"}, 3, ""},
    {"EntryPointMissing",
     {"$NOENTRY"},
     4,
     "$NOENTRY was loaded, but the DllRegisterServer entry point was not found.\n\n"
     "This file can not be registered.\n"},
    {"UnregisterEntryPointMissing",
     {"/u", "$NOENTRY"},
     4,
     "$NOENTRY was loaded, but the DllUnregisterServer entry point was not found.\n\n"
     "This file can not be unregistered.\n"},
    {"InstallEntryPointMissing", {"/s", "/i", "/n", "$NOENTRY"}, 4, ""},
    {"RegistrationFails",
     {"$BROKEN"},
     5,
     "DllRegisterServer in $BROKEN failed.\nReturn code was: 0x80020009\n"},
    {"RegistrationFailsSilent", {"/s", "$BROKEN"}, 5, ""},
    {"InstallFails",
     {"/i:fail", "/n", "$GOOD"},
     5,
     "DllInstall in $GOOD failed.\nReturn code was: 0x80004005\n"},
    {"StopsAtFirstFailure",
     {"$GOOD", "$MISSING", "$NOENTRY"},
     3,
     "DllRegisterServer in $GOOD succeeded.\nLoadLibrary(\"$MISSING\") failed"},
};

// Cases are named by their name field, as in the options test.
INSTANTIATE_TEST_SUITE_P(Cases, Regsvr32Outcomes, testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
