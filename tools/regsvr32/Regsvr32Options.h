// The command line of the registration tool:
//   regsvr32 [/s] [/u] [/i[:cmdline]] [/n] MODULE...
// Options in either case, introduced by / or -. An argument that starts with / but is neither
// a one-letter option nor /i:... is a module (a Linux path such as /opt/x/Sample.dll).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sarnet::tools {

class Regsvr32Options {
public:
    bool silent = false;            // /s: print nothing
    bool unregister = false;        // /u: DllUnregisterServer (and DllInstall with FALSE)
    bool install = false;           // /i: call DllInstall
    bool noRegister = false;        // /n: skip DllRegisterServer/DllUnregisterServer (needs /i)
    std::string installCommandLine; // after /i:
    std::vector<std::string> modules;

    // Parses the arguments after the program name. On failure `error` holds the tool's
    // message and the result is empty; `silent` then tells whether /s was among them.
    static std::optional<Regsvr32Options> parse(const std::vector<std::string>& arguments,
                                                std::string& error, bool& silent);

    // The text that follows an argument error.
    static const char* usage();
};

} // namespace sarnet::tools
