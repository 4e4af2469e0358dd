// Splits IDL text into tokens, skipping whitespace, // and /* */ comments, and preprocessor
// lines (#include, #define ...), which the components' IDL does not rely on.
#pragma once

#include "tools/idlgen/Token.h"

#include <string>

namespace idlgen {

class Lexer {
public:
    explicit Lexer(std::string text) : m_text(std::move(text)) {}

    Token next();
    // The raw text up to (not including) `close`, consumed along with `close`: used for the
    // uuid(...) attribute, whose value is not a sequence of ordinary tokens.
    std::string rawUntil(char close);
    int line() const { return m_line; }

private:
    void skipSpaceAndComments();
    char peek(std::size_t ahead = 0) const;

    std::string m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

} // namespace idlgen
