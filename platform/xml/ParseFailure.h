// Why a document could not be loaded: what the parse error object reports.
#pragma once

#include "platform/base/Types.h"

#include <string>

namespace sarnet::xml {

struct ParseFailure {
    HRESULT errorCode = 0;
    std::string reason; // UTF-8
    std::string url;    // UTF-8; empty for loadXML
    LONG line = 0;
    LONG linePosition = 0;
};

} // namespace sarnet::xml
