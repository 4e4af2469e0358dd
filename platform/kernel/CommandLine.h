// Command lines as the platform's programs see them: one string that the program splits
// into arguments itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sarnet {

class CommandLine {
public:
    // Splits as the C runtime does: blanks and tabs separate arguments; quotes group; 2n
    // backslashes before a quote give n backslashes and the quote groups, 2n+1 give n and a
    // literal quote; other backslashes are literal; "" inside quotes is a literal quote. The
    // program name (the first argument) ends at the closing quote or the first blank and
    // knows no escapes.
    static std::vector<std::string> split(std::string_view commandLine);

    // The program name as written: the quoted text, or the text up to the first blank.
    static std::string programName(std::string_view commandLine);

    // Quotes arguments so that split() gives them back.
    static std::string join(const std::vector<std::string>& arguments);

private:
    static std::string quote(std::string_view argument);
};

} // namespace sarnet
