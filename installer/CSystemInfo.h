// The Windows platform and product type of the workstation, as the control reports them in its
// Platform property and as the SSL set-up chooses by.
#pragma once

#include "platform/kernel/Version.h"

#include <string>

class CSystemInfo {
public:
    // Reads the version with GetVersionExA and, on NT, the product type from the registry.
    CSystemInfo();
    // Classifies a version already read; on NT the product type still comes from the registry.
    explicit CSystemInfo(const OSVERSIONINFOA& version);

    bool isWin32s = false;
    bool isWin95 = false;
    bool isWin98 = false;
    bool isNT4 = false;
    bool isNT5 = false;
    bool isWorkstation = false;
    bool isServer = false;
    std::string platformName;
    std::string productType;

private:
    void classify(const OSVERSIONINFOA& version);
    void readProductType();
};
