// Fuzzes the lexer and its preprocessor: the first byte chooses the flags
// and the reader, the rest is the text.
#include <cstdint>
#include <string>
#include <vector>

#include "core/lexan/lexan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const uint32_t flags = data[0] & 7;
    const int mode = (data[0] >> 3) & 3;
    // A copy of exactly the text's size, so that any read past it is seen.
    std::vector<char> text(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    if (text.empty())
        return 0;
    vk2::Lexan lexan;
    if (!lexan.OpenMemory(static_cast<uint32_t>(text.size()), "fuzz", text.data(), flags))
        return 0;
    vk2::LexanToken token;
    char out[64];
    int steps = 0;
    switch (mode) {
    case 0:
        // The datasource reader: raw tokens, stepping over unreadable bytes.
        for (;;) {
            if (!lexan.ReadRawToken(&token)) {
                if (lexan.SkipBadCharacter())
                    continue;
                break;
            }
            token.GetString(out, sizeof out);
            token.ToInt();
            token.ToFloat();
            token.GetDottedPart(2);
        }
        break;
    case 1:
        while (lexan.ReadToken(&token) && ++steps < 100000)
            token.GetString(out, sizeof out);
        break;
    case 2: {
        std::string block;
        float floats[16];
        int value = 0;
        while (++steps < 10000 && (lexan.ReadBlockText(0, &block) || lexan.ReadFloatList(3, floats) ||
                                   lexan.ReadInt(&value) || lexan.SkipLine()))
            block.clear();
        break;
    }
    default: {
        std::string line;
        while (++steps < 10000 && lexan.ReadRestOfLine(&line))
            line.clear();
        break;
    }
    }
    return 0;
}
