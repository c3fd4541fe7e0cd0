#pragma once
// The decal vertex, descriptions, placements and the vertex writer the
// builders fill.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2::rend {

struct Texture;

// Render vertex type XNpApBpTTn (id 12), 36 bytes.
constexpr uint32_t kDecalVertexType = 12;
#pragma pack(push, 1)
struct DecalVertex {
    float x, y, z;
    uint8_t np[4];  // packed normal, fourth byte the handedness
    uint8_t ap[4];  // the source's Ap or colour
    uint8_t bp[4];  // size and U-axis bytes of the decal
    float t[2];     // U' + time code, packed V' + alpha
    int16_t tn[2];  // the source's own texture coordinate
};
#pragma pack(pop)
static_assert(sizeof(DecalVertex) == 36);

enum DecalBlend : uint32_t { kDecalBlendAlpha = 0, kDecalBlendModulate = 1, kDecalBlendModulate2x = 2, kDecalBlendAlien = 3 };

struct DecalDescription {
    float uOffset = 0.0f, vOffset = 0.0f, uScale = 1.0f, vScale = 1.0f;
    Texture* diffuse = nullptr;
    Texture* normal = nullptr;
    uint32_t blend = kDecalBlendAlpha;
    uint32_t material = 0;  // 0 flat, 1 parallax
    float defaultSize = 0.0f;
    uint8_t violence = 0;
    uint16_t group = 0;
};

// Inside when n . p - d >= 0.
struct DecalPlane {
    Vec3 n;
    float d = 0.0f;
};

enum DecalPlaneIndex : int {
    kPlanePosDir = 0,
    kPlaneNegDir = 1,
    kPlanePosU = 2,
    kPlaneNegU = 3,
    kPlaneNegV = 4,
    kPlanePosV = 5,
};

struct DecalPlacement {
    const DecalDescription* description = nullptr;
    Vec3 centre, halfSize, direction, uAxis;
    float vRepeat = 1.0f, vShift = 0.0f, alpha1 = 1.0f, alpha0 = 1.0f;
    DecalPlane planes[6];
};

// The box |U.(p-c)| <= hx, |V.(p-c)| <= hy, |dir.(p-c)| <= hz, V = dir x U.
void MakeDecalBox(const Vec3& uAxis, const Vec3& direction, const Vec3& centre, const Vec3& halfSize,
                  DecalPlacement* out, const DecalDescription* description);

// Where the builders write: whole fan triangles only, never past capacity.
struct DecalWriter {
    DecalVertex* vertices = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    float gameTime = 0.0f;
};

}  // namespace vk2::rend
