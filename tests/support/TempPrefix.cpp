/*
 * The constructor makes a unique directory under the system temporary directory, points
 * SARNET_PREFIX at it and remembers any earlier value. The destructor restores or unsets that
 * variable and removes the tree. buildBin() prefers SARNET_BUILD_BIN to the compiled-in default.
 */
#include "tests/support/TempPrefix.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace sarnet::test {

TempPrefix::TempPrefix() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sarnet-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        // Throwing here means no object exists without its directory.
        throw std::runtime_error("cannot make a temporary prefix");
    }
    m_path = pattern;
    if (const char* old = std::getenv("SARNET_PREFIX")) {
        m_previous = old;
        m_hadPrevious = true;
    }
    ::setenv("SARNET_PREFIX", m_path.c_str(), 1);
}

TempPrefix::~TempPrefix() {
    if (m_hadPrevious) {
        ::setenv("SARNET_PREFIX", m_previous.c_str(), 1);
    } else {
        ::unsetenv("SARNET_PREFIX");
    }
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path buildBin() {
    if (const char* bin = std::getenv("SARNET_BUILD_BIN")) {
        return bin;
    }
    return std::filesystem::path(SARNET_DEFAULT_BUILD_BIN);
}

} // namespace sarnet::test
