/*
 * Reads an attractor's braced text block by offering each word the base does not take itself to
 * the virtual ParseKey, and steps over the block behind a refused word so that reading stays in
 * place.
 */
#include "particles/attractor.h"

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"

namespace vk2::rend {

bool Attractor::Parse(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) return true;
        const auto word = t.Text();
        if (word == "spatial_type") {
            LexanToken w;
            if (!lexer.ReadToken(&w)) return true;
            global = w.Equals("global") ? 1 : 0;
            continue;
        }
        if (!ParseKey(word.CStr(), lexer)) {
            VK2_ERROR("Unknown token '%s' in particle system attractor '%s'", word.CStr(), lexer.GetSourceName());
            SkipBlockAfterUnknownKey(lexer);
        }
    }
    return true;
}

bool Attractor::ParseKey(const char*, Lexan&) { return false; }

void SkipToClosingBrace(Lexan& lexer) {
    LexanToken t;
    // Starts at 1 for the brace the caller consumed: "a { b } }" takes it through 2, 1 and 0.
    int depth = 1;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (t.IsChar('{')) ++depth;
        else if (t.IsChar('}')) --depth;
    }
}

bool SkipBlockAfterUnknownKey(Lexan& lexer) {
    LexanToken t;
    // Peeking leaves a token that opens no block to be read as the next key.
    if (!lexer.PeekToken(&t) || !t.IsChar('{')) return false;
    lexer.ReadToken(&t);
    SkipToClosingBrace(lexer);
    return true;
}

}  // namespace vk2::rend
