// The registration tool: loads each module named on the command line and calls its
// DllRegisterServer, DllUnregisterServer or DllInstall, reporting the outcome on the output
// stream (nothing with /s) and in its exit code.
#pragma once

#include "tools/regsvr32/Regsvr32Options.h"

#include <ostream>
#include <string>
#include <vector>

namespace sarnet::tools {

class Regsvr32 {
public:
    // Exit codes, as installers expect them from the tool.
    enum ExitCode {
        Success = 0,
        BadArguments = 1,
        OleInitializeFailed = 2,
        LoadFailed = 3,
        EntryPointMissing = 4,
        CallFailed = 5,
    };

    explicit Regsvr32(std::ostream& out) : m_out(out) {}

    // Runs the arguments after the program name; stops at the first module that fails.
    int run(const std::vector<std::string>& arguments);

private:
    int runModule(const Regsvr32Options& options, const std::string& module);
    void say(const std::string& text);

    std::ostream& m_out;
    bool m_silent = false;
};

} // namespace sarnet::tools
