// The installer's log for support staff: WebClientInstall.log in the temporary directory, one
// time-stamped line per step.
#pragma once

#include <string>

// The log file's path: the temporary directory, a backslash and the file name.
std::string InstallLogPath();

// Appends one line; silently does nothing when the log cannot be opened. Any thread may call it:
// the file is opened and closed around each line.
void WriteInstallLog(const char* text);
void WriteInstallLog(const std::string& text);
