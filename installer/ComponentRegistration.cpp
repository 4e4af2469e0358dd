/*
 * Runs the registration tool as a child process and turns its outcome into a RegistrationResult.
 * FindRegistrationTool locates the tool, and the two command-line builders put the switches and
 * the quoted file path after it. RegisterComponent and UnregisterComponent hand that line to
 * runTool, which starts the process, waits up to kRegistrationTimeout and reads the exit code.
 * Both process handles are closed by ScopedHandle on every return.
 */
#include "installer/ComponentRegistration.h"

#include "installer/ScopedHandle.h"

#include "platform/fs/Folders.h"
#include "platform/fs/Stdio.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synchronization.h"

#include <vector>

namespace {

constexpr const char* kToolName = "\\Regsvr32.exe";

template <typename Reader>
bool toolIn(Reader reader, std::string& path) {
    char directory[MAX_PATH] = {};
    const UINT length = reader(directory);
    // A length of MAX_PATH or more is the size the directory would need, so the buffer was too
    // small and this folder is not used.
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::string candidate = std::string(directory) + kToolName;
    if (_access(candidate.c_str(), 0) != 0) {
        return false;
    }
    path = candidate;
    return true;
}

WORD runTool(std::string commandLine) {
    // CreateProcessA takes a writable command line, so the string is copied into a null-terminated
    // buffer that lives through the call.
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return REGISTRATION_START_FAILED;
    }
    const ScopedHandle processHandle(process.hProcess);
    const ScopedHandle threadHandle(process.hThread);
    // A tool that hangs is not ended: the installer only stops waiting for it.
    if (WaitForSingleObject(process.hProcess, kRegistrationTimeout) != WAIT_OBJECT_0) {
        return REGISTRATION_NOT_FINISHED;
    }
    DWORD exitCode = 0;
    // Only an exit code that can be read and is non-zero counts as failure; when
    // GetExitCodeProcess itself fails, the run is reported as REGISTRATION_OK.
    if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != 0) {
        return REGISTRATION_TOOL_FAILED;
    }
    return REGISTRATION_OK;
}

} // namespace

bool FindRegistrationTool(std::string& path) {
    // The system directory is tried first. path is written only when a candidate exists, so on
    // false it keeps whatever it held before.
    return toolIn([](char* buffer) { return GetSystemDirectoryA(buffer, MAX_PATH); }, path) ||
           toolIn([](char* buffer) { return GetSystemWindowsDirectoryA(buffer, MAX_PATH); }, path);
}

std::string RegistrationCommandLine(const std::string& filePath, const std::string& toolPath) {
    return toolPath + " /s   \"" + filePath + "\"";
}

std::string UnregistrationCommandLine(const std::string& filePath, const std::string& toolPath) {
    return toolPath + " /s  /u \"" + filePath + "\"";
}

WORD RegisterComponent(const char* filePath, const char* toolPath) {
    if (filePath == nullptr || toolPath == nullptr) {
        return REGISTRATION_NOT_FINISHED;
    }
    return runTool(RegistrationCommandLine(filePath, toolPath));
}

WORD UnregisterComponent(const char* filePath, const char* toolPath) {
    if (filePath == nullptr || toolPath == nullptr) {
        return REGISTRATION_NOT_FINISHED;
    }
    return runTool(UnregistrationCommandLine(filePath, toolPath));
}
