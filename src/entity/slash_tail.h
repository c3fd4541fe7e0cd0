#pragma once
// The fading ribbon behind a blade. The owner feeds it the blade's tip and
// base each frame while it swings; the record keeps a ring of 64 samples in
// up to three strips (one per swing, so a new swing does not join the last
// one's ribbon) and smooths the ribbon where it bends. The live strips are
// drawn as one triangle strip whose vertices carry the age of their sample.
#include <cstdint>
#include <vector>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"

namespace vk2::ai {

class SaveGame;
struct SlashTailRenderData;

constexpr int kSlashTailSamples = 64;
constexpr int kSlashTailStrips = 3;
// Vertices the ribbon's geometry holds.
constexpr int kSlashTailVertexCapacity = 140;
constexpr float kSlashTailNever = -3.4028235e38f;
constexpr const char* kSlashTailNoTexture = "textures/misc/no_texture.dds";

struct SlashTailVertex {
    Vec3 position;
    float u = 0.0f;  // age fraction: 0 fresh, 1 faded out
    float v = 0.0f;  // 0 tip, 1 base
};

class SlashTail {
public:
    struct Strip {
        float lastUpdate = kSlashTailNever;
        uint8_t first = 0;
    };

    SlashTail();
    // A copy takes the record, not the render data (made again at its first draw).
    SlashTail(const SlashTail& other);
    SlashTail& operator=(const SlashTail& other);
    ~SlashTail();

    // Null textures keep the current names.
    void Setup(const char* texture1, const char* texture2, uint32_t colour, float lifetime);
    void Reset();
    // The owner starts a swing: emitting, a new strip, a stop of its own 10 s on.
    void Start(float now);
    // Ends an active swing (the next swing draws into the next strip);
    // returns whether it was active.
    bool Stop();
    // Records a sample while active.
    void Update(const Vec3& tip, const Vec3& base, float now, float frameTime);
    // Whether the current strip or the one before it is still within its lifetime.
    bool IsVisible(float now) const;
    // The vertices of the live strips, newest first, at most 64 samples; an
    // empty list when nothing is to be drawn.
    void BuildVertices(float now, std::vector<SlashTailVertex>& out) const;

    void Save(SaveGame& save) const;
    // Reads what the image holds; a head, strip or first sample out of range
    // fails the load (false, ERROR) and resets the trail.
    bool Load(SaveGame& save);

    // Drops the geometry and the material instance of its draws
    // (slash_tail_draw.h); the next draw makes them again.
    void ReleaseRenderData() const;

    // --- Fields.
    FixedString<59> texture1{kSlashTailNoTexture};
    FixedString<59> texture2{kSlashTailNoTexture};
    float lifetime = 0.3f;
    uint32_t colour = 0xffffffffu;
    Vec3 tips[kSlashTailSamples];
    Vec3 bases[kSlashTailSamples];
    float times[kSlashTailSamples] = {};
    Strip strips[kSlashTailStrips];
    uint8_t currentStrip = 0;
    uint8_t head = 0;
    bool active = false;
    bool restart = false;
    float stopTime = 0.0f;

private:
    mutable SlashTailRenderData* m_render = nullptr;

    friend void DrawSlashTail(const SlashTail& trail, const SlashTailVertex* vertices, int count);
    void Store(const Vec3& tip, const Vec3& base, float time);
};

// The Catmull-Rom point at t of the four control points.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);

}  // namespace vk2::ai
