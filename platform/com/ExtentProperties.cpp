/*
 * Writes and reads the extent record. The record is a version and a property count, then for each
 * property a 16-bit name length, the name's UTF-16 units and a LONG value. read accepts any count
 * up to a limit, keeps only the two known names and consumes the others unused. It writes to
 * `extent` only after the whole record has been read.
 */
#include "platform/com/ExtentProperties.h"

#include "platform/com/ComErrors.h"

#include <cstdint>
#include <string>

namespace sarnet::com {

namespace {

constexpr std::uint32_t kVersion = 0x00010000;
// These limits bound what a corrupt header can make read do: at most 64 properties and 256 units
// per name.
constexpr std::uint32_t kMaxProperties = 64;
constexpr std::uint16_t kMaxNameLength = 256;
const std::u16string kWidth = u"_cx";
const std::u16string kHeight = u"_cy";

HRESULT writeBytes(IStream* stream, const void* data, ULONG size) {
    ULONG written = 0;
    const HRESULT hr = stream->Write(data, size, &written);
    if (FAILED(hr))
        return hr;
    // A short write counts as a failure even when Write itself succeeded.
    return written == size ? S_OK : STG_E_WRITEFAULT;
}

HRESULT readBytes(IStream* stream, void* data, ULONG size) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(data, size, &read);
    if (FAILED(hr))
        return hr;
    return read == size ? S_OK : STG_E_READFAULT;
}

HRESULT writeProperty(IStream* stream, const std::u16string& name, LONG value) {
    const auto length = static_cast<std::uint16_t>(name.size());
    HRESULT hr = writeBytes(stream, &length, sizeof length);
    if (SUCCEEDED(hr))
        hr = writeBytes(stream, name.data(), static_cast<ULONG>(length * sizeof(char16_t)));
    if (SUCCEEDED(hr))
        hr = writeBytes(stream, &value, sizeof value);
    return hr;
}

} // namespace

HRESULT ExtentProperties::write(IStream* stream, const SIZEL& extent) {
    // The count is always 2: the width and the height.
    const std::uint32_t header[2] = {kVersion, 2};
    HRESULT hr = writeBytes(stream, header, sizeof header);
    if (SUCCEEDED(hr))
        hr = writeProperty(stream, kWidth, extent.cx);
    if (SUCCEEDED(hr))
        hr = writeProperty(stream, kHeight, extent.cy);
    return hr;
}

HRESULT ExtentProperties::read(IStream* stream, SIZEL& extent) {
    std::uint32_t header[2] = {};
    HRESULT hr = readBytes(stream, header, sizeof header);
    if (FAILED(hr))
        return hr;
    if (header[0] != kVersion || header[1] > kMaxProperties)
        return STG_E_INVALIDHEADER;
    // The values are built in a copy. A property missing from the record keeps its old value, and
    // a failure partway through leaves `extent` untouched.
    SIZEL result = extent;
    for (std::uint32_t i = 0; i < header[1]; ++i) {
        std::uint16_t length = 0;
        hr = readBytes(stream, &length, sizeof length);
        if (FAILED(hr))
            return hr;
        if (length > kMaxNameLength)
            return STG_E_INVALIDHEADER;
        std::u16string name(length, u'\0');
        LONG value = 0;
        hr = readBytes(stream, name.data(), static_cast<ULONG>(length * sizeof(char16_t)));
        if (SUCCEEDED(hr))
            hr = readBytes(stream, &value, sizeof value);
        if (FAILED(hr))
            return hr;
        if (name == kWidth)
            result.cx = value;
        else if (name == kHeight)
            result.cy = value;
    }
    extent = result;
    return S_OK;
}

ULONGLONG ExtentProperties::size() {
    // Each property takes 2 + 3×2 + 4 = 12 bytes, so the total is 8 + 2×12 = 32 bytes.
    const ULONGLONG perProperty = sizeof(std::uint16_t) + 3 * sizeof(char16_t) + sizeof(LONG);
    return 2 * sizeof(std::uint32_t) + 2 * perProperty;
}

} // namespace sarnet::com
