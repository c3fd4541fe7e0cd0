// The parsed definition of a UI sprite effect, the payload of an EFFECT
// resource: objects (invisible movers linked to windows and layers),
// sprites (textured vertex grids), animations and their keyed tracks.
// The effect file reader joins through the load hook; until it is
// installed no definition loads. The resource and every live effect hold
// the definition by count, so a reload never frees it under an effect.
#pragma once

#include <cstdint>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/text/fixed_string.h"
#include "ui/layers/wnd_layer.h"

namespace vk2 {

class Lexan;

constexpr uint32_t kEffectNone = 32;  // "no such object / sprite"
constexpr uint32_t kEffectMaxElements = 32;
constexpr uint32_t kEffectMaxVertices = 65536;
constexpr float kEffectMaxTime = 0.99999988f;  // 0x3F7FFFFE

// What a track keyword writes: sprite components pos (0 none, 1 keyed,
// 2 constant), uv (0, 1, 2, 3 stepped), col (0, 1, 2); object components
// pos and op (0, 1, 2).
struct EffectTrackKind {
    const char* keyword;
    bool object;
    uint8_t pos, uv, col, op;
};
// The 43 track keywords in reading order.
const EffectTrackKind* EffectTrackKinds(int32_t& count);
const EffectTrackKind* FindEffectTrackKind(const char* keyword);

struct SpriteEffectAnim {
    FixedString<59> name;
    int32_t mode = 1;  // 0 looped, 1 once
    float cycleTime = 0.000001f;
    uint32_t objectMask = 0, spriteMask = 0;
    int32_t index = 0;
};

struct EffectObjectDef {
    FixedString<59> name;
    float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
    uint8_t opacity = 255;
    bool visible = true;
};

struct SpriteDef {
    FixedString<59> name;
    UiResourceHandle texture = kUiResourceNone;
    int32_t blend = 2;
    uint32_t first = 0;  // offset in the vertex pool
    uint8_t rows = 1, cols = 1;
    bool visible = true;
    bool hasDefaults = false;
};

// Keys of one element in one animation; kind null = no track.
struct EffectTrack {
    const EffectTrackKind* kind = nullptr;
    uint8_t counts[4] = {};  // sprite: n, P, U, C; object: P, O
    std::vector<float> pos;        // P keys x n x (x, y)
    std::vector<int16_t> uv;       // U keys x n x (u, v)
    std::vector<uint32_t> colour;  // C keys x n
    std::vector<uint8_t> opacity;  // O keys
};

class SpriteEffectDef {
public:
    // Reads the effect file into the definition; false when it is unusable.
    using LoadHook = bool (*)(SpriteEffectDef& def, const char* path);
    static void SetLoadHook(LoadHook hook);
    static LoadHook GetLoadHook();

    SpriteEffectDef() = default;
    ~SpriteEffectDef();
    SpriteEffectDef(const SpriteEffectDef&) = delete;
    SpriteEffectDef& operator=(const SpriteEffectDef&) = delete;

    // False without a hook or when the hook refuses the file.
    bool Load(const char* path);
    // The reader itself, on an open lexer; every refusal logs an ERROR
    // naming the source.
    bool Read(Lexan& lexer);
    // The reader over a text in memory (tests, fuzzing).
    bool LoadFromMemory(const char* text, uint32_t size, const char* sourceName);

    const char* GetName() const { return m_name.CStr(); }
    void SetName(const char* name) { m_name = name; }

    // Counted ownership: a new definition holds one count (its resource's).
    void AddRef() { ++m_refs; }
    static void Release(SpriteEffectDef* def);

    const SpriteEffectAnim* FindAnim(const char* name) const;
    uint32_t FindObject(const char* name) const;  // kEffectNone when none
    uint32_t FindSprite(const char* name) const;

    uint32_t objectCount = 0, spriteCount = 0, totalElements = 0, animCount = 0;
    std::vector<EffectObjectDef> objects;
    std::vector<SpriteDef> sprites;
    std::vector<SpriteEffectAnim> anims;  // sorted by name
    std::vector<EffectTrack> tracks;      // anim index x totalElements + element
    uint8_t objectOrder[kEffectMaxElements] = {};
    uint8_t spriteOrder[kEffectMaxElements] = {};
    std::vector<Quad2DVertex> vertices;
    uint32_t totalVertices = 0;
    float baseW = 0.0f, baseH = 0.0f;

private:
    void DropTextures();

    PathString m_name;
    int32_t m_refs = 1;
};

// Installs the reader as the load hook.
void InstallSpriteEffectReader();

}  // namespace vk2
