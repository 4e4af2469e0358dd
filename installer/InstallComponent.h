// One component line of an install script: a file that the installer downloads or extracts,
// and perhaps registers.
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <vector>

struct InstallComponent {
    std::string name;          // file name as written before the comma
    std::string fullPath;      // expanded destination directory, a backslash and name
    bool selfRegister = false; // registered after installation, unregistered on removal
    bool isCabinet = false;    // first line of a "[cab]" block: downloaded, extracted, deleted
    bool inCabinet = false;    // later line of a "[cab]" block: comes out of the cabinet
    DWORD serverSize = 0;      // size on the server, filled by the server check
};

// The component list, in script order; each entry is owned by the list.
using InstallComponentList = std::vector<std::unique_ptr<InstallComponent>>;
