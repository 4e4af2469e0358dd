// Linux errno values as the platform's error codes.
#pragma once

#include "platform/base/Types.h"

namespace sarnet {

class SystemError {
public:
    static DWORD fromErrno(int error);
    // Sets the last error from errno and returns it.
    static DWORD setFromErrno();
};

} // namespace sarnet
