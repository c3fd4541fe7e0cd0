#pragma once
// The shared buffer of 2D quads: a system-memory array of 32768 vertices
// (8192 quads) that the debug text, the text batch, the UI drawer and the
// loading icon append to during a frame, drawn through one dynamic vertex
// geometry that shares a static index geometry of quad indices. Writers
// append quads and submit the range they wrote as one draw command with
// their material; once per frame, before the command list runs, the
// application uploads every written vertex and sets the counts back to 0.
// Main thread only (the recording side of the frame).
#include <cstdint>

namespace vk2::rend {
struct Geometry;
struct MaterialInstance;
}  // namespace vk2::rend

namespace vk2 {

// 16 bytes: position in pixels, texture coordinates x 2048 (converted
// toward zero), ARGB colour.
struct Quad2DVertex {
    float x, y;
    int16_t u, v;
    uint32_t colour;
};
static_assert(sizeof(Quad2DVertex) == 16, "the 2D vertex is 16 bytes");

struct Quad2DBuffer {
    static constexpr uint32_t kMaxVertices = 32768;
    static constexpr uint32_t kMaxQuads = kMaxVertices / 4;
    static constexpr uint32_t kGeometryVertices = 65536;
    static constexpr uint32_t kQuadIndices = kMaxQuads * 6;

    Quad2DVertex* vertices = nullptr;  // 512 KB from the engine heap
    uint32_t count = 0;                // vertices written this frame
    uint32_t submitted = 0;            // vertices already handed to draw commands
    uint32_t uploaded = 0;             // vertices of the last upload
    rend::Geometry* geometry = nullptr;  // dynamic vertices
    rend::Geometry* indices = nullptr;   // static quad indices
};

Quad2DBuffer& GetQuad2DBuffer();

// A texture coordinate in the vertex's fixed point.
int16_t Quad2DCoord(float coordinate);

namespace DebugText {
// Allocates the vertex array and the two geometries and writes the quad
// indices; false when the heap or the render device refuses.
bool CreateBuffers();
void DestroyBuffers();
// Appends one quad (top-left, top-right, bottom-right, bottom-left); false
// and nothing appended once the frame holds 8192 quads.
bool AppendQuad(const Quad2DVertex corners[4]);
// Records the draw command of the vertices written since the last submit
// with the material instance (nothing without vertices or without an
// instance).
void FlushVertices(rend::MaterialInstance* instance);
// Copies the written vertices into the dynamic geometry and sets the
// counts back to 0 (once per frame, before the command list runs).
void UploadVertices();
}  // namespace DebugText

}  // namespace vk2
