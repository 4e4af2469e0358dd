/*
 * Implements SetupIterateCabinetA on top of CabinetReader. The Windows cabinet path is mapped to a
 * Unix path and the cabinet is opened. Each entry is then offered to the caller's handler,
 * extracted to the path the handler chose, and the outcome is reported back to it. A failed
 * extraction is passed to the handler rather than ending the loop; only the handler's answers end
 * it early.
 */
#include "platform/setup/Cabinets.h"

#include "platform/fs/Files.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/setup/CabinetReader.h"

#include <cstring>

namespace {

// Extracts one entry into the Windows path the handler chose; the platform error code.
DWORD extractEntry(sarnet::CabinetReader& reader, const sarnet::CabinetReader::Entry& entry,
                   const char* target) {
    // Share mode 0 keeps the target to this extraction alone. CREATE_ALWAYS truncates an existing
    // file, so no old bytes remain past the new end.
    HANDLE file = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    const DWORD error = reader.extract(entry, file);
    CloseHandle(file);
    if (error != ERROR_SUCCESS) {
        DeleteFileA(target); // no partial file is left behind
    }
    return error;
}

} // namespace

BOOL SetupIterateCabinetA(PCSTR cabinetFile, DWORD reserved, PSP_FILE_CALLBACK_A msgHandler,
                          PVOID context) {
    if (cabinetFile == nullptr || msgHandler == nullptr || reserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto path = sarnet::PathMapper::toUnix(cabinetFile);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    sarnet::CabinetReader reader;
    if (!reader.open(*path)) {
        // Tells a file that exists but is not a cabinet apart from one that is missing.
        SetLastError(std::filesystem::exists(*path) ? ERROR_INVALID_DATA : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    for (const auto& entry : reader.entries()) {
        FILE_IN_CABINET_INFO_A info{};
        info.NameInCabinet = entry.name.c_str();
        info.FileSize = entry.size;
        info.DosDate = entry.dosDate;
        info.DosTime = entry.dosTime;
        info.DosAttribs = entry.attributes;
        const UINT op =
            msgHandler(context, SPFILENOTIFY_FILEINCABINET, reinterpret_cast<UINT_PTR>(&info),
                       reinterpret_cast<UINT_PTR>(cabinetFile));
        if (op == FILEOP_SKIP) {
            continue;
        }
        // ABORT, or any answer other than DOIT or SKIP, stops the iteration. The handler may put
        // its own error code in Win32Error.
        if (op != FILEOP_DOIT) {
            SetLastError(info.Win32Error != 0 ? info.Win32Error : ERROR_CANCELLED);
            return FALSE;
        }
        // Forces a terminator in case the handler filled all of FullTargetName.
        info.FullTargetName[MAX_PATH - 1] = '\0';

        FILEPATHS_A paths{};
        paths.Target = info.FullTargetName;
        paths.Source = cabinetFile;
        paths.Win32Error = extractEntry(reader, entry, info.FullTargetName);
        const UINT answer =
            msgHandler(context, SPFILENOTIFY_FILEEXTRACTED, reinterpret_cast<UINT_PTR>(&paths), 0);
        // Any non-zero answer ends the iteration and becomes the last error.
        if (answer != NO_ERROR) {
            SetLastError(answer);
            return FALSE;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
