// A fault in the IDL source, with the line it was found on.
#pragma once

#include <stdexcept>
#include <string>

namespace idlgen {

class IdlError : public std::runtime_error {
public:
    IdlError(int line, const std::string& message) : std::runtime_error(message), m_line(line) {}
    int line() const { return m_line; }

private:
    int m_line;
};

} // namespace idlgen
