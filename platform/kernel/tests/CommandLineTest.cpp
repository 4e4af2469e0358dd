/*
 * Checks CommandLine: split() against a table of lines and expected arguments, programName() on
 * quoted and plain first words, and join() by splitting its output back.
 */
#include "platform/kernel/CommandLine.h"

#include <gtest/gtest.h>

using sarnet::CommandLine;
using Arguments = std::vector<std::string>;

TEST(CommandLine, SplitsAsTheRuntimeDoes) {
    struct Case {
        const char* line;
        Arguments arguments;
    };
    // Backslashes are literal unless a quote follows them: 2n of them before a quote give n
    // backslashes and the quote opens or closes quoting, while 2n+1 give n and a literal quote, so
    // "a\\"b c" yields "a\b c".
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {R"(prog /s   "C:\dir x\file.dll")", {"prog", "/s", R"(C:\dir x\file.dll)"}},
        {R"("C:\Program Files\x.exe" arg)", {R"(C:\Program Files\x.exe)", "arg"}},
        // The program name knows no escapes.
        {R"(C:\dir\"quoted part"\x.exe a)", {R"(C:\dir\quoted part\x.exe)", "a"}},
        {R"(p a\\\b)", {"p", R"(a\\\b)"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p a"b c"d e)", {"p", "ab cd", "e"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        {R"(p trailing\)", {"p", R"(trailing\)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CommandLine::split(c.line), c.arguments);
    }
}

TEST(CommandLine, ProgramNameIsTheFirstWordOrTheQuotedText) {
    // Leading blanks are skipped, and a quoted name keeps its spaces.
    EXPECT_EQ(CommandLine::programName(R"(  "C:\a b\c.exe" x)"), R"(C:\a b\c.exe)");
    EXPECT_EQ(CommandLine::programName("HH C:\\help.chm"), "HH");
    EXPECT_EQ(CommandLine::programName(""), "");
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
    const Arguments cases[] = {
        {"prog"},
        {"C:\\Program Files\\x.exe", "a b", "", "q\"uote", "back\\slash\\", "tail \\\\"},
        {"p", "\\\\server\\share", "\"", "\\\""},
    };
    for (const auto& arguments : cases) {
        // Round trip: join() must quote and escape empty arguments, embedded quotes and trailing
        // backslashes so that split() returns them unchanged.
        const std::string line = CommandLine::join(arguments);
        SCOPED_TRACE(line);
        EXPECT_EQ(CommandLine::split(line), arguments);
    }
}
