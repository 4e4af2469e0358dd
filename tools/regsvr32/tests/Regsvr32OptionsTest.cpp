/*
 * Table-driven checks of Regsvr32Options::parse. Each case turns the parsed options into a compact
 * text through describe, or takes the first line of the error. That text is compared with the
 * expected string, along with the silent flag parse reports. Every failing case must also carry
 * the usage text.
 */
#include "tools/regsvr32/Regsvr32Options.h"

#include <gtest/gtest.h>

#include <ostream>

using sarnet::tools::Regsvr32Options;

namespace {

struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    // Expected outcome: the options as "s u i n [cmdline] modules..." or the error's first line.
    const char* expected;
    bool silentSeen = false;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

// One letter or a dash each for silent, unregister, install and noRegister in that order, then the
// install command line in brackets and each module: /s /u a.dll gives "su-- [] a.dll".
std::string describe(const Regsvr32Options& o) {
    std::string text = std::string(o.silent ? "s" : "-") + (o.unregister ? "u" : "-") +
                       (o.install ? "i" : "-") + (o.noRegister ? "n" : "-") + " [" +
                       o.installCommandLine + "]";
    for (const auto& module : o.modules) {
        text += " " + module;
    }
    return text;
}

class Regsvr32OptionsCases : public testing::TestWithParam<OptionsCase> {};

TEST_P(Regsvr32OptionsCases, Parse) {
    std::string error;
    bool silent = false;
    const auto options = Regsvr32Options::parse(GetParam().arguments, error, silent);
    // Only the first line of the error is compared, since the usage text follows it.
    const std::string outcome = options ? describe(*options) : error.substr(0, error.find('\n'));
    EXPECT_EQ(outcome, GetParam().expected);
    EXPECT_EQ(silent, GetParam().silentSeen);
    if (!options) {
        EXPECT_NE(error.find("Usage: regsvr32"), std::string::npos);
    }
}

const OptionsCase kCases[] = {
    {"ModuleOnly", {"C:\\x\\Sample.dll"}, "---- [] C:\\x\\Sample.dll"},
    {"SilentAsInstallerCallsIt",
     {"/s", "C:\\Program Files\\A.dll"},
     "s--- [] C:\\Program Files\\A.dll",
     true},
    {"SilentUnregister", {"/s", "/u", "C:\\A.dll"}, "su-- [] C:\\A.dll", true},
    {"UpperCaseAndDash", {"-S", "/U", "a.dll"}, "su-- [] a.dll", true},
    {"OptionsAfterModule", {"a.dll", "/u"}, "-u-- [] a.dll"},
    {"InstallWithoutCommandLine", {"/i", "a.dll"}, "--i- [] a.dll"},
    {"InstallWithCommandLine", {"/I:user data", "/n", "a.dll"}, "--in [user data] a.dll"},
    {"InstallEmptyCommandLine", {"-i:", "a.dll"}, "--i- [] a.dll"},
    {"LinuxPathIsModule", {"/s", "/tmp/build/Sample.dll"}, "s--- [] /tmp/build/Sample.dll", true},
    {"SeveralModules", {"a.dll", "b.dll"}, "---- [] a.dll b.dll"},
    {"NoArguments", {}, "No DLL name specified."},
    {"OnlyOptions", {"/s", "/u"}, "No DLL name specified.", true},
    {"UnknownFlag", {"/x", "a.dll"}, "Unrecognized flag: /x"},
    {"UnknownDashFlag", {"-silent", "a.dll"}, "Unrecognized flag: -silent"},
    {"UnknownFlagSeenWhenSilent", {"/s", "/q", "a.dll"}, "Unrecognized flag: /q", true},
    {"NoRegisterNeedsInstall", {"/n", "a.dll"}, "The /n option must be used with /i."},
};

// Each case's name becomes its test's name, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, Regsvr32OptionsCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
