// Registration of downloaded components with the system's registration tool (Regsvr32.exe),
// run silently; its exit code is the only answer.
#pragma once

#include "platform/base/Types.h"

#include <string>

enum RegistrationResult : WORD {
    REGISTRATION_OK = 0,
    REGISTRATION_START_FAILED = 1, // the tool could not be started
    REGISTRATION_TOOL_FAILED = 2,  // the tool ended with a non-zero exit code
    REGISTRATION_NOT_FINISHED = 3, // a missing argument, or the tool did not end in time
};

// How long the installer waits for the tool; a tool still running then is left running.
constexpr DWORD kRegistrationTimeout = 10000;

// Regsvr32.exe in the system directory, else in the Windows directory.
bool FindRegistrationTool(std::string& path);

// "TOOL /s   "FILE"" and "TOOL /s  /u "FILE"": the tool's path is not quoted.
std::string RegistrationCommandLine(const std::string& filePath, const std::string& toolPath);
std::string UnregistrationCommandLine(const std::string& filePath, const std::string& toolPath);

WORD RegisterComponent(const char* filePath, const char* toolPath);
WORD UnregisterComponent(const char* filePath, const char* toolPath);
