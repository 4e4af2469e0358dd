// The command line of reg: an operation, a key and the options that go with the operation.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sarnet::reg {

class RegCommandLine {
public:
    enum class Operation { Query, Add, Delete };

    // False with a message for anything the operation does not take. Options may be written
    // with / or -, in any case.
    static bool parse(const std::vector<std::string>& arguments, RegCommandLine& command,
                      std::string& error);

    Operation operation = Operation::Query;
    // The operation's name in capitals, for messages.
    std::string operationName;
    bool help = false;
    std::string key;
    // The value named by /v, or the default value for /ve.
    std::optional<std::string> valueName;
    bool allValues = false;
    bool recursive = false;
    std::optional<std::string> type;
    std::optional<std::string> data;
    char separator = '\0';
    bool force = false;
};

} // namespace sarnet::reg
