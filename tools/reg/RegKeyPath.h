// A key as written on the command line: a root (HKLM or HKEY_LOCAL_MACHINE, ...) and a path
// below it.
#pragma once

#include "platform/registry/Registry.h"

#include <string>
#include <string_view>

namespace sarnet::reg {

class RegKeyPath {
public:
    // False for an unknown root, a remote machine or an empty name inside the path.
    static bool parse(std::string_view text, RegKeyPath& path);

    HKEY root() const { return m_root; }
    const std::string& subKey() const { return m_subKey; }
    // The full name, root spelt out: HKEY_LOCAL_MACHINE\Software\...
    std::string fullName() const;
    RegKeyPath child(std::string_view name) const;

private:
    HKEY m_root = nullptr;
    std::string m_rootName;
    std::string m_subKey;
};

} // namespace sarnet::reg
