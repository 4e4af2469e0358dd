/*
 * Parses the registration tool's arguments in a single pass: each argument is classed as an option
 * or a module, and options set flags. The rules that combine options are checked only after the
 * loop. Errors are reported in a fixed order: an unknown flag first, then /n without /i, then no
 * module at all, each followed by the usage text.
 */
#include "tools/regsvr32/Regsvr32Options.h"

#include <cctype>

namespace sarnet::tools {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Matches i alone or i followed by a colon and any text, in either case, as the second character;
// the text after the colon is the DllInstall command line.
bool isInstallOption(const std::string& argument) {
    return argument.size() >= 2 && lower(argument[1]) == 'i' &&
           (argument.size() == 2 || argument[2] == ':');
}

// "-anything" is always an option; "/x" and "/i:..." are, while a longer "/..." names a file.
bool isOption(const std::string& argument) {
    // An empty argument or a lone / or - is too short to be an option and is taken as a module
    // name.
    if (argument.size() < 2) {
        return false;
    }
    if (argument[0] == '-') {
        return true;
    }
    return argument[0] == '/' && (argument.size() == 2 || isInstallOption(argument));
}

} // namespace

const char* Regsvr32Options::usage() {
    return "Usage: regsvr32 [/u] [/s] [/n] [/i[:cmdline]] dllname\n"
           "/u - Unregister server\n"
           "/s - Silent; display no message boxes\n"
           "/i - Call DllInstall passing it an optional [cmdline]; when used with /u calls dll "
           "uninstall\n"
           "/n - do not call DllRegisterServer; this option must be used with /i\n";
}

std::optional<Regsvr32Options> Regsvr32Options::parse(const std::vector<std::string>& arguments,
                                                      std::string& error, bool& silent) {
    Regsvr32Options options;
    std::string unknown;
    for (const auto& argument : arguments) {
        if (!isOption(argument)) {
            options.modules.push_back(argument);
            continue;
        }
        if (isInstallOption(argument)) {
            options.install = true;
            // Index 3 is just past the colon. /i: with nothing after it leaves the command line
            // empty, and a later /i replaces the text of an earlier one.
            options.installCommandLine = argument.size() > 3 ? argument.substr(3) : "";
            continue;
        }
        // Any longer option that is not /i gets no letter and so counts as unknown; only the first
        // unknown one is kept for the message.
        const char letter = argument.size() == 2 ? lower(argument[1]) : '\0';
        if (letter == 's') {
            options.silent = true;
        } else if (letter == 'u') {
            options.unregister = true;
        } else if (letter == 'n') {
            options.noRegister = true;
        } else if (unknown.empty()) {
            unknown = argument;
        }
    }
    // silent is set before any error return, so the caller can stay quiet about a bad command
    // line.
    silent = options.silent;
    if (!unknown.empty()) {
        error = "Unrecognized flag: " + unknown + "\n" + usage();
        return std::nullopt;
    }
    if (options.noRegister && !options.install) {
        error = std::string("The /n option must be used with /i.\n") + usage();
        return std::nullopt;
    }
    if (options.modules.empty()) {
        error = std::string("No DLL name specified.\n") + usage();
        return std::nullopt;
    }
    return options;
}

} // namespace sarnet::tools
