// LoadIcon: the group icon resource names one icon resource per image; the image closest to the
// standard icon size (the deepest colour among equals) becomes the icon, at the standard size.
#include "platform/user/Icons.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/Resource.h"
#include "platform/nls/Ansi.h"
#include "platform/user/Icon.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using sarnet::Icon;

namespace {

// Byte sizes of the group header (reserved, type, count), of each group directory entry, and of
// the bitmap info header an icon image starts with.
constexpr std::size_t kGroupHeader = 6;
constexpr std::size_t kGroupEntry = 14;
constexpr std::size_t kBitmapHeader = 40;
// Only these four bytes are compared to recognise a PNG image.
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G'};

unsigned read16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

std::uint32_t read32(const unsigned char* p) {
    return read16(p) | (static_cast<std::uint32_t>(read16(p + 2)) << 16);
}

struct GroupEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    unsigned id = 0;
};

// Null when the module has no such resource; otherwise size is set to the resource's byte count.
const unsigned char* resourceData(HMODULE module, LPCSTR name, LPCSTR type, DWORD& size) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr)
        return nullptr;
    size = SizeofResource(module, found);
    return static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
}

// The entry of the group that suits the standard icon size best.
std::optional<GroupEntry> bestEntry(const unsigned char* group, DWORD size, int wanted) {
    // A group starts with a zero word and a type word of 1; anything else, or fewer than six
    // bytes, is not a usable group.
    if (size < kGroupHeader || read16(group) != 0 || read16(group + 2) != 1)
        return std::nullopt;
    const unsigned count = read16(group + 4);
    // Every entry must lie inside the resource: three entries need 6 + 3 * 14 = 48 bytes.
    if (count == 0 || kGroupHeader + count * kGroupEntry > size)
        return std::nullopt;
    std::optional<GroupEntry> best;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = group + kGroupHeader + i * kGroupEntry;
        // A width or height byte of 0 stands for 256; the colour depth sits at offset 6 and the
        // image resource id at offset 12.
        GroupEntry entry{e[0] == 0 ? 256 : e[0], e[1] == 0 ? 256 : e[1],
                         static_cast<int>(read16(e + 6)), read16(e + 12)};
        const auto distance = [wanted](const GroupEntry& g) { return std::abs(g.width - wanted); };
        // Only width counts toward closeness; on equal distance the deeper image wins, and on
        // equal depth the earlier one stays. With wanted 32 and entries 16x16, 32x32 at 4 bits and
        // 32x32 at 32 bits, the last is picked.
        if (!best || distance(entry) < distance(*best) ||
            (distance(entry) == distance(*best) && entry.bitCount > best->bitCount))
            best = entry;
    }
    return best;
}

// Checks the image resource: a bitmap header of the size the group states, or a PNG.
bool validImage(const unsigned char* image, DWORD size, GroupEntry& entry) {
    // A PNG image is accepted with no further checks, and entry keeps the group's width, height
    // and depth.
    if (size >= sizeof kPngSignature && std::memcmp(image, kPngSignature, 4) == 0)
        return true;
    if (size < kBitmapHeader || read32(image) != kBitmapHeader)
        return false;
    const auto width = static_cast<std::int32_t>(read32(image + 4));
    const auto doubleHeight = static_cast<std::int32_t>(read32(image + 8));
    const unsigned bitCount = read16(image + 14);
    if (width <= 0 || width > 256 || doubleHeight <= 0 || doubleHeight > 512 ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32))
        return false;
    // The header height covers the colour image and the AND mask stacked, so the icon is half as
    // tall.
    const int height = doubleHeight / 2;
    const std::size_t palette = bitCount <= 8 ? (std::size_t{1} << bitCount) * 4 : 0;
    const std::size_t colorRow = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    const std::size_t maskRow = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    // Rows are padded to four bytes. For 32x32 at 4 bits: palette 16 * 4 = 64, colour row 16, mask
    // row 4, so 40 + 64 + 20 * 32 = 744 bytes are needed.
    if (kBitmapHeader + palette + (colorRow + maskRow) * height > size)
        return false;
    // The header's own dimensions replace what the group entry stated.
    entry.width = width;
    entry.height = height;
    entry.bitCount = static_cast<int>(bitCount);
    return true;
}

// Integer resource ids become '#' followed by the decimal number, the same key Icon::loaded
// compares.
std::u16string nameOf(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return u"#" + sarnet::Ansi::toUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return sarnet::Ansi::toUtf16(name);
}

HICON loadIcon(HINSTANCE instance, LPCSTR name) {
    if (instance == nullptr || name == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::u16string iconName = nameOf(name);
    // A second load of the same module and name returns the first handle without reading the
    // resources again.
    if (HICON existing = Icon::loaded(instance, iconName))
        return existing;
    DWORD groupSize = 0;
    const unsigned char* group = resourceData(instance, name, RT_GROUP_ICON, groupSize);
    if (group == nullptr)
        return nullptr; // FindResource has set the error
    const int wanted = GetSystemMetrics(SM_CXICON);
    auto entry = bestEntry(group, groupSize, wanted);
    DWORD imageSize = 0;
    const unsigned char* image =
        entry ? resourceData(instance, MAKEINTRESOURCEA(entry->id), RT_ICON, imageSize) : nullptr;
    // When bestEntry found nothing, image stays null, so the short-circuit keeps *entry from being
    // read.
    if (image == nullptr || !validImage(image, imageSize, *entry)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    Icon icon;
    icon.name = iconName;
    icon.module = instance;
    // The icon takes the system icon size, whatever size the chosen image has.
    icon.width = wanted;
    icon.height = GetSystemMetrics(SM_CYICON);
    icon.imageWidth = entry->width;
    icon.imageHeight = entry->height;
    icon.bitCount = entry->bitCount;
    return Icon::add(std::move(icon));
}

} // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return loadIcon(instance, name);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Integer ids and null are not strings and pass through unchanged; loadIcon reports the null.
    if (name == nullptr || IS_INTRESOURCE(name))
        return loadIcon(instance, reinterpret_cast<LPCSTR>(name));
    // narrow lives until loadIcon returns, so its c_str stays valid for the whole call.
    const std::string narrow = sarnet::Ansi::fromUtf16(name);
    return loadIcon(instance, narrow.c_str());
}

// Succeeds for any handle the table knows, without changing anything; unknown handles fail.
BOOL DestroyIcon(HICON icon) {
    // Loaded icons are shared: destroying one leaves it in place, as the platform does.
    if (!Icon::find(icon)) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    return TRUE;
}
