/*
 * Converts between BSTRs and std::string in the thread's ANSI code page, each way with two calls:
 * first ask for the needed size, then convert into a buffer of exactly that size.
 */
#include "utility/BstrAnsi.h"

#include "platform/nls/Conversions.h"

#include <vector>

std::string BstrAnsi::toAnsi(BSTR text) {
    // A null BSTR has length 0, so it takes the same empty return as an empty one.
    const int wideLength = static_cast<int>(SysStringLen(text));
    if (wideLength == 0)
        return {};
    const int size =
        WideCharToMultiByte(CP_THREAD_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    // The explicit length keeps the terminator out of the result: L"abc" gives size 3 and a
    // 3-character string.
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, wideLength, result.data(), size, nullptr, nullptr);
    return result;
}

BSTR BstrAnsi::toBstr(const std::string& text) {
    if (text.empty())
        return SysAllocStringLen(nullptr, 0);
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return SysAllocStringLen(nullptr, 0);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (result)
        MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, result, size);
    return result;
}
