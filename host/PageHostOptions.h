// The command line of pagehost:
//   pagehost [--url PAGE_URL] [--window X,Y,W,H] SCRIPT.js [ARGS...]
#pragma once

#include "platform/base/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace sarnet::host {

struct PageHostOptions {
    std::string url;
    RECT view{0, 0, 1024, 768}; // left, top, right, bottom in the browser window
    std::string script;
    std::vector<std::string> arguments;

    // The options, or nullopt with `error` saying what is wrong.
    static std::optional<PageHostOptions> parse(const std::vector<std::string>& args,
                                                std::string& error);
    static const char* usage();
};

} // namespace sarnet::host
