/*
 * Checks ExpandPathVariables, which replaces a $ variable at the very start of a value with its
 * folder, in some cases taken from the parent path. Only one variable is expanded; a later one,
 * one not at the start, or one in lower case is left as written.
 */
#include "installer/PathVariables.h"

#include "platform/fs/Environment.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

TEST(PathVariables, VariableAtTheStartStandsForItsFolder) {
    sarnet::test::TempPrefix prefix;
    // TMP and TEMP are cleared so that $TEMP cannot come from the host's environment; the cases
    // then expect C:\WINDOWS\Temp.
    SetEnvironmentVariableA("TMP", nullptr);
    SetEnvironmentVariableA("TEMP", nullptr);
    const struct {
        const char* value;
        const char* parent;
        const char* expanded;
    } cases[] = {
        {"$SYSTEM32\\Regsvr32.exe", "", "C:\\WINDOWS\\system32\\Regsvr32.exe"},
        {"$SYSTEM32", "C:\\Parent", "C:\\WINDOWS\\system32"},
        {"$SYSTEM\\SarnetClient", "", "C:\\WINDOWS\\SarnetClient"},
        {"$SYSTEM\\SarnetClient", "D:\\Stored", "D:\\Stored\\SarnetClient"},
        {"$TEMP\\install.txt", "", "C:\\WINDOWS\\Temp\\install.txt"},
        {"$TEMP", "", "C:\\WINDOWS\\Temp\\"},
        {"$PROGRAMFILES\\Sarnet", "", "C:\\Program Files\\Sarnet"},
        // Only the first variable of the order above is expanded.
        {"$SYSTEM32\\$TEMP\\x", "", "C:\\WINDOWS\\system32\\$TEMP\\x"},
        {"$TEMP\\$SYSTEM\\x", "", "C:\\WINDOWS\\Temp\\$SYSTEM\\x"},
        // Values without a variable at their start stay as they are.
        {"C:\\Program Files\\Sarnet", "", "C:\\Program Files\\Sarnet"},
        {"C:\\$SYSTEM32\\x", "", "C:\\$SYSTEM32\\x"},
        {"", "", ""},
        {"$system32\\x", "", "$system32\\x"},
    };
    // With parent "D:\\Stored", $SYSTEM becomes "D:\\Stored\\SarnetClient", while $SYSTEM32
    // ignores "C:\\Parent" and stays under C:\WINDOWS\system32; a lone $TEMP gains a trailing
    // backslash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string value = c.value;
        ExpandPathVariables(value, c.parent);
        EXPECT_EQ(value, c.expanded);
    }
}
