// Creates a directory chain: every missing directory of a path, from the top down.
#pragma once

#include <cstddef>
#include <string>

class VoRuvoDoPathCreator {
public:
    static constexpr std::size_t npos = std::string::npos;

    VoRuvoDoPathCreator() = default;
    virtual ~VoRuvoDoPathCreator();

    // Both "/" and "\" separate the parts; the directories are made with "\". An optional drive
    // ("C:") leads the path. True when the last directory exists afterwards.
    bool CreatePath(const std::string& path);
    // The first "/" or "\" in value, npos when there is none.
    std::size_t FindSeparator(const std::string& value) const;
    bool PathExists(const std::string& path) const;

private:
    bool createPart(const std::string& directory);
};
