#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The largest byte length whose allocation (prefix, text and terminator) still fits a DWORD.
constexpr UINT kMaxBytes = 0x7FFFFFF0u;

// Allocates room for `bytes` bytes of text; the text is left to the caller, the terminator
// is written here.
BSTR allocateBytes(UINT bytes) {
    if (bytes > kMaxBytes)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const DWORD length = bytes;
    std::memcpy(block, &length, sizeof length);
    // Two zero bytes after the text, and a third when the byte length is odd, so that the
    // string always ends in a whole zero character.
    block[sizeof(DWORD) + bytes] = 0;
    block[sizeof(DWORD) + bytes + 1] = 0;
    return reinterpret_cast<BSTR>(block + sizeof(DWORD));
}

BYTE* blockOf(BSTR bstr) {
    return reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD);
}

size_t lengthOf(const OLECHAR* psz) {
    size_t n = 0;
    while (psz[n])
        ++n;
    return n;
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    BSTR bstr = allocateBytes(ui * sizeof(OLECHAR));
    if (!bstr)
        return nullptr;
    if (strIn)
        std::memmove(bstr, strIn, ui * sizeof(OLECHAR));
    else
        std::memset(bstr, 0, ui * sizeof(OLECHAR));
    return bstr;
}

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz)
        return nullptr;
    size_t length = lengthOf(psz);
    if (length > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(length));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    BSTR bstr = allocateBytes(len);
    if (!bstr)
        return nullptr;
    auto* bytes = reinterpret_cast<BYTE*>(bstr);
    if (psz)
        std::memcpy(bytes, psz, len);
    else
        std::memset(bytes, 0, len);
    return bstr;
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (!pbstr)
        return FALSE;
    // The new text may be part of the old string, so copy before freeing.
    BSTR fresh = SysAllocStringLen(psz, len);
    if (!fresh)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr)
        return FALSE;
    if (!psz) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    size_t length = lengthOf(psz);
    if (length > kMaxBytes / sizeof(OLECHAR))
        return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(length));
}

void SysFreeString(BSTR bstrString) {
    if (bstrString)
        std::free(blockOf(bstrString));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    DWORD length;
    std::memcpy(&length, blockOf(bstr), sizeof length);
    return length;
}

UINT SysStringLen(BSTR pbstr) {
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
