// Installs the recording viewer as the prefix's HH (the system folder comes first in the
// program search) and reads what the started viewers recorded.
#pragma once

#include "tests/support/TempPrefix.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::test {

class ViewerLog {
public:
    explicit ViewerLog(const sarnet::test::TempPrefix& prefix);
    // Asks every recorded viewer that is still running to quit and waits for it.
    ~ViewerLog();
    ViewerLog(const ViewerLog&) = delete;
    ViewerLog& operator=(const ViewerLog&) = delete;

    struct Start {
        unsigned long pid = 0;
        std::string commandLine;
    };
    std::vector<Start> starts() const;
    bool quitRecorded(unsigned long pid) const;

    // Waits (at most 10 s) until `count` viewers have started; their records.
    std::vector<Start> waitForStarts(size_t count) const;
    // Waits (at most 10 s) for the viewer's quit record.
    bool waitForQuit(unsigned long pid) const;

private:
    std::vector<std::string> lines() const;

    std::filesystem::path m_log;
};

} // namespace morvane::test
