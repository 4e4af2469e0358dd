#include "installer/CabinetExtraction.h"

#include "installer/ComponentName.h"

#include "platform/fs/Stdio.h"
#include "platform/setup/Cabinets.h"

#include <cstdio>
#include <mutex>

namespace {

// The running extraction's destination and success flag; the callback has no context of its
// own. The mutex makes extractions take turns.
std::mutex g_extractionLock;
std::string g_destination;
bool* g_success = nullptr;

UINT fileInCabinet(FILE_IN_CABINET_INFO_A& info) {
    const std::string name = info.NameInCabinet != nullptr ? info.NameInCabinet : "";
    const std::string target = g_destination + "\\" + name;
    // A name that would leave the directory, or whose target does not fit, is not written.
    if (!NameStaysInDirectory(name) || target.size() >= MAX_PATH) {
        *g_success = false;
        return FILEOP_SKIP;
    }
    std::snprintf(info.FullTargetName, MAX_PATH, "%s", target.c_str());
    return FILEOP_DOIT;
}

UINT CALLBACK extractionCallback(PVOID, UINT notification, UINT_PTR param1, UINT_PTR) {
    switch (notification) {
    case SPFILENOTIFY_FILEINCABINET:
        return fileInCabinet(*reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1));
    case SPFILENOTIFY_FILEEXTRACTED:
        if (reinterpret_cast<FILEPATHS_A*>(param1)->Win32Error != 0) {
            *g_success = false;
        }
        return NO_ERROR;
    default:
        return 0;
    }
}

} // namespace

WORD ExtractCabinet(const std::string& path) {
    if (_access(path.c_str(), 0) != 0) {
        return EXTRACTION_NO_CABINET;
    }
    const auto backslash = path.rfind('\\');
    if (backslash == std::string::npos) {
        return EXTRACTION_NO_CABINET;
    }
    std::lock_guard lock(g_extractionLock);
    bool success = true;
    g_destination = path.substr(0, backslash);
    g_success = &success;
    const BOOL iterated = SetupIterateCabinetA(path.c_str(), 0, extractionCallback, nullptr);
    g_success = nullptr;
    if (!iterated) {
        return EXTRACTION_CABINET_FAILED;
    }
    return success ? EXTRACTION_OK : EXTRACTION_FILE_FAILED;
}
