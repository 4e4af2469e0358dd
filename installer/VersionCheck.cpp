/*
 * Decides whether the client must be (re)installed by comparing the version strings of the stored
 * and server install scripts and, when they agree, checking that every listed file is still on the
 * workstation. CompareVersions splits each version into four numeric tokens. DecideInstallation
 * and CheckInstallation both load, compare and check. The first fills an InstallDecision, and the
 * second reports to the page's window. CheckFilesOnServer sizes each download through a
 * CUtilInstall, and WriteAccessTest probes a path by renaming or creating a file, logging each
 * step.
 */
#include "installer/VersionCheck.h"

#include "installer/InstallLog.h"
#include "installer/InstallMessages.h"
#include "installer/ScopedHandle.h"

#include "platform/fs/Files.h"
#include "platform/fs/Stdio.h"
#include "platform/user/Messages.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr const char* kHelpFile = "/lang_dep/Help.chm";
constexpr const char* kProbeFile = "\\TolvaneGam.txt";
constexpr std::size_t kVersionNumbers = 4;

// The first four numbers of a version, separators in runs counting as one; nothing when it
// has fewer.
std::optional<std::vector<std::string>> versionTokens(const std::string& version) {
    std::vector<std::string> tokens;
    std::size_t position = 0;
    // Each pass skips a run of separators and takes the text up to the next one. Example:
    // "1.2..3,4" gives "1", "2", "3", "4". "1.2.3" leaves position at npos after the third token,
    // so the fourth search fails and the result is empty.
    while (tokens.size() < kVersionNumbers) {
        position = version.find_first_not_of(",.", position);
        if (position == std::string::npos) {
            return std::nullopt;
        }
        const auto end = version.find_first_of(",.", position);
        tokens.push_back(version.substr(position, end - position));
        position = end;
    }
    return tokens;
}

// A number as atoi reads it: blanks skipped, an optional sign, digits; anything else is 0.
// Values beyond int are held at its limits.
int versionNumber(const std::string& token) {
    // strtol with base 10 stops at the first non-digit: "12abc" reads as 12 and "x" as 0, so
    // "1.2.x.4" compares its third number as 0.
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

bool fileExists(const std::string& path) {
    return _access(path.c_str(), 0) == 0;
}

void logVersionOrder(int order, const std::string& stored, const std::string& server) {
    // Only older or newer is logged; equal and incomplete versions leave no line.
    if (order == kStoredIsOlder || order == kStoredIsNewer) {
        WriteInstallLog("Stored version " + stored + " is " +
                        (order == kStoredIsOlder ? "elder" : "younger") +
                        " than version to install " + server + " -> Enforce installation");
    }
}

// Probes an existing file by moving it to path + "-tmp" and back. The first move that fails gives
// the answer, and the log records which step it was.
bool renameAndRestore(const std::string& path) {
    const std::string moved = path + "-tmp";
    if (!MoveFileA(path.c_str(), moved.c_str())) {
        WriteInstallLog("No permission to rename " + path);
        return false;
    }
    WriteInstallLog("Succeeded to rename " + path);
    if (!MoveFileA(moved.c_str(), path.c_str())) {
        WriteInstallLog("Could not restore " + path);
        return false;
    }
    return true;
}

bool createAndDelete(const std::string& path) {
    {
        // CREATE_ALWAYS creates the file, or truncates one that appeared meanwhile. The enclosing
        // block closes the handle before DeleteFileA, since the file was opened with no sharing.
        ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            WriteInstallLog("No write access for file " + path);
            return false;
        }
    }
    WriteInstallLog("Succeeded to open new file " + path + " for writing");
    if (!DeleteFileA(path.c_str())) {
        WriteInstallLog("Could not delete " + path);
        return false;
    }
    return true;
}

} // namespace

int CompareVersions(const std::string& stored, const std::string& toInstall) {
    if (stored == toInstall) {
        return kVersionsEqual;
    }
    const auto storedTokens = versionTokens(stored);
    const auto installTokens = versionTokens(toInstall);
    // DecideInstallation then installs without removing first, and CheckInstallation counts an
    // installation as needed.
    if (!storedTokens || !installTokens) {
        return kVersionIncomplete;
    }
    for (std::size_t k = 0; k < kVersionNumbers; ++k) {
        const int a = versionNumber((*storedTokens)[k]);
        const int b = versionNumber((*installTokens)[k]);
        if (a != b) {
            return a > b ? kStoredIsNewer : kStoredIsOlder;
        }
    }
    return kVersionsEqual;
}

bool CheckFilesOnClient(const InstallComponentList& list) {
    for (const auto& component : list) {
        // A null entry fails the check, which DecideInstallation reads as files missing and so
        // installs.
        if (component == nullptr) {
            return false;
        }
        if (component->isCabinet) {
            continue;
        }
        if (!fileExists(component->fullPath)) {
            WriteInstallLog("Missing file on client: " + component->fullPath);
            return false;
        }
    }
    return true;
}

bool CheckFilesOnServer(CUtilInstall& transfer, InstallComponentList& list,
                        const ServerLocation& server, DWORD& totalBytes, DWORD& fileCount) {
    totalBytes = 0;
    fileCount = 0;
    for (const auto& component : list) {
        if (component == nullptr) {
            return false;
        }
        // Files inside a cabinet arrive within it, so only the cabinet's size is asked for and
        // counted.
        if (component->inCabinet) {
            continue;
        }
        const std::string url = server.componentBaseUrl + "/" + component->name;
        DWORD size = 0;
        // On failure, earlier components keep their recorded serverSize and the totals stay
        // partial.
        if (const WORD result = transfer.GetRemoteFileSize(url, &size); result != 0) {
            WriteInstallLog("Failed to check file on server: " + url);
            SendInstallMessage(server.window, result, url);
            return false;
        }
        component->serverSize = size;
        totalBytes += size;
        ++fileCount;
    }
    DWORD helpSize = 0;
    // The help file is optional: a failed size query neither logs anything nor fails the check.
    if (transfer.GetRemoteFileSize(server.rootUrl + kHelpFile, &helpSize) == 0) {
        totalBytes += helpSize;
        ++fileCount;
    }
    return true;
}

bool WriteAccessTest(const std::string& path) {
    return fileExists(path) ? renameAndRestore(path) : createAndDelete(path);
}

bool DecideInstallation(const CInstallScript& server, CInstallScript& stored,
                        bool reinstallRequested, bool removeRequested, InstallDecision& decision) {
    // Both flags start false, so each path below sets only what it decides.
    decision = {};
    if (stored.Load()) {
        const std::string storedVersion = stored.GetVersion();
        const std::string serverVersion = server.GetVersion();
        const int order = CompareVersions(storedVersion, serverVersion);
        logVersionOrder(order, storedVersion, serverVersion);
        decision.installNew = true;
        // Only a strictly older stored version is removed first. Newer, equal or incomplete
        // versions install over it, unless the equal-version check below clears installNew.
        decision.removeOld = order == kStoredIsOlder;
        if (order == kVersionsEqual) {
            InstallComponentList components;
            if (!stored.GetComponents(components)) {
                return false;
            }
            // With equal versions, the client is reinstalled only when a listed file is missing on
            // the workstation.
            decision.installNew = !CheckFilesOnClient(components);
        }
    } else {
        decision.installNew = true;
    }
    // The user's requests override the version result, and remove wins over reinstall. Example:
    // equal versions with all files present give removeOld false and installNew false; reinstall
    // turns both true, and remove gives removeOld true, installNew false.
    if (removeRequested || reinstallRequested) {
        decision.removeOld = true;
    }
    if (removeRequested) {
        decision.installNew = false;
    } else if (reinstallRequested) {
        decision.installNew = true;
    }
    return true;
}

bool CheckInstallation(const std::string& scriptUrl, HWND window,
                       const std::string& applicationName) {
    if (window == nullptr) {
        return false;
    }
    CUtilInstall transfer;
    std::string text;
    // SendMessageA waits for the window, so it handles WM_INSTALL_SCRIPT_REQUESTED before the
    // download starts. WM_INSTALL_SCRIPT_RECEIVED follows only a successful read; a failed read
    // sends the transfer result instead.
    SendMessageA(window, WM_INSTALL_SCRIPT_REQUESTED, 0, 0);
    if (const WORD result = transfer.ReadUrlText(scriptUrl, &text); result != 0) {
        SendInstallMessage(window, result, scriptUrl);
        return false;
    }
    SendMessageA(window, WM_INSTALL_SCRIPT_RECEIVED, 0, 0);

    CInstallScript server(applicationName);
    server.SetText(text);
    CInstallScript stored(applicationName);
    bool installationNeeded = true;
    // Without a stored script installationNeeded stays true; only equal versions with every file
    // present clear it.
    if (!stored.Load()) {
        WriteInstallLog("Could not open stored install.txt");
    } else {
        const std::string storedVersion = stored.GetVersion();
        const std::string serverVersion = server.GetVersion();
        const int order = CompareVersions(storedVersion, serverVersion);
        logVersionOrder(order, storedVersion, serverVersion);
        if (order == kVersionsEqual) {
            InstallComponentList components;
            if (!stored.GetComponents(components)) {
                SendInstallMessage(window, INSTALL_MSG_INVALID_COMPONENTS);
                return false;
            }
            installationNeeded = !CheckFilesOnClient(components);
        }
    }
    // Without a stored script the directory is empty and the probe lands in the drive's root.
    if (installationNeeded && !WriteAccessTest(stored.scriptDirectory() + kProbeFile)) {
        // A directory that is not writable is reported to the window, yet the check still returns
        // true.
        SendInstallMessage(window, INSTALL_MSG_NOT_WRITABLE);
    }
    return true;
}
