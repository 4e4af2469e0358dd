// Text dumps of the registry for tests that compare it before and after a change.
#pragma once

#include "platform/registry/Registry.h"

#include <string>
#include <vector>

namespace sarnet::test {

class RegistryDump {
public:
    // Every key and value below `key`, one line each ("PATH\\Sub" and "PATH @name = s 'text'",
    // d and b data as hex bytes), in the registry's enumeration order.
    static std::string below(HKEY key, const std::string& path);
    // `name` under `root` itself and everything below it; empty when the key is missing.
    static std::string of(HKEY root, const std::string& rootName, const std::string& name);
    // The whole of HKCR, HKCU and HKLM.
    static std::string all();
    // The lines of `text`, sorted, for comparisons that ignore the enumeration order.
    static std::vector<std::string> sortedLines(const std::string& text);
};

} // namespace sarnet::test
