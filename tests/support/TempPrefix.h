// A fresh prefix in a temporary directory for one test; SARNET_PREFIX points at it while the
// object lives, and the directory is removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace sarnet::test {

class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path driveC() const { return m_path / "drive_c"; }

private:
    std::filesystem::path m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// build/bin, where the programs and deliverables are (SARNET_BUILD_BIN, set by ctest).
std::filesystem::path buildBin();

} // namespace sarnet::test
