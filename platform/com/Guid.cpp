/*
 * Converts GUIDs to and from the braced text form {8-4-4-4-12} and builds the COM string functions
 * on top of it. parseGuid takes narrow or UTF-16 text through one template and writes its output
 * only on success. StringFromCLSID and StringFromIID allocate with CoTaskMemAlloc, so the caller
 * frees the result. CoCreateGuid makes random version-4 identifiers from a per-thread generator.
 */
#include "platform/com/Guid.h"

#include "platform/com/TaskMemory.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// 38 = 32 hex digits + 4 hyphens + 2 braces.
constexpr size_t kGuidTextLength = 38; // {8-4-4-4-12}

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Reads `digits` hex digits at text[pos]; false on anything else.
template <typename Text>
bool readHex(const Text& text, size_t pos, size_t digits, std::uint64_t& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        // Digits are read most significant first: "1A" yields 0x1A.
        int digit = hexValue(static_cast<char32_t>(text[pos + i]));
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

template <typename Text>
bool parseGuid(const Text& text, GUID& guid) {
    // The exact length and all punctuation are checked before any digit is read. Upper- and
    // lowercase hex are both accepted.
    if (text.size() != kGuidTextLength || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return false;
    std::uint64_t value;
    GUID result{};
    if (!readHex(text, 1, 8, value))
        return false;
    result.Data1 = static_cast<DWORD>(value);
    if (!readHex(text, 10, 4, value))
        return false;
    result.Data2 = static_cast<WORD>(value);
    if (!readHex(text, 15, 4, value))
        return false;
    result.Data3 = static_cast<WORD>(value);
    // The last two groups hold the 8 bytes of Data4: two bytes before the hyphen at 24, then six
    // after it.
    static constexpr size_t kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        if (!readHex(text, kBytePositions[i], 2, value))
            return false;
        result.Data4[i] = static_cast<BYTE>(value);
    }
    guid = result;
    return true;
}

std::u16string_view viewOf(LPCOLESTR text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

HRESULT allocateText(REFGUID guid, LPOLESTR* out) {
    if (!out)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    // The return value is ignored because the buffer is exactly 39 units, which is just enough.
    StringFromGUID2(guid, *out, static_cast<int>(kGuidTextLength + 1));
    return S_OK;
}

} // namespace

namespace sarnet::com {

std::string guidToString(REFGUID guid) {
    char text[kGuidTextLength + 1];
    // Fields are printed as numbers, uppercase and zero-padded, so the text does not depend on how
    // the GUID is laid out in memory.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool guidFromString(std::string_view text, GUID& guid) {
    return parseGuid(text, guid);
}

bool guidFromString(std::u16string_view text, GUID& guid) {
    return parseGuid(text, guid);
}

} // namespace sarnet::com

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // The buffer needs 38 characters plus the terminator, 39 in all. Anything smaller returns 0
    // and writes nothing.
    if (!lpsz || cchMax < static_cast<int>(kGuidTextLength + 1))
        return 0;
    std::string text = sarnet::com::guidToString(rguid);
    // The condition i <= 38 copies the terminator too.
    for (size_t i = 0; i <= kGuidTextLength; ++i)
        lpsz[i] = static_cast<OLECHAR>(text.c_str()[i]);
    return static_cast<int>(kGuidTextLength + 1);
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    return allocateText(rclsid, lplpsz);
}

HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) {
    return allocateText(rclsid, lplpsz);
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (!lpiid)
        return E_INVALIDARG;
    // A missing string names no interface: IID_NULL.
    if (!lpsz) {
        *lpiid = GUID_NULL;
        return S_OK;
    }
    return parseGuid(viewOf(lpsz), *lpiid) ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!pclsid)
        return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = GUID_NULL;
        return S_OK;
    }
    std::u16string_view text = viewOf(lpsz);
    if (parseGuid(text, *pclsid))
        return S_OK;
    // Text that does not even start like a class identifier may be a program identifier.
    if (!text.empty() && text[0] != u'{' && SUCCEEDED(CLSIDFromProgID(lpsz, pclsid)))
        return S_OK;
    *pclsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (!pguid)
        return E_INVALIDARG;
    // Seeded once per thread from random_device. Because each thread has its own generator, no
    // locking is needed.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t high = generator();
    std::uint64_t low = generator();
    BYTE bytes[16];
    std::memcpy(bytes, &high, 8);
    std::memcpy(bytes + 8, &low, 8);
    // A random (version 4, variant 1) identifier.
    bytes[7] = static_cast<BYTE>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);
    // The 16 bytes are copied into the fields in memory order: 4, then 2, then 2, then 8.
    std::memcpy(&pguid->Data1, bytes, 4);
    std::memcpy(&pguid->Data2, bytes + 4, 2);
    std::memcpy(&pguid->Data3, bytes + 6, 2);
    std::memcpy(pguid->Data4, bytes + 8, 8);
    return S_OK;
}
