#pragma once
// The tokenised form of a command line: at most 32 tokens taken from the
// first 1023 characters of a text, split at a set of delimiter characters.
// Double or single quotes group a token (the quotes are not part of it); a
// quote also ends an unquoted token and begins the next one; a quote that is
// never closed ends tokenizing after its token.
#include <cstdint>

#include "core/text/tokenizer.h"

namespace vk2 {

class CommandArgs {
public:
    static constexpr int kMaxTokens = 32;
    static constexpr int kBufferSize = 1024;
    // The delimiters of a console line and of the command line.
    static constexpr const char* kLineDelimiters = " \n\r\t";

    // Starts with the line delimiters and no tokens.
    CommandArgs();
    explicit CommandArgs(const char* delimiters);

    // Clears the set, then adds every character of the text and the zero byte.
    void SetDelimiters(const char* characters);
    bool IsDelimiter(char c) const { return tokens_.IsDelimiter(c); }

    // A null text changes nothing; otherwise the previous tokens are replaced.
    void Tokenize(const char* text);
    // Tokenize with the line delimiters " \n\r\t" (the set is changed to them).
    void TokenizeLine(const char* text);

    // Number of tokens; for a command, the command word counts.
    int Count() const { return tokens_.Count(); }
    // Token i, or null past the end.
    const char* Arg(int i) const { return tokens_.Token(i); }
    const char* operator[](int i) const { return tokens_.Token(i); }

private:
    Tokenizer<kBufferSize, kMaxTokens> tokens_;
};

}  // namespace vk2
