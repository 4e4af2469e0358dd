/*
 * Checks FormatMessageA against fixed English system texts, failure cases with their last errors,
 * string templates with inserts and escapes, and a result buffer the call allocates and LocalFree
 * releases. systemText wraps the buffer and flags so each case is one table row.
 */
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Returns exactly the characters FormatMessageA reports. On failure the length is 0, so the result
// is an empty string, which the failure test relies on.
std::string systemText(DWORD code, DWORD flags = 0) {
    char buffer[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | flags, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof(buffer), nullptr);
    return std::string(buffer, length);
}

} // namespace

TEST(SystemMessage, SystemCodesHaveTheirTexts) {
    struct Case {
        DWORD code;
        DWORD flags;
        const char* text;
    };
    // An HRESULT code gives the same text as its Win32 counterpart. With IGNORE_INSERTS the %1
    // stays literal, and with MAX_WIDTH_MASK the trailing line break becomes one space.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, 0, "The system cannot find the file specified.\r\n"},
        {ERROR_ACCESS_DENIED, 0, "Access is denied.\r\n"},
        {static_cast<DWORD>(E_ACCESSDENIED), 0, "Access is denied.\r\n"},
        {static_cast<DWORD>(E_FAIL), 0, "Unspecified error\r\n"},
        {ERROR_BAD_EXE_FORMAT, FORMAT_MESSAGE_IGNORE_INSERTS,
         "%1 is not a valid Win32 application.\r\n"},
        {ERROR_MOD_NOT_FOUND, FORMAT_MESSAGE_MAX_WIDTH_MASK,
         "The specified module could not be found. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(systemText(c.code, c.flags), c.text);
    }
}

TEST(SystemMessage, CodesWithoutASystemTextFail) {
    // WinINet's codes have no system text; callers fall back to their own.
    for (DWORD code : {12029u, 12002u, 12157u, 99999u}) {
        SetLastError(0);
        EXPECT_EQ(systemText(code), "") << code;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    }
    // Eight bytes cannot hold the access-denied text, so the call must fail rather than cut it
    // short.
    char buffer[8] = {};
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buffer,
                             sizeof(buffer), nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, nullptr, 0, nullptr), 0u);
}

TEST(SystemMessage, StringMessagesTakeInsertsAndEscapes) {
    const char* words[] = {"first", "second"};
    char buffer[128] = {};
    // Traced: %2 takes "second", %1!s! takes "first", %n gives CR LF, %% gives one percent and %.
    // a period, and %0 ends the output, so "ignored" never appears.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                        "%2 and %1!s!%n100%% %.%0ignored", 0, 0, buffer,
                                        sizeof(buffer), reinterpret_cast<va_list*>(words));
    EXPECT_EQ(std::string(buffer, length), "second and first\r\n100% .");

    // Without arguments an insert cannot be filled.
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1", 0, 0, buffer, sizeof(buffer), nullptr),
        0u);
}

TEST(SystemMessage, AllocatedBufferIsFreedWithLocalFree) {
    LPSTR text = nullptr;
    // With ALLOCATE_BUFFER the buffer argument receives the new pointer, hence the address of text
    // cast to LPSTR.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                       ERROR_INVALID_PARAMETER, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), "The parameter is incorrect.\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);
}
