/*
 * Splits IDL text into tokens, one per call to next, and tracks the current line so every token
 * and error carries it. Spaces, comments and preprocessor lines are skipped first, and the next
 * character picks the token kind. rawUntil reads text that the parser takes verbatim.
 */
#include "tools/idlgen/Lexer.h"

#include "tools/idlgen/IdlError.h"

#include <cctype>

namespace idlgen {

namespace {

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

// Returns '\0' past the end, so callers can look ahead without bounds checks; a NUL inside the
// text looks like the end to any caller that tests peek for '\0'.
char Lexer::peek(std::size_t ahead) const {
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
}

void Lexer::skipSpaceAndComments() {
    // A '#' counts as a preprocessor line only at the start of the text or after a newline crossed
    // in this same call, so a '#' after a token on the same line falls through and next rejects
    // it.
    bool lineStart = m_pos == 0;
    while (m_pos < m_text.size()) {
        char c = m_text[m_pos];
        if (c == '\n') {
            ++m_line;
            ++m_pos;
            lineStart = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++m_pos;
        } else if (c == '#' && lineStart) {
            while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
                ++m_pos;
            }
        } else if (c == '/' && peek(1) == '/') {
            while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
                ++m_pos;
            }
        } else if (c == '/' && peek(1) == '*') {
            // An unterminated block comment is reported at the line where it opened.
            int startLine = m_line;
            m_pos += 2;
            while (!(peek() == '*' && peek(1) == '/')) {
                if (m_pos >= m_text.size()) {
                    throw IdlError(startLine, "unterminated comment");
                }
                if (m_text[m_pos] == '\n') {
                    ++m_line;
                }
                ++m_pos;
            }
            m_pos += 2;
        } else {
            return;
        }
    }
}

Token Lexer::next() {
    skipSpaceAndComments();
    Token token;
    token.line = m_line;
    if (m_pos >= m_text.size()) {
        return token;
    }
    char c = m_text[m_pos];
    if (isIdentStart(c)) {
        std::size_t start = m_pos;
        while (isIdentChar(peek())) {
            ++m_pos;
        }
        token.kind = TokenKind::Identifier;
        token.text = m_text.substr(start, m_pos - start);
        return token;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
        std::size_t start = m_pos;
        // Letters and dots are taken too, so 0x1F, 10L and 1.0 each become one Number token; the
        // parser decides later whether the text is valid.
        while (isIdentChar(peek()) || peek() == '.') {
            ++m_pos;
        }
        token.kind = TokenKind::Number;
        token.text = m_text.substr(start, m_pos - start);
        return token;
    }
    if (c == '"') {
        ++m_pos;
        token.kind = TokenKind::String;
        while (peek() != '"') {
            char s = peek();
            if (s == '\0' || s == '\n') {
                throw IdlError(token.line, "unterminated string");
            }
            if (s == '\\') {
                char e = peek(1);
                if (e == '\0' || e == '\n') {
                    throw IdlError(token.line, "unterminated string");
                }
                // Only \n and \t are translated; any other escaped character is kept as itself, so
                // \" adds a quote.
                token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                m_pos += 2;
            } else {
                token.text += s;
                ++m_pos;
            }
        }
        ++m_pos;
        return token;
    }
    static const char* const punctuation = "[](){},;:*=-+|.<>";
    for (const char* p = punctuation; *p; ++p) {
        if (c == *p) {
            ++m_pos;
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            return token;
        }
    }
    throw IdlError(m_line, std::string("unexpected character '") + c + "'");
}

// Reads straight from the current position, just past the last token returned, with no skipping of
// spaces or comments; the value must end on the same line.
std::string Lexer::rawUntil(char close) {
    std::string raw;
    int startLine = m_line;
    while (peek() != close) {
        if (m_pos >= m_text.size() || peek() == '\n') {
            throw IdlError(startLine, std::string("missing '") + close + "'");
        }
        raw += m_text[m_pos++];
    }
    ++m_pos;
    return raw;
}

} // namespace idlgen
