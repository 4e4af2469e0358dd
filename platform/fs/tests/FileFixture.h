// A fresh prefix with helpers to make and read files by their Windows path.
#pragma once

#include "platform/fs/PathMapper.h"
#include "platform/fs/Prefix.h"
#include "tests/support/TempPrefix.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace sarnet::test {

class FileFixture : public ::testing::Test {
protected:
    // Runs before each test, after the TempPrefix member has been constructed.
    void SetUp() override { Prefix::root(); }

    std::filesystem::path unix(const std::string& windowsPath) const {
        // Dereferences the mapping unchecked, so every helper needs a path on a drive the mapper
        // knows.
        return *PathMapper::toUnix(windowsPath);
    }

    void write(const std::string& windowsPath, const std::string& content) const {
        // Binary mode stores the bytes exactly, with no line-end change; an existing file is
        // overwritten.
        std::ofstream out(unix(windowsPath), std::ios::binary);
        out << content;
    }

    std::string read(const std::string& windowsPath) const {
        std::ifstream in(unix(windowsPath), std::ios::binary);
        // A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool exists(const std::string& windowsPath) const {
        std::error_code ec;
        // The error_code form returns false instead of throwing when the path cannot be checked.
        return std::filesystem::exists(unix(windowsPath), ec);
    }

    void makeFolder(const std::string& windowsPath) const {
        // Missing parent folders are created as well.
        std::filesystem::create_directories(unix(windowsPath));
    }

    TempPrefix prefix;
};

} // namespace sarnet::test
