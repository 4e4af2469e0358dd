// reg: runs one QUERY, ADD or DELETE command line against the registry and reports as the
// system's own registry tool does.
#pragma once

#include "platform/registry/Registry.h"
#include "tools/reg/RegCommandLine.h"
#include "tools/reg/RegKeyPath.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sarnet::reg {

class RegTool {
public:
    // Questions are asked on `out` and answered on `in` only when `interactive`; otherwise
    // anything that would need an answer is refused.
    RegTool(std::FILE* out, std::FILE* err, std::FILE* in, bool interactive)
        : m_out(out), m_err(err), m_in(in), m_interactive(interactive) {}

    // The exit status: 0 on success, 1 on failure (with a message on the error stream).
    int run(const std::vector<std::string>& arguments);

private:
    struct Value {
        std::string name;
        DWORD type = 0;
        std::string data;
    };

    int query(const RegCommandLine& command, const RegKeyPath& path);
    int add(const RegCommandLine& command, const RegKeyPath& path);
    int remove(const RegCommandLine& command, const RegKeyPath& path);

    // The block of one key: a blank line, its full name, the chosen values.
    void printKey(std::string& text, const RegKeyPath& path, const std::vector<Value>& values);
    LONG queryTree(HKEY key, const RegKeyPath& path, const RegCommandLine& command,
                   std::string& text, int& matches);
    LONG deleteTree(HKEY parent, const std::string& name);

    static LONG readValues(HKEY key, std::vector<Value>& values);
    static LONG readValue(HKEY key, const std::string& name, Value& value);
    static LONG readSubKeys(HKEY key, std::vector<std::string>& names);

    bool confirm(const std::string& question);
    int fail(const std::string& message);
    int fail(LONG error);
    int succeed();

    std::FILE* m_out;
    std::FILE* m_err;
    std::FILE* m_in;
    bool m_interactive;
};

} // namespace sarnet::reg
