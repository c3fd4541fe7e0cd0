/*
 * Holds the table of vertex layouts and converts between layout ids, layout names and the packed
 * word that carries one layout id per vertex stream. Text is split into tokens, looked up by name
 * and gathered into an array of ids that ComposeVertexTypeWord packs; the way back unpacks the
 * streams and joins their names. Id 0 stands both for an empty stream and for a failed lookup, so
 * callers test for zero instead of a separate error. The tables are constant, so no call here
 * depends on an earlier one.
 */
#include "render/geometry/vertex_types.h"

#include <cstring>
#include <string>

#include "core/text/tokenizer.h"
#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

namespace {

using plat::DECLTYPE_D3DCOLOR;
using plat::DECLTYPE_FLOAT1;
using plat::DECLTYPE_FLOAT2;
using plat::DECLTYPE_FLOAT3;
using plat::DECLTYPE_SHORT2;
using plat::DECLTYPE_SHORT2N;
using plat::DECLTYPE_SHORT4N;
using plat::DECLTYPE_UBYTE4;
using plat::DECLTYPE_UBYTE4N;

constexpr VertexTypeElement P3 = {kUsagePosition, DECLTYPE_FLOAT3, false};
constexpr VertexTypeElement P2 = {kUsagePosition, DECLTYPE_FLOAT2, false};
constexpr VertexTypeElement T2 = {kUsageTexCoord, DECLTYPE_FLOAT2, false};
constexpr VertexTypeElement Tn = {kUsageTexCoord, DECLTYPE_SHORT2N, false};
constexpr VertexTypeElement C = {kUsageColour, DECLTYPE_D3DCOLOR, false};
constexpr VertexTypeElement Np = {kUsageNormal, DECLTYPE_UBYTE4N, false};
constexpr VertexTypeElement Ap = {kUsageTangent, DECLTYPE_UBYTE4N, false};
constexpr VertexTypeElement Bp = {kUsageBinormal, DECLTYPE_UBYTE4N, false};
constexpr VertexTypeElement N = {kUsageNormal, DECLTYPE_SHORT4N, false};
constexpr VertexTypeElement A = {kUsageTangent, DECLTYPE_SHORT4N, false};
constexpr VertexTypeElement I = {kUsageBlendIndices, DECLTYPE_UBYTE4, false};
constexpr VertexTypeElement I2 = {kUsageBlendIndices, DECLTYPE_SHORT2, false};
constexpr VertexTypeElement W = {kUsageBlendWeight, DECLTYPE_SHORT4N, false};

// The position in this table is the id, and it is packed into five-bit fields, so moving a row
// changes the meaning of existing words; XNT, for example, is 14. The element count must equal the
// number of elements in the row, because the stride loop relies on it.
const VertexType kTypes[kVertexTypeCount] = {
    {"UNUSE", 0, {}},
    {"X", 1, {P3}},
    {"XT", 2, {P3, T2}},
    {"XTT", 3, {P3, T2, T2}},
    {"XC", 2, {P3, C}},
    {"XCT", 3, {P3, C, T2}},
    {"XNpTn", 3, {P3, Np, Tn}},
    {"XNpT", 3, {P3, Np, T2}},
    {"XNpTTn", 4, {P3, Np, T2, Tn}},
    {"XNpCT", 4, {P3, Np, C, T2}},
    {"XNpApT", 4, {P3, Np, Ap, T2}},
    {"XNpApTTn", 5, {P3, Np, Ap, T2, Tn}},
    {"XNpApBpTTn", 6, {P3, Np, Ap, Bp, T2, Tn}},
    {"XNpApCT", 5, {P3, Np, Ap, C, T2}},
    {"XNT", 3, {P3, N, T2}},
    {"XNTI", 4, {P3, N, T2, I}},
    {"XNTIW", 5, {P3, N, T2, I, W}},
    {"XNAT", 4, {P3, N, A, T2}},
    {"XNATI", 5, {P3, N, A, T2, I}},
    {"XNATIW", 6, {P3, N, A, T2, I, W}},
    {"XNpApTn", 4, {P3, Np, Ap, Tn}},
    {"XNpC", 3, {P3, Np, C}},
    {"XNpApCCCT", 7, {P3, Np, Ap, C, C, C, T2}},
    {"X2I2", 2, {P2, I2}},
    {"XTI2", 3, {P3, T2, I2}},
    {"XN", 2, {P3, N}},
    {"XNI", 3, {P3, N, I}},
    {"XNIW", 4, {P3, N, I, W}},
    // The same four bytes read three ways.
    {"C", 3, {C, {kUsageTexCoord, DECLTYPE_FLOAT1, true}, {kUsageTexCoord, DECLTYPE_SHORT2, true}}},
    {"NpAp", 2, {Np, Ap}},
    {"XNpApBpTTnIW", 8, {P3, Np, Ap, Bp, T2, Tn, I, W}},
    {"X2TpC", 3, {P2, Tn, C}},
};

// The step from 10 to 16 leaves bit 15 free for the several-streams flag.
constexpr uint32_t kStreamShift[kVertexStreams] = {0, 5, 10, 16, 21};

}  // namespace

// An id past the table gives row 0, which has no elements, so the reference is valid for every
// input.
const VertexType& GetVertexType(uint32_t id) { return kTypes[id < uint32_t(kVertexTypeCount) ? id : 0]; }

uint32_t VertexFormatSize(uint32_t format) { return plat::GetDeclTypeSize(format); }

// Sums the element sizes in order. XNT gives 12 + 8 + 8 = 28 bytes for three floats, four shorts
// and two floats.
uint32_t VertexTypeStride(uint32_t id) {
    const VertexType& t = GetVertexType(id);
    uint32_t offset = 0, previous = 0;
    for (int i = 0; i < t.elementCount; ++i) {
        uint32_t size = VertexFormatSize(t.elements[i].format);
        // Steps back to where the previous element began. In layout C the offset goes 4, back to
        // 0, to 4 and the same again, so the stride stays 4.
        if (t.elements[i].sameOffset) offset -= previous;
        offset += size;
        previous = size;
    }
    return offset;
}

uint32_t FindVertexType(const char* name) {
    if (!name || !*name) return 0;
    // Starts at 1, so 0 can mean that no name matched.
    for (uint32_t i = 1; i < uint32_t(kVertexTypeCount); ++i)
        if (std::strcmp(kTypes[i].name, name) == 0) return i;
    return 0;
}

uint8_t VertexUsageToDecl(uint8_t usage) {
    static const uint8_t kMap[8] = {plat::DECLUSAGE_POSITION, plat::DECLUSAGE_BLENDWEIGHT,
                                    plat::DECLUSAGE_BLENDINDICES, plat::DECLUSAGE_NORMAL,
                                    plat::DECLUSAGE_TEXCOORD,  plat::DECLUSAGE_TANGENT,
                                    plat::DECLUSAGE_BINORMAL,  plat::DECLUSAGE_COLOR};
    return usage < 8 ? kMap[usage] : uint8_t(plat::DECLUSAGE_POSITION);
}

uint32_t GetGeometryStreamFormat(uint32_t word, int stream) {
    if (stream < 0 || stream >= kVertexStreams) return 0;
    return (word >> kStreamShift[stream]) & 31;
}

// For ids 14 and 29 on streams 0 and 1 the fields give 14 + (29 << 5) = 0x3AE; bit 15 and a last
// stream of 1 make it 0x200083AE.
uint32_t ComposeVertexTypeWord(const uint32_t ids[kVertexStreams]) {
    int first = -1, last = -1;
    uint32_t word = 0;
    for (int s = 0; s < kVertexStreams; ++s) {
        // The mask keeps an oversized id from spilling into the next stream's field.
        uint32_t id = ids[s] & 31;
        if (!id) continue;
        word |= id << kStreamShift[s];
        if (first < 0) first = s;
        last = s;
    }
    // With no streams at all, first and last are still -1; returning here keeps them out of the
    // shifts below.
    if (first <= 0 && last <= 0) return word;  // stream 0 alone (or nothing): plain
    if (first != last) word |= 1u << 15;
    word |= uint32_t(first) << 26 | uint32_t(last) << 29;
    return word;
}

int CountVertexStreams(uint32_t word) {
    int n = 0;
    // The last-stream field can hold up to 7, hence the second bound. A plain word has both fields
    // zero, so just stream 0 is looked at.
    for (uint32_t s = FirstVertexStream(word); s <= LastVertexStream(word) && s < uint32_t(kVertexStreams); ++s)
        if (GetGeometryStreamFormat(word, int(s))) ++n;
    return n;
}

uint32_t ParseVertexType(const char* text) {
    if (!text || !*text) return 0;
    // A lone leading 0 is left out on purpose: "0XNT" is the same plain id as "XNT", while "1XT"
    // has to record its stream.
    bool multi = std::strchr(text, '_') != nullptr || (text[0] >= '1' && text[0] <= '5');
    if (!multi) return FindVertexType(text[0] == '0' ? text + 1 : text);
    Tokenizer<128, 5> tokens("_");
    tokens.Tokenize(text);
    uint32_t ids[kVertexStreams] = {};
    int next = 0;
    for (int i = 0; i < tokens.Count(); ++i) {
        const char* t = tokens[i];
        // A token without a digit takes the stream after the previous token's, so "1XT_NpAp" fills
        // streams 1 and 2.
        int stream = next;
        if (t[0] >= '0' && t[0] <= '9') {
            stream = t[0] - '0';
            ++t;
        }
        uint32_t id = FindVertexType(t);
        // One unknown name or a stream above 4 rejects the whole text, not just that token.
        if (stream >= kVertexStreams || id == 0) return 0;
        ids[stream] = id;
        next = stream + 1;
    }
    return ComposeVertexTypeWord(ids);
}

FixedString<128> GetVertexTypeName(uint32_t word) {
    FixedString<128> name;
    if (!IsExtendedVertexWord(word) && (word & ~31u) == 0) {
        name.Assign(GetVertexType(word).name);
        return name;
    }
    std::string text;
    for (uint32_t s = FirstVertexStream(word); s <= LastVertexStream(word) && s < uint32_t(kVertexStreams); ++s) {
        uint32_t id = GetGeometryStreamFormat(word, int(s));
        if (!id) continue;
        if (!text.empty()) text += '_';
        // The stream digit is written in front of every name, so ParseVertexType can read the
        // result back, as with "0XNT_1NpAp".
        text += char('0' + s);
        text += GetVertexType(id).name;
    }
    name.Assign(text.c_str());
    return name;
}

}  // namespace vk2::rend
