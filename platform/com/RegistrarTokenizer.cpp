/*
 * Produces registry script tokens on demand with one token of lookahead. peek scans and caches a
 * token; next returns the cached token and clears the flag, so the following call scans anew. scan
 * skips white space while counting newlines, then reads either a quoted token or a run of
 * non-space characters. An unterminated quote or a NUL character sets m_error, after which every
 * scan returns empty.
 */
#include "platform/com/RegistrarTokenizer.h"

#include "platform/com/RegistrarScript.h"

namespace sarnet::com {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

// A quoted token never matches a keyword, which is what lets quoting turn flags and punctuation
// into names.
bool RegistrarTokenizer::Token::is(std::string_view word) const {
    return !quoted && RegistrarScript::sameName(text, word);
}

const std::optional<RegistrarTokenizer::Token>& RegistrarTokenizer::peek() {
    if (!m_peeked) {
        m_lookahead = scan();
        m_peeked = true;
    }
    return m_lookahead;
}

// Calling peek first means a token that was already peeked is handed over, not scanned a second
// time.
std::optional<RegistrarTokenizer::Token> RegistrarTokenizer::next() {
    peek();
    m_peeked = false;
    return std::move(m_lookahead);
}

std::optional<RegistrarTokenizer::Token> RegistrarTokenizer::scan() {
    // The error is sticky: after one failure every later peek or next yields nothing.
    if (!m_error.empty()) {
        return std::nullopt;
    }
    while (m_pos < m_text.size() && isSpace(m_text[m_pos])) {
        if (m_text[m_pos] == '\n') {
            ++m_line;
        }
        ++m_pos;
    }
    if (m_pos == m_text.size()) {
        return std::nullopt;
    }
    Token token;
    token.line = m_line;
    if (m_text[m_pos] == '\'') {
        token.quoted = true;
        ++m_pos;
        for (;;) {
            if (m_pos == m_text.size()) {
                m_error = "line " + std::to_string(token.line) + ": unterminated quoted text";
                return std::nullopt;
            }
            const char c = m_text[m_pos++];
            if (c == '\'') {
                // A doubled quote inside quotes stands for one quote, so 'it''s' gives it's.
                if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                    token.text += '\'';
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (c == '\0') {
                m_error = "line " + std::to_string(m_line) + ": NUL character in the script";
                return std::nullopt;
            }
            // Newlines inside quotes advance m_line, while the token keeps the line on which its
            // quote opened.
            if (c == '\n') {
                ++m_line;
            }
            token.text += c;
        }
        return token;
    }
    // An unquoted token ends only at white space, so "a{" is a single token and '{' must be
    // separated by spaces.
    while (m_pos < m_text.size() && !isSpace(m_text[m_pos])) {
        if (m_text[m_pos] == '\0') {
            m_error = "line " + std::to_string(m_line) + ": NUL character in the script";
            return std::nullopt;
        }
        token.text += m_text[m_pos++];
    }
    return token;
}

} // namespace sarnet::com
