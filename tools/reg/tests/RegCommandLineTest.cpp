/*
 * Checks RegCommandLine::parse against sample argument lists: that each operation accepts its own
 * options in either prefix and any case, and that option lists an operation does not take, missing
 * arguments and repeated or conflicting options are refused with a syntax error.
 */
#include "tools/reg/RegCommandLine.h"

#include <gtest/gtest.h>

using sarnet::reg::RegCommandLine;

namespace {

// One command object is reused across the parses, so each expectation checks only fields the
// latest line sets.
TEST(RegCommandLine, AcceptsTheOptionsOfEachOperation) {
    RegCommandLine command;
    std::string error;
    ASSERT_TRUE(RegCommandLine::parse(
        {"ADD", "HKCU\\Software\\X", "-V", "n", "/t", "REG_DWORD", "/D", "5", "/f"}, command,
        error))
        << error;
    EXPECT_EQ(command.operation, RegCommandLine::Operation::Add);
    EXPECT_EQ(command.key, "HKCU\\Software\\X");
    EXPECT_EQ(command.valueName, "n");
    EXPECT_EQ(command.type, "REG_DWORD");
    EXPECT_EQ(command.data, "5");
    EXPECT_TRUE(command.force);

    ASSERT_TRUE(RegCommandLine::parse({"query", "HKLM", "/ve", "/s"}, command, error)) << error;
    EXPECT_EQ(command.valueName, "");
    EXPECT_TRUE(command.recursive);

    ASSERT_TRUE(RegCommandLine::parse({"delete", "HKLM\\X", "/va"}, command, error)) << error;
    EXPECT_TRUE(command.allValues);
    EXPECT_FALSE(command.force);

    // For ADD, /s takes a single separator character instead of meaning recursive.
    ASSERT_TRUE(RegCommandLine::parse({"add", "HKLM\\X", "/s", "#", "/v", "m"}, command, error));
    EXPECT_EQ(command.separator, '#');
}

TEST(RegCommandLine, RefusesWhatTheOperationDoesNotTake) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"copy", "HKLM\\X"},
        {"query"},
        {"query", "HKLM\\X", "/v"},
        {"query", "HKLM\\X", "/v", "a", "/ve"},
        {"query", "HKLM\\X", "/f"},
        {"query", "HKLM\\X", "/d", "x"},
        {"query", "HKLM\\X", "HKLM\\Y"},
        {"add", "HKLM\\X", "/va"},
        {"add", "HKLM\\X", "/t"},
        {"add", "HKLM\\X", "/d", "1", "/d", "2"},
        {"add", "HKLM\\X", "/s", "ab"},
        {"delete", "HKLM\\X", "/ve", "/va"},
        {"delete", "HKLM\\X", "/t", "REG_SZ"},
        {"delete", "HKLM\\X", "/x"},
    };
    for (const auto& arguments : cases) {
        RegCommandLine command;
        std::string error;
        std::string line;
        for (const auto& argument : arguments) {
            line += argument + " ";
        }
        EXPECT_FALSE(RegCommandLine::parse(arguments, command, error)) << line;
        // Every refusal must begin its message with "Invalid syntax."; rfind at position 0 tests
        // for that prefix.
        EXPECT_EQ(error.rfind("Invalid syntax.", 0), 0u) << line << ": " << error;
    }
}

} // namespace
