/*
 * Indexes a module's embedded resource table and answers lookups by type and name. The constructor
 * walks the null-terminated table twice: first to find the highest numbered icon, then to add each
 * entry, with bitmap and icon files rewritten the way a resource compiler stores them. Bytes the
 * directory builds itself live in m_storage, and all other entries point into the table's own
 * data. find scans entries in insertion order and reports why a lookup missed, and holds tells
 * whether a pointer is one of those entries.
 */
#include "platform/kernel/ResourceDirectory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sarnet {
namespace {

constexpr unsigned kBitmap = 2;
constexpr unsigned kIcon = 3;
constexpr unsigned kGroupIcon = 14;
constexpr std::size_t kBitmapFileHeader = 14;
constexpr std::size_t kIconHeader = 6;
constexpr std::size_t kIconFileEntry = 16;
constexpr std::size_t kGroupEntry = 14;

unsigned read16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t read32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void write16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

// A numeric entry (null name) matches only a numeric key with the same id. A string entry is
// upper-cased through keyOf before comparing, so "Icon" in the table matches keys made from "ICON"
// or "icon".
bool sameKey(unsigned id, const char* name, const ResourceDirectory::Key& key) {
    if (name == nullptr) {
        return key.name.empty() && id == key.id;
    }
    return !key.name.empty() && ResourceDirectory::keyOf(0, name).name == key.name;
}

} // namespace

// An empty name gives a numeric key, and "#42" gives id 42. "icon" gives the name "ICON", while
// "#" and "#4a" become the names "#" and "#4A". The length limit keeps the number to five digits,
// so it is at most 99999.
ResourceDirectory::Key ResourceDirectory::keyOf(unsigned id, std::string_view name) {
    Key key;
    if (name.empty()) {
        key.id = id;
        return key;
    }
    // "#123" names the number 123, as the resource calls read it.
    if (name.size() > 1 && name[0] == '#' &&
        std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(c) != 0; }) &&
        name.size() < 7) {
        key.id = static_cast<unsigned>(std::stoul(std::string(name.substr(1))));
        return key;
    }
    key.name.reserve(name.size());
    for (char c : name) {
        key.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

ResourceDirectory::ResourceDirectory(const SarnetResourceEntry* table) {
    if (table == nullptr) {
        return;
    }
    // The first pass finds the highest numeric icon id so that images split out of icon files get
    // ids after it. With icons 1 and 7 in the table, a group's images become 8, 9 and so on.
    for (const auto* e = table; e->begin != nullptr; ++e) {
        if (e->typeName == nullptr && e->typeId == kIcon) {
            m_lastIconId = std::max(m_lastIconId, e->nameName == nullptr ? e->nameId : 0u);
        }
    }
    for (const auto* e = table; e->begin != nullptr; ++e) {
        add(*e);
    }
}

void ResourceDirectory::add(const SarnetResourceEntry& entry) {
    SarnetResourceEntry copy = entry;
    const auto size = static_cast<std::size_t>(entry.end - entry.begin);
    if (entry.typeName == nullptr && entry.typeId == kBitmap && size > kBitmapFileHeader &&
        entry.begin[0] == 'B' && entry.begin[1] == 'M') {
        copy.begin += kBitmapFileHeader;
    }
    // A group icon that is not a well-formed .ico file falls through and is stored unchanged
    // below.
    if (entry.typeName == nullptr && entry.typeId == kGroupIcon && addIconGroup(entry)) {
        return;
    }
    m_entries.push_back(copy);
}

// An .ico file: a header, one 16-byte entry per image with the image's size and offset, and
// the images. The group resource holds 14-byte entries that name icon resources instead.
bool ResourceDirectory::addIconGroup(const SarnetResourceEntry& entry) {
    const auto size = static_cast<std::size_t>(entry.end - entry.begin);
    const unsigned char* file = entry.begin;
    if (size < kIconHeader || read16(file) != 0 || read16(file + 2) != 1) {
        return false;
    }
    const unsigned count = read16(file + 4);
    if (count == 0 || kIconHeader + count * kIconFileEntry > size) {
        return false;
    }
    // Every image is checked before anything is added, so a rejected file changes nothing and uses
    // no ids. The 64-bit sums cannot wrap.
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = file + kIconHeader + i * kIconFileEntry;
        const std::uint64_t bytes = read32(e + 8);
        const std::uint64_t offset = read32(e + 12);
        if (bytes == 0 || offset + bytes > size) {
            return false;
        }
    }
    // For each image, the group keeps the first 12 bytes of its file entry plus a 2-byte id, so
    // two images give 6 + 2 × 14 = 34 bytes.
    std::vector<unsigned char> group(kIconHeader + count * kGroupEntry);
    std::memcpy(group.data(), file, kIconHeader);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = file + kIconHeader + i * kIconFileEntry;
        const unsigned id = nextIconId();
        unsigned char* g = group.data() + kIconHeader + i * kGroupEntry;
        std::memcpy(g, e, 12); // size, colours, planes, bit count, byte count
        write16(g + 12, id);
        const unsigned char* image = file + read32(e + 12);
        m_entries.push_back({kIcon, nullptr, id, nullptr, image, image + read32(e + 8)});
    }
    // Each group lives in its own heap vector behind a unique_ptr, so this pointer stays valid as
    // m_storage grows. The group entry is pushed after its icons.
    const unsigned char* stored = store(std::move(group));
    const std::size_t groupSize = m_storage.back()->size();
    m_entries.push_back(
        {entry.typeId, nullptr, entry.nameId, entry.nameName, stored, stored + groupSize});
    return true;
}

unsigned ResourceDirectory::nextIconId() {
    return ++m_lastIconId;
}

const unsigned char* ResourceDirectory::store(std::vector<unsigned char> bytes) {
    m_storage.push_back(std::make_unique<std::vector<unsigned char>>(std::move(bytes)));
    return m_storage.back()->data();
}

const SarnetResourceEntry* ResourceDirectory::find(const Key& type, const Key& name,
                                                   Miss& miss) const {
    if (m_entries.empty()) {
        miss = Miss::NoResources;
        return nullptr;
    }
    // miss becomes Name as soon as any entry has the type and then stays so, so Type means no
    // entry had that type. The first match in insertion order wins.
    miss = Miss::Type;
    for (const auto& entry : m_entries) {
        if (!sameKey(entry.typeId, entry.typeName, type)) {
            continue;
        }
        miss = Miss::Name;
        if (sameKey(entry.nameId, entry.nameName, name)) {
            miss = Miss::None;
            return &entry;
        }
    }
    return nullptr;
}

// Only the start of an entry inside m_entries counts, such as the pointers find returns. A pointer
// into the middle of an entry gives false.
bool ResourceDirectory::holds(const void* entry) const {
    if (m_entries.empty()) {
        return false;
    }
    const auto first = reinterpret_cast<std::uintptr_t>(m_entries.data());
    const auto p = reinterpret_cast<std::uintptr_t>(entry);
    return p >= first && p < first + m_entries.size() * sizeof(SarnetResourceEntry) &&
           (p - first) % sizeof(SarnetResourceEntry) == 0;
}

} // namespace sarnet
