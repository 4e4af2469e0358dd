/*
 * Converts between one command-line string and an argument list. split() and programName() read
 * the first argument with readProgram(), where quotes only group. The remaining arguments go
 * through readArgument(), which applies the backslash and quote rules. join() writes the program
 * name with plain quotes and each other argument through quote(), producing text that split()
 * reads back.
 */
#include "platform/kernel/CommandLine.h"

namespace sarnet {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first argument: up to the closing quote when it starts with one, else to a blank.
std::size_t readProgram(std::string_view line, std::size_t pos, std::string& out) {
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            quoted = !quoted;
        } else if (isBlank(c) && !quoted) {
            break;
        } else {
            out += c;
        }
    }
    return pos;
}

std::size_t readArgument(std::string_view line, std::size_t pos, std::string& out) {
    bool quoted = false;
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == '\\') {
            // Counts the run of backslashes. For example, three before a quote give one backslash
            // and a literal quote. Two give one backslash and leave the quote to toggle grouping
            // on the next pass.
            std::size_t count = 0;
            while (pos < line.size() && line[pos] == '\\') {
                ++count;
                ++pos;
            }
            if (pos < line.size() && line[pos] == '"') {
                out.append(count / 2, '\\');
                if (count % 2 == 1) {
                    out += '"';
                    ++pos;
                }
            } else {
                out.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes, "" gives one quote and grouping stays on. Outside quotes, "" opens
            // and closes a group, adding nothing.
            if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
                out += '"';
                pos += 2;
                continue;
            }
            quoted = !quoted;
            ++pos;
            continue;
        }
        if (isBlank(c) && !quoted) {
            break;
        }
        out += c;
        ++pos;
    }
    return pos;
}

} // namespace

std::vector<std::string> CommandLine::split(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) {
        ++pos;
    }
    // An empty or all-blank line gives no arguments, not one empty argument.
    if (pos >= line.size()) {
        return arguments;
    }
    // A leading "" still yields an argument: the empty program name.
    arguments.emplace_back();
    pos = readProgram(line, pos, arguments.back());
    for (;;) {
        while (pos < line.size() && isBlank(line[pos])) {
            ++pos;
        }
        if (pos >= line.size()) {
            break;
        }
        arguments.emplace_back();
        pos = readArgument(line, pos, arguments.back());
    }
    return arguments;
}

std::string CommandLine::programName(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) {
        ++pos;
    }
    std::string program;
    readProgram(line, pos, program);
    return program;
}

std::string CommandLine::quote(std::string_view argument) {
    // An empty argument has to be written as "" or split() would drop it.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes before a quote are doubled and one more escapes the quote. For example,
            // a\"b becomes "a\\\"b".
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string CommandLine::join(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        // The program name knows no escapes: it is only quoted.
        line += i == 0 && arguments[0].find('"') == std::string::npos &&
                        arguments[0].find_first_of(" \t") != std::string::npos
                    ? "\"" + arguments[0] + "\""
                    : quote(arguments[i]);
    }
    return line;
}

} // namespace sarnet
