/*
 * Turns a REG-style argument list into a RegCommandLine, reporting malformed input as false plus a
 * message. The first argument picks QUERY, ADD or DELETE, case-insensitively, unless it is a help
 * switch. Each later argument is an option, a value for the option before it, or the single key.
 * Which options are accepted depends on the operation, and /s means recursion for QUERY but a
 * separator character for ADD. A help switch anywhere makes the parse succeed without a key.
 */
#include "tools/reg/RegCommandLine.h"

#include <strings.h>

namespace sarnet::reg {
namespace {

// Matches "/v", "-V" and the like. The size check rejects a bare "/" or "-". The remainder is
// compared whole, so "/ve" does not match "v".
bool isOption(const std::string& argument, const char* name) {
    return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') &&
           ::strcasecmp(argument.c_str() + 1, name) == 0;
}

} // namespace

bool RegCommandLine::parse(const std::vector<std::string>& arguments, RegCommandLine& command,
                           std::string& error) {
    // Resets every field, so nothing from an earlier parse survives. On failure the object is left
    // partly filled.
    command = RegCommandLine();
    // The usage hint is added only once an operation is known. For example: "Invalid syntax. /t
    // needs one type." followed by "Type "REG ADD /?" for usage.".
    const auto syntax = [&](const std::string& detail) {
        error = "Invalid syntax. " + detail;
        if (!command.operationName.empty()) {
            error += "\nType \"REG " + command.operationName + " /?\" for usage.";
        }
        return false;
    };
    if (arguments.empty()) {
        return syntax("An operation is needed: QUERY, ADD or DELETE.");
    }
    // Help is checked before the operation, so "/?" alone succeeds with no operation set.
    if (isOption(arguments[0], "?")) {
        command.help = true;
        return true;
    }
    const std::string& operation = arguments[0];
    if (::strcasecmp(operation.c_str(), "query") == 0) {
        command.operation = Operation::Query;
        command.operationName = "QUERY";
    } else if (::strcasecmp(operation.c_str(), "add") == 0) {
        command.operation = Operation::Add;
        command.operationName = "ADD";
    } else if (::strcasecmp(operation.c_str(), "delete") == 0) {
        command.operation = Operation::Delete;
        command.operationName = "DELETE";
    } else {
        return syntax("Unknown operation \"" + operation + "\".");
    }

    const bool query = command.operation == Operation::Query;
    const bool add = command.operation == Operation::Add;
    const bool remove = command.operation == Operation::Delete;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Consumes the following argument as the option's value and advances i, so the loop does
        // not treat it as a key. Returns false when the option is the last argument.
        const auto next = [&](std::string& target) {
            if (i + 1 >= arguments.size()) {
                return false;
            }
            target = arguments[++i];
            return true;
        };
        std::string text;
        if (isOption(argument, "?")) {
            command.help = true;
        } else if (isOption(argument, "v")) {
            // valueName is engaged for both /v and /ve. The conflict test therefore covers /v, /ve
            // and /va, and runs before the value is consumed.
            if (command.valueName || command.allValues || !next(text)) {
                return syntax("/v needs one value name, and no /ve or /va.");
            }
            command.valueName = text;
        } else if (isOption(argument, "ve")) {
            if (command.valueName || command.allValues) {
                return syntax("Only one of /v, /ve and /va may be given.");
            }
            // An engaged but empty name marks the default value, distinct from no value being
            // given.
            command.valueName = std::string();
        } else if (remove && isOption(argument, "va")) {
            if (command.valueName || command.allValues) {
                return syntax("Only one of /v, /ve and /va may be given.");
            }
            command.allValues = true;
        } else if (query && isOption(argument, "s")) {
            command.recursive = true;
        } else if (add && isOption(argument, "s")) {
            // "/s" "#" sets the separator to '#'; "/s" "##" and a trailing "/s" both fail.
            if (!next(text) || text.size() != 1) {
                return syntax("/s needs a single separator character.");
            }
            command.separator = text[0];
        } else if (add && isOption(argument, "t")) {
            // A second /t is rejected rather than overriding the first.
            if (command.type || !next(text)) {
                return syntax("/t needs one type.");
            }
            command.type = text;
        } else if (add && isOption(argument, "d")) {
            if (command.data || !next(text)) {
                return syntax("/d needs one data argument.");
            }
            command.data = text;
        } else if ((add || remove) && isOption(argument, "f")) {
            command.force = true;
        } else if (!argument.empty() && (argument[0] == '/' || argument[0] == '-')) {
            return syntax("Unknown option \"" + argument + "\".");
        } else if (command.key.empty()) {
            command.key = argument;
        } else {
            return syntax("Unexpected argument \"" + argument + "\".");
        }
    }
    // With help requested, a missing key is not an error, so "REG ADD /?" succeeds.
    if (command.help) {
        return true;
    }
    if (command.key.empty()) {
        return syntax("A key name is needed.");
    }
    return true;
}

} // namespace sarnet::reg
