/*
 * Parses pagehost's command line: options come first, the first other argument is the script, and
 * everything after it is handed to the script as arguments. A --window value becomes the browser's
 * view rectangle, and a missing --url is built from the script's absolute path.
 */
#include "host/PageHostOptions.h"

#include <charconv>
#include <filesystem>

namespace sarnet::host {

namespace {

// "10,20,800,600" gives RECT{10, 20, 810, 620}; spaces, a plus sign, or missing or extra fields
// make it fail.
bool parseWindow(const std::string& text, RECT& view) {
    long values[4];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc() || (i < 3 && (next == end || *next != ',')))
            return false;
        p = i < 3 ? next + 1 : next;
    }
    // The bounds refuse zero or negative sizes and keep x + width and y + height well within a
    // LONG.
    if (p != end || values[2] <= 0 || values[3] <= 0 || values[2] > 100000 || values[3] > 100000 ||
        values[0] < -100000 || values[0] > 100000 || values[1] < -100000 || values[1] > 100000)
        return false;
    view = RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                static_cast<LONG>(values[0] + values[2]), static_cast<LONG>(values[1] + values[3])};
    return true;
}

} // namespace

const char* PageHostOptions::usage() {
    return "usage: pagehost [--url PAGE_URL] [--window X,Y,W,H] SCRIPT.js [ARGS...]";
}

std::optional<PageHostOptions> PageHostOptions::parse(const std::vector<std::string>& args,
                                                      std::string& error) {
    PageHostOptions options;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A repeated option takes its last value, and the value may itself start with "--".
        if (arg == "--url" || arg == "--window") {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            const std::string& value = args[++i];
            if (arg == "--url") {
                options.url = value;
            } else if (!parseWindow(value, options.view)) {
                error = "--window wants X,Y,W,H with a positive width and height, not \"" + value +
                        "\"";
                return std::nullopt;
            }
        } else if (arg == "--") {
            // "--" ends the options, so a script whose name starts with "--" can still be given.
            ++i;
            break;
        } else if (arg.starts_with("--")) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            // "a.js --url x" hands --url and x to the script, since options stop at the first
            // plain argument.
            break;
        }
    }
    if (i >= args.size()) {
        error = "no script given";
        return std::nullopt;
    }
    options.script = args[i];
    options.arguments.assign(args.begin() + static_cast<long>(i) + 1, args.end());
    if (options.url.empty()) {
        // Without a URL the page comes from its file.
        std::error_code ec;
        const auto path = std::filesystem::absolute(options.script, ec);
        // If the path cannot be made absolute, the script path is used as given.
        options.url = "file://" + (ec ? options.script : path.string());
    }
    return options;
}

} // namespace sarnet::host
