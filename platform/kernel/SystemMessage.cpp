/*
 * Produces FormatMessageA text from a given string or from a fixed table of system error texts.
 * FormatMessageA picks the source and builds an Inserts reader over either a va_list or an array
 * of string pointers. It passes both to expand, which walks the message once, turning escapes and
 * %N inserts into text. The result goes into the caller's buffer, or into a LocalAlloc block whose
 * address is written through the buffer argument. Every failure returns 0, and all of them except
 * a failed allocation set the last error.
 */
#include "platform/kernel/SystemMessage.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/Memory.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Text {
    DWORD code;
    const char* text;
};

// The system's texts, one line each; FormatMessage ends them with a line break.
constexpr Text kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {18, "There are no more files."},
    {21, "The device is not ready."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of "
         "the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for "
          "%2."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015, "The registry is corrupted. The structure of one of the files containing registry "
           "data is corrupted, or the system's memory image of the file is corrupted, or the "
           "file could not be recovered because the alternate copy or log was absent or "
           "corrupted."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1020, "Cannot create a symbolic link in a registry key that already has subkeys or values."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1223, "The operation was canceled by the user."},
    {1400, "Invalid window handle."},
    {1410, "Class already exists."},
    {1411, "Class does not exist."},
    {1460, "This operation returned because the timeout period expired."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
};

// 0x80070005 becomes 5 and yields "Access is denied.", while other HRESULTs are looked up whole.
// The search is linear, and an unknown code gives nothing.
std::optional<std::string_view> systemText(DWORD code) {
    // An HRESULT made from a Win32 code has that code's text.
    if ((code & 0xFFFF0000u) == 0x80070000u) {
        code &= 0xFFFFu;
    }
    for (const auto& t : kTexts) {
        if (t.code == code) {
            return t.text;
        }
    }
    return std::nullopt;
}

// The text of insert `n` (1-based): a string from the array or the va_list.
class Inserts {
public:
    Inserts(va_list* list, const DWORD_PTR* array) : m_list(list), m_array(array) {}

    // The array is used when given. With neither source, every insert fails, and so does the whole
    // format.
    std::optional<std::string> get(unsigned n) {
        if (m_array != nullptr) {
            // Each array slot holds a string pointer, and a null one prints "(null)".
            const auto* s = reinterpret_cast<const char*>(m_array[n - 1]);
            return std::string(s != nullptr ? s : "(null)");
        }
        if (m_list == nullptr) {
            return std::nullopt;
        }
        // A va_list can only be read in order; inserts read again come from the cache.
        while (m_read.size() < n) {
            const char* s = va_arg(*m_list, const char*);
            m_read.emplace_back(s != nullptr ? s : "(null)");
        }
        return m_read[n - 1];
    }

private:
    va_list* m_list;
    const DWORD_PTR* m_array;
    std::vector<std::string> m_read;
};

// Expands escapes and inserts; nothing when an insert is needed and none is given.
std::optional<std::string> expand(std::string_view message, bool ignoreInserts, bool oneLine,
                                  Inserts& inserts) {
    std::string out;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // With oneLine, each line break becomes one space, and a \r\n pair also becomes a single
        // space; otherwise breaks pass through. The %n escape below still writes \r\n in either
        // mode.
        if (c == '\n' || c == '\r') {
            if (oneLine) {
                out += ' ';
                if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
                    ++i;
                }
            } else {
                out += c;
            }
            continue;
        }
        // A '%' that is the last character is kept as it is.
        if (c != '%' || i + 1 >= message.size()) {
            out += c;
            continue;
        }
        const char next = message[++i];
        // Up to two digits form the insert number: "%12" is insert 12, while "%123" is insert 12
        // followed by a literal '3'.
        if (next >= '1' && next <= '9') {
            unsigned n = static_cast<unsigned>(next - '0');
            std::size_t end = i + 1;
            if (end < message.size() && message[end] >= '0' && message[end] <= '9') {
                n = n * 10 + static_cast<unsigned>(message[end++] - '0');
            }
            // An optional !format! follows; inserts are strings here.
            if (end < message.size() && message[end] == '!') {
                // The whole !...! part is skipped. Without a closing '!', the rest of the message
                // is taken as the format.
                const auto close = message.find('!', end + 1);
                end = close == std::string_view::npos ? message.size() : close + 1;
            }
            if (ignoreInserts) {
                // i - 1 is the '%', so "%1!s!" is copied whole, format included.
                out.append(message.substr(i - 1, end - (i - 1)));
            } else {
                auto text = inserts.get(n);
                if (!text) {
                    return std::nullopt;
                }
                out += *text;
            }
            // end is the first unused character, and the loop's ++i moves there.
            i = end - 1;
            continue;
        }
        switch (next) {
        // %0 ends the text at once, dropping everything after it, including the line break
        // appended to system texts.
        case '0':
            return out;
        case 'n':
            out += "\r\n";
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += ' ';
            break;
        default: // %% %. %! and any other character stand for themselves
            out += next;
            break;
        }
    }
    return out;
}

} // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    // A null buffer fails even with FORMAT_MESSAGE_ALLOCATE_BUFFER, where it must point at the
    // LPSTR to fill.
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string message;
    // FORMAT_MESSAGE_FROM_STRING is checked first, so it wins over FORMAT_MESSAGE_FROM_SYSTEM. A
    // code without text, or a request for neither source, ends with ERROR_MR_MID_NOT_FOUND.
    if ((flags & FORMAT_MESSAGE_FROM_STRING) != 0) {
        if (source == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        message = static_cast<const char*>(source);
    } else if (auto text = (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0 ? systemText(messageId)
                                                                     : std::nullopt) {
        message = std::string(*text) + "\r\n";
    } else {
        // Modules carry no message tables here.
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    Inserts inserts((flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0 ? nullptr : arguments,
                    (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0
                        ? reinterpret_cast<const DWORD_PTR*>(arguments)
                        : nullptr);
    // Only a width of 0xFF, the whole mask, joins lines; any other width value leaves the breaks
    // as they are.
    const auto text =
        expand(message, (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0,
               (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK, inserts);
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto length = static_cast<DWORD>(text->size());
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // size is a minimum here: a 20-character text with size 0 gets a 21-byte block, and with
        // size 64 a 64-byte one. The returned length leaves out the terminator.
        const SIZE_T bytes = (length + 1 > size ? length + 1 : size);
        auto* block = static_cast<LPSTR>(LocalAlloc(LMEM_FIXED, bytes));
        // A failed allocation returns 0 without setting an error here.
        if (block == nullptr) {
            return 0;
        }
        std::memcpy(block, text->c_str(), length + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return length;
    }
    // Without allocation, size must count the terminator, so 20 characters need at least 21.
    if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text->c_str(), length + 1);
    return length;
}
