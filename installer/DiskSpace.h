// Free disk space before an installation: the installation directory and the temporary
// directory must each hold their required number of bytes.
#pragma once

#include "platform/base/Types.h"

#include <string>

constexpr DWORD kDefaultRequiredDiskSpace = 0x500000;      // installation directory
constexpr DWORD kDefaultRequiredTempDiskSpace = 0x2800000; // temporary directory

// Bytes free to the caller on the volume of path; a UNC path gets a closing backslash.
bool GetFreeSpace(const std::string& path, ULONGLONG& freeBytes);

// Whether freeBytes satisfies required: 4 GiB or more always does, below that the low 32 bits
// are compared.
bool FreeSpaceSuffices(ULONGLONG freeBytes, DWORD required);

// The installation directory against `required`, then, when TEMP is set, the temporary
// directory against `requiredTemp`. A directory that does not exist yet is judged by its
// nearest existing ancestor; when no ancestor can be measured the directory passes.
bool CheckAvailableDiskSpace(const std::string& installationDirectory, DWORD required,
                             DWORD requiredTemp);
