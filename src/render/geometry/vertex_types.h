#pragma once
// The 32 vertex layouts and the vertex type word of a geometry.
//
// Word: bits 0-4 type of stream 0, 5-9 stream 1, 10-14 stream 2, 16-20
// stream 3, 21-25 stream 4 (0: no stream); bit 15 several streams; bits
// 26-28 first used stream, 29-31 last used stream. A plain word is a type
// id alone (one stream, stream 0); a word with bit 15 or any of bits 26-28
// set is extended and gets a vertex declaration of its own.
#include <cstdint>

#include "core/text/fixed_string.h"

namespace vk2::rend {

constexpr int kVertexTypeCount = 32;
constexpr int kVertexStreams = 5;
constexpr int kMaxVertexTypeElements = 16;

// Usage codes of the table.
enum VertexUsage : uint8_t {
    kUsagePosition = 0,
    kUsageBlendWeight = 1,
    kUsageBlendIndices = 2,
    kUsageNormal = 3,
    kUsageTexCoord = 4,
    kUsageTangent = 5,
    kUsageBinormal = 6,
    kUsageColour = 7,
};

struct VertexTypeElement {
    uint8_t usage;
    uint8_t format;      // GpuDeclType
    bool sameOffset;     // starts where the previous element started
};

struct VertexType {
    const char* name;
    uint8_t elementCount;
    VertexTypeElement elements[kMaxVertexTypeElements];
};

const VertexType& GetVertexType(uint32_t id);
// Bytes of one element format (the declaration type of that number).
uint32_t VertexFormatSize(uint32_t format);
// Offset after the last element.
uint32_t VertexTypeStride(uint32_t id);
// Id of a type name (exact), or 0.
uint32_t FindVertexType(const char* name);
// The declaration usage of a table usage code.
uint8_t VertexUsageToDecl(uint8_t usage);

uint32_t GetGeometryStreamFormat(uint32_t word, int stream);
inline uint32_t FirstVertexStream(uint32_t word) { return (word >> 26) & 7; }
inline uint32_t LastVertexStream(uint32_t word) { return (word >> 29) & 7; }
inline bool IsExtendedVertexWord(uint32_t word) { return (word & 0x1C008000u) != 0; }
// A word from the type ids of streams 0..4 (plain when only stream 0 is used).
uint32_t ComposeVertexTypeWord(const uint32_t ids[kVertexStreams]);
int CountVertexStreams(uint32_t word);
// Text form: "XNT", "0XNT", "0XNT_1NpAp", "1XT". Unknown names give 0.
uint32_t ParseVertexType(const char* text);
FixedString<128> GetVertexTypeName(uint32_t word);

}  // namespace vk2::rend
