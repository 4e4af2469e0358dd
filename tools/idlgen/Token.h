// One lexical token of an IDL file.
#pragma once

#include <string>

namespace idlgen {

enum class TokenKind { End, Identifier, Number, String, Punct };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // identifier, number as written, decoded string, or the punctuation
    int line = 1;

    bool is(const char* punct) const { return kind == TokenKind::Punct && text == punct; }
    bool isWord(const char* word) const { return kind == TokenKind::Identifier && text == word; }
};

} // namespace idlgen
