// Splits a registry script into tokens: runs of characters between white space, or texts in
// single quotes where '' stands for one quote.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sarnet::com {

class RegistrarTokenizer {
public:
    struct Token {
        std::string text;
        bool quoted = false;
        int line = 1;

        // An unquoted token that reads `word` (without regard to case).
        bool is(std::string_view word) const;
    };

    explicit RegistrarTokenizer(std::string_view text) : m_text(text) {}

    // The next token without consuming it; empty at the end of the text or on an error.
    const std::optional<Token>& peek();
    // Consumes and returns the next token; empty at the end of the text or on an error.
    std::optional<Token> next();

    // Set when the text could not be split (an unterminated quote, a NUL character).
    const std::string& error() const { return m_error; }
    // The line the tokenizer has reached, for messages about a missing token.
    int line() const { return m_line; }

private:
    std::optional<Token> scan();

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    bool m_peeked = false;
    std::optional<Token> m_lookahead;
    std::string m_error;
};

} // namespace sarnet::com
