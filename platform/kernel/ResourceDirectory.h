// The resources of one module, indexed from its embedded table. Files are kept as the resource
// compiler would store them: a bitmap file loses its file header, and an icon file given as a
// group icon becomes the group directory plus one icon resource per image.
#pragma once

#include "platform/kernel/ResourceTable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarnet {

class ResourceDirectory {
public:
    // A type or name: a number, or a string compared without regard to case.
    struct Key {
        unsigned id = 0;
        std::string name; // upper case; empty for a number
    };

    enum class Miss { None, NoResources, Type, Name };

    explicit ResourceDirectory(const SarnetResourceEntry* table);

    // The entry, or null with the reason in `miss`.
    const SarnetResourceEntry* find(const Key& type, const Key& name, Miss& miss) const;
    // True when `entry` is one of this directory's entries.
    bool holds(const void* entry) const;

    static Key keyOf(unsigned id, std::string_view name);

private:
    void add(const SarnetResourceEntry& entry);
    bool addIconGroup(const SarnetResourceEntry& entry);
    const unsigned char* store(std::vector<unsigned char> bytes);
    unsigned nextIconId();

    std::vector<SarnetResourceEntry> m_entries;
    std::vector<std::unique_ptr<std::vector<unsigned char>>> m_storage;
    unsigned m_lastIconId = 0;
};

} // namespace sarnet
