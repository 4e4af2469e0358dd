// The version check: compares the server's install script with the stored one, checks that
// the components are complete on the workstation and present on the server, and decides
// whether the client is to be removed and (re)installed.
#pragma once

#include "installer/CInstallScript.h"
#include "installer/CUtilInstall.h"
#include "installer/InstallComponent.h"

#include "platform/base/Types.h"

#include <string>

// Where the server keeps the components and the help file, and the window that hears about
// failures.
struct ServerLocation {
    std::string componentBaseUrl; // a component's URL is this, "/" and its name
    std::string rootUrl;          // the help file lies at this, "/lang_dep/Help.chm"
    HWND window = nullptr;
};

// What an installation run does.
struct InstallDecision {
    bool removeOld = false;  // uninstall the stored installation first
    bool installNew = false; // install the server script's components
};

// Results of CompareVersions.
constexpr int kVersionsEqual = 0;
constexpr int kStoredIsNewer = 1;
constexpr int kStoredIsOlder = -1;
constexpr int kVersionIncomplete = -2;

// Four numbers separated by commas or full stops, compared number by number.
int CompareVersions(const std::string& stored, const std::string& toInstall);

// Every component except cabinets (deleted after extraction) exists on the workstation.
bool CheckFilesOnClient(const InstallComponentList& list);

// Asks the size of every downloaded component (not the files inside cabinets) and records it
// as the component's serverSize; the help file adds to the totals when the server has it. A
// failure is logged and sent to the window with the transfer result and the URL.
bool CheckFilesOnServer(CUtilInstall& transfer, InstallComponentList& list,
                        const ServerLocation& server, DWORD& totalBytes, DWORD& fileCount);

// Whether the current user may write at path: an existing file is renamed and renamed back,
// otherwise a new file is created and deleted.
bool WriteAccessTest(const std::string& path);

// Loads `stored` and decides what a run does for the server script `server` and the user's
// requests. False when the stored script's versions are equal and its component list does not
// parse (message 21).
bool DecideInstallation(const CInstallScript& server, CInstallScript& stored,
                        bool reinstallRequested, bool removeRequested, InstallDecision& decision);

// The page's check: reads the server's script, compares it with the stored one, and when an
// installation would be needed tests that the stored script's directory is writable (message
// 40 when not). Messages go to `window`. True when the check ran.
bool CheckInstallation(const std::string& scriptUrl, HWND window,
                       const std::string& applicationName);
