/*
 * Converts between registry value types and data and their text: type names, what queries print
 * and what the command line gives. kTypes maps type numbers to names both ways, while its addable
 * flag limits which names typeFromName accepts. format turns stored bytes into display text and
 * parse turns command-line text into the bytes to store. Both choose by type and treat anything
 * that is not a string, number or string list as hex bytes. Numbers are read and written
 * little-endian, apart from REG_DWORD_BIG_ENDIAN, which format reads high byte first.
 */
#include "tools/reg/RegValueText.h"

#include <cstdint>
#include <cstdio>
#include <strings.h>

namespace sarnet::reg {
namespace {

struct TypeName {
    DWORD type;
    const char* name;
    bool addable;
};

// typeName searches every entry, so any listed type prints by name; typeFromName only returns
// types whose addable flag is true.
constexpr TypeName kTypes[] = {
    {REG_NONE, "REG_NONE", true},
    {REG_SZ, "REG_SZ", true},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ", true},
    {REG_BINARY, "REG_BINARY", true},
    {REG_DWORD, "REG_DWORD", true},
    {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN", false},
    {REG_LINK, "REG_LINK", false},
    {REG_MULTI_SZ, "REG_MULTI_SZ", true},
    {8, "REG_RESOURCE_LIST", false},
    {9, "REG_FULL_RESOURCE_DESCRIPTOR", false},
    {10, "REG_RESOURCE_REQUIREMENTS_LIST", false},
    {REG_QWORD, "REG_QWORD", true},
};

// 24 characters hold "0x", sixteen hex digits and the terminator.
std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Little-endian number from up to `width` bytes; missing bytes count as zero.
std::uint64_t littleEndian(std::string_view data, std::size_t width) {
    // Example: the bytes 01 02 with width 4 give 0x0201.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width && i < data.size(); ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    }
    return value;
}

std::string upToTerminator(std::string_view data) {
    // With no terminator in the data the whole data is taken.
    return std::string(data.substr(0, data.find('\0')));
}

// Each byte becomes two upper-case digits, high nibble first: 0xAB gives "AB".
std::string hexBytes(std::string_view data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

std::string stringList(std::string_view data) {
    std::string text;
    bool first = true;
    while (!data.empty()) {
        const std::size_t end = data.find('\0');
        const std::string_view item = data.substr(0, end);
        // The first empty item ends the list, so "a\0b\0\0" prints as a, a backslash-zero, then b.
        if (item.empty()) {
            break;
        }
        if (!first) {
            text += "\\0";
        }
        text += item;
        first = false;
        if (end == std::string_view::npos) {
            break;
        }
        data.remove_prefix(end + 1);
    }
    return text;
}

bool parseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
    int base = 10;
    // The prefix counts only with a digit after it, so "0x" alone is read as decimal and fails at
    // the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        // Rejects a digit that would take value past limit, without overflowing: with limit
        // 0xffffffff, "4294967295" passes, since 429496729 is not above (4294967295 - 5) / 10, but
        // "4294967296" fails, since 429496729 is above 429496728.
        if (value >
            (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
            return false;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return true;
}

// Odd lengths are refused; empty text gives no bytes and succeeds.
bool parseHexBytes(std::string_view text, std::string& data) {
    if (text.size() % 2 != 0) {
        return false;
    }
    data.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::uint64_t byte = 0;
        // Each pair is read as a hexadecimal number no greater than 0xff; a non-hex character
        // fails the whole text.
        if (!parseNumber("0x" + std::string(text.substr(i, 2)), 0xff, byte)) {
            return false;
        }
        data += static_cast<char>(byte);
    }
    return true;
}

std::string parseStringList(std::string_view text, char separator) {
    std::string data;
    if (!text.empty()) {
        std::string_view rest = text;
        // With '\0' the mark is the two characters backslash and zero, as typed on a command line.
        const std::string_view mark =
            separator == '\0' ? std::string_view("\\0", 2) : std::string_view(&separator, 1);
        while (true) {
            const std::size_t end = rest.find(mark);
            data += rest.substr(0, end);
            data += '\0';
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + mark.size());
        }
    }
    // Each item carries its own terminator and the list one more: "a#b" with '#' becomes a, NUL,
    // b, NUL, NUL, while empty text becomes a lone NUL.
    data += '\0';
    return data;
}

} // namespace

std::string RegValueText::typeName(DWORD type) {
    for (const auto& entry : kTypes) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return hex(type);
}

bool RegValueText::typeFromName(std::string_view name, DWORD& type) {
    for (const auto& entry : kTypes) {
        if (entry.addable && name.size() == std::char_traits<char>::length(entry.name) &&
            ::strncasecmp(name.data(), entry.name, name.size()) == 0) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

std::string RegValueText::format(DWORD type, std::string_view data) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_LINK:
        return upToTerminator(data);
    case REG_DWORD:
        return hex(littleEndian(data, 4));
    case REG_DWORD_BIG_ENDIAN: {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // Missing bytes come in as zeros at the low end: one byte 01 gives 0x1000000.
            value = (value << 8) | (i < data.size() ? static_cast<unsigned char>(data[i]) : 0u);
        }
        return hex(value);
    }
    case REG_QWORD:
        return hex(littleEndian(data, 8));
    case REG_MULTI_SZ:
        return stringList(data);
    default:
        return hexBytes(data);
    }
}

bool RegValueText::parse(DWORD type, std::string_view text, char separator, std::string& data,
                         std::string& error) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        data.assign(text);
        data += '\0';
        return true;
    case REG_DWORD:
    case REG_QWORD: {
        const bool dword = type == REG_DWORD;
        std::uint64_t value = 0;
        // Empty text stores zero rather than failing.
        if (text.empty()) {
            value = 0;
        } else if (!parseNumber(text, dword ? 0xffffffffu : UINT64_MAX, value)) {
            error = "Invalid data for " + typeName(type) + ": \"" + std::string(text) +
                    "\" is not a " + (dword ? "32" : "64") + "-bit number.";
            return false;
        }
        // Stored low byte first: 0x102 as REG_DWORD becomes 02 01 00 00.
        data.assign(dword ? 4 : 8, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
        return true;
    }
    case REG_MULTI_SZ:
        data = parseStringList(text, separator);
        return true;
    // REG_BINARY, REG_NONE and any other type take their data as hex bytes.
    default:
        if (!parseHexBytes(text, data)) {
            error = "Invalid data for " + typeName(type) + ": \"" + std::string(text) +
                    "\" is not a sequence of hexadecimal bytes.";
            return false;
        }
        return true;
    }
}

} // namespace sarnet::reg
