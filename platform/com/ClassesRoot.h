// Reading the class registrations under HKEY_CLASSES_ROOT.
#pragma once

#include "platform/base/Types.h"

#include <optional>
#include <string>

namespace sarnet::com {

class ClassesRoot {
public:
    // The string value `valueName` (null or "" for the default value) of HKCR\<subKey>; nothing
    // when the key or value is missing or holds no string.
    static std::optional<std::string> readString(const std::string& subKey, const char* valueName);
    static bool keyExists(const std::string& subKey);
    // Creates HKCR\<subKey> as needed and sets its string value `valueName` (null or "" for the
    // default value); a Win32 error code.
    static LONG writeString(const std::string& subKey, const char* valueName,
                            const std::string& value);
    // Removes HKCR\<subKey> with everything below it; ERROR_SUCCESS also when it was missing.
    static LONG deleteTree(const std::string& subKey);
};

} // namespace sarnet::com
