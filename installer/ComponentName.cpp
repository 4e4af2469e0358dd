/*
 * Tests by substring alone, so even a name like "a..b.dll" is refused.
 */
#include "installer/ComponentName.h"

bool NameStaysInDirectory(const std::string& name) {
    return !name.empty() && name.find("..") == std::string::npos &&
           name.find(':') == std::string::npos && name.front() != '\\' && name.front() != '/';
}
