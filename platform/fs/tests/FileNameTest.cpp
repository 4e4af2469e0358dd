/*
 * Table-driven checks of FileName's case-insensitive comparison, its wildcard matching and its
 * forbidden-character test; SCOPED_TRACE names the failing row so one bad case doesn't hide the
 * rest.
 */
#include "platform/fs/FileName.h"

#include <gtest/gtest.h>

namespace {

using sarnet::FileName;

TEST(FileName, ComparesIgnoringCase) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"System32", "SYSTEM32", true},
        {"file.txt", "FILE.TXT", true},
        {"caf\xc3\xa9", "CAF\xc3\x89", true},   // é / É
        {"\xc5\x93uvre", "\xc5\x92UVRE", true}, // œ / Œ
        {"a", "b", false},
        {"file", "file.", false},
        {"\xc3\xa9", "e", false},
        {"bad\xff", "BAD\xff", true},
        {"bad\xff", "bad\xfe", false},
    };
    // The rows expect letters beyond ASCII to fold as well, a trailing dot to make names differ,
    // and bytes that are not valid UTF-8 to compare as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(FileName::equalIgnoreCase(c.a, c.b), c.equal);
    }
}

TEST(FileName, MatchesWildcards) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.txt", true},
        {"*.*", "noextension", true},
        {"*.*", ".hidden", true},
        {"*.txt", "readme.TXT", true},
        {"*.txt", "readme.txt.bak", false},
        {"*.txt", "txt", false},
        {"read?e.txt", "readme.txt", true},
        {"read?e.txt", "reade.txt", false},
        {"???", "abc", true},
        {"???", "abcd", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"data.*", "data", true},
        {"data.*", "data.cab", true},
        {"data.*", "database", false},
        {"Exact.Name", "exact.name", true},
        {"Exact.Name", "exact.names", false},
    };
    // The rows expect "*.*" to match names with no dot, "data.*" to match plain "data", each ? to
    // take exactly one character, and case to be ignored throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(FileName::matches(c.pattern, c.name), c.match);
    }
}

TEST(FileName, FindsForbiddenCharacters) {
    // The tab stands for the control characters; a lone "." counts as a valid name.
    for (const char* bad : {"a<b", "a>b", "a:b", "a\"b", "a|b", "a?b", "a*b", "a\tb"}) {
        EXPECT_TRUE(FileName::hasInvalidCharacter(bad)) << bad;
    }
    for (const char* good : {"a b.txt", "caf\xc3\xa9", "x#y(1)", "."}) {
        EXPECT_FALSE(FileName::hasInvalidCharacter(good)) << good;
    }
}

} // namespace
