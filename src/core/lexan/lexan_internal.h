#pragma once
// Records shared by the lexer's source files.
#include <cstring>

#include "core/files/page_pool.h"
#include "core/lexan/lexan.h"

namespace vk2 {

struct Lexan::Source {
    const char* start;
    const char* pos;
    const char* end;
    void* fileBuffer;          // temporary read buffer of a loaded file, else null
    uint32_t expansionBytes;   // bytes of the expansion buffer the text occupies
    uint16_t line;
    bool error;
    bool isFile;
    bool hasPushed;
    uint32_t flags;
    Source* below;
    Source* nextFree;
    LexanToken pushed;
    PathString name;
};

struct Lexan::Define {
    char name[kLexanMaxDefineName + 1];
    uint32_t nameLength;
    int parameters;
    char* text;  // pooled block: text, zero, length in the last word
    Define* next;

    uint32_t TextLength() const
    {
        uint32_t length;
        std::memcpy(&length, text + kDefineTextBlock - 4, 4);
        return length;
    }
    static constexpr uint32_t kDefineTextBlock = 8192;
};

// Process-wide record pools.
PagePool& LexanSourcePool();
PagePool& LexanDefinePool();
PagePool& LexanExpansionPool();
PagePool& LexanTextPool();

// Used size of an expansion buffer, kept in its last word.
inline uint32_t ExpansionUsed(const char* buffer)
{
    uint32_t used;
    std::memcpy(&used, buffer + kLexanExpansionBytes - 4, 4);
    return used;
}

inline void SetExpansionUsed(char* buffer, uint32_t used)
{
    std::memcpy(buffer + kLexanExpansionBytes - 4, &used, 4);
}

constexpr uint32_t kExpansionRoom = kLexanExpansionBytes - 4;

}  // namespace vk2
