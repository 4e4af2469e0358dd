// Runs a program to its end for a test: arguments in, exit status and both output streams out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sarnet::test {

class ProgramRun {
public:
    // Standard input is empty (not a terminal); the environment is the test's own.
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments);

    // The exit status, or -1 when the program could not start or died of a signal.
    int exitCode() const { return m_exitCode; }
    const std::string& output() const { return m_output; }
    const std::string& errors() const { return m_errors; }

private:
    int m_exitCode = -1;
    std::string m_output;
    std::string m_errors;
};

} // namespace sarnet::test
