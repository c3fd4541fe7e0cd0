#pragma once
// Small helpers of the material text grammars over the engine lexer.
#include <cstdarg>
#include <cstdio>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"

namespace vk2::rend {

// Logs a lexer-style error ("source(line)Parser: message") without ending
// the source, for errors after which the parse goes on.
inline void ReportParseProblem(Lexan& lexer, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void ReportParseProblem(Lexan& lexer, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    VK2_ERROR("%s(%d)Parser: %s", lexer.GetSourceName(), lexer.GetLine(), message);
}

inline bool IsNumberToken(const LexanToken& t) { return t.Kind() == kTokenNumber; }

// Skips a brace-balanced block whose "{" was already read.
inline void SkipRestOfBlock(Lexan& lexer) {
    int depth = 1;
    LexanToken t;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (t.IsChar('{')) ++depth;
        else if (t.IsChar('}')) --depth;
    }
}

// When the next token is "{", skips the block it opens.
inline void SkipBlockIfAny(Lexan& lexer) {
    LexanToken t;
    if (lexer.PeekToken(&t) && t.IsChar('{')) {
        lexer.ReadToken(&t);
        SkipRestOfBlock(lexer);
    }
}

inline float NumberValue(const LexanToken& t) {
    return t.NumberKind() == kNumberFloat ? t.ToFloat() : float(t.ToInt());
}

// When the next token is a number: reads it into *value, true; else the
// token stays unread.
inline bool ReadOptionalNumber(Lexan& lexer, float* value) {
    LexanToken t;
    if (!lexer.PeekToken(&t) || !IsNumberToken(t)) return false;
    lexer.ReadToken(&t);
    *value = NumberValue(t);
    return true;
}

}  // namespace vk2::rend
