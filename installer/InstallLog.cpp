/*
 * Builds the log's path from GetTempPathA and appends one time-stamped line per call. The file is
 * opened in append-text mode with no sharing restriction and closed again, so it stays open only
 * while a line is written.
 */
#include "installer/InstallLog.h"

#include "platform/fs/Folders.h"
#include "platform/fs/Stdio.h"
#include "platform/kernel/SystemTime.h"

std::string InstallLogPath() {
    char directory[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, directory);
    // If the temporary path cannot be read, the directory part is empty and the name follows a
    // lone backslash.
    if (length == 0 || length >= MAX_PATH) {
        directory[0] = '\0';
    }
    return std::string(directory) + "\\" + "WebClientInstall.log";
}

void WriteInstallLog(const char* text) {
    FILE* log = _fsopen(InstallLogPath().c_str(), "at", _SH_DENYNO);
    if (log == nullptr) {
        return;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::fprintf(log, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s\n", now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                 text != nullptr ? text : "");
    std::fclose(log);
}

void WriteInstallLog(const std::string& text) {
    WriteInstallLog(text.c_str());
}
