// The calling thread's last failure text (InternetGetLastResponseInfoA).
#pragma once

#include "platform/base/Types.h"

#include <string>

namespace sarnet {

class LastResponseInfo {
public:
    static void set(DWORD error, std::string text);
    static DWORD error();
    static const std::string& text();
};

} // namespace sarnet
