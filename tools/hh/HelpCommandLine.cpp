/*
 * Parses a help viewer's command line into options, a file and a topic, each helper consuming from
 * the front of one shared `rest` view. The program name is dropped first. Each following word that
 * starts with '-' becomes an option, and "-mapid", in any case, also takes the word after it. What
 * remains, with its trailing blanks and line ends trimmed, is split at the first "::" into the
 * file and the topic.
 */
#include "tools/hh/HelpCommandLine.h"

#include <strings.h>

namespace sarnet::tools {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

void skipBlanks(std::string_view& text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
}

std::string_view takeWord(std::string_view& text) {
    size_t end = 0;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// The program's name: quoted, or up to the first blank.
void skipProgram(std::string_view& text) {
    skipBlanks(text);
    if (!text.empty() && text.front() == '"') {
        const size_t close = text.find('"', 1);
        // An opening quote with no closing quote consumes the whole rest of the line, which leaves
        // no options and no file.
        text.remove_prefix(close == std::string_view::npos ? text.size() : close + 1);
    } else {
        takeWord(text);
    }
}

} // namespace

HelpCommandLine HelpCommandLine::parse(std::string_view commandLine) {
    HelpCommandLine result;
    std::string_view rest = commandLine;
    skipProgram(rest);
    skipBlanks(rest);
    while (!rest.empty() && rest.front() == '-') {
        std::string option(takeWord(rest));
        skipBlanks(rest);
        // The map id names a topic by number and takes the next word.
        if (strcasecmp(option.c_str(), "-mapid") == 0 && !rest.empty()) {
            option += " ";
            option += takeWord(rest);
            skipBlanks(rest);
        }
        result.options.push_back(std::move(option));
    }
    // Only the end is trimmed, so "HH C:\Web Client\a.chm  " keeps its inner blank and yields
    // "C:\Web Client\a.chm".
    while (!rest.empty() && (isBlank(rest.back()) || rest.back() == '\r' || rest.back() == '\n'))
        rest.remove_suffix(1);
    // With no "::", npos makes substr take everything as the file and the topic stays empty.
    const size_t topic = rest.find("::");
    result.file = std::string(rest.substr(0, topic));
    if (topic != std::string_view::npos)
        result.topic = std::string(rest.substr(topic + 2));
    return result;
}

} // namespace sarnet::tools
