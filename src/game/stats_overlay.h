#pragma once
// The statistics overlay drawn over the frame with the debug text: frame
// rate, scene, script, view, render, grass, decal and particle pages down
// columns, the memory statistics and the texture memory table; the small
// axis gizmo and the title-safe frame. Each section has its switch (console variables). Main
// thread.
#include <cstdint>
#include <functional>

namespace vk2 {

// Values the systems that own them hand to the overlay each frame (those
// not built stay 0).
struct StatsFeed {
    struct Grass {
        int visible = 0, all = 0, models = 0, dips = 0;
    } grass;
    struct Decals {
        int decals = 0, drawn = 0, handles = 0, dips = 0, blocks = 0, batches = 0, buffers = 0, descriptions = 0,
            staticPerFrame = 0, dynamicPerFrame = 0;
        float verticesPerDecal = 0;
    } decals;
    // The particle storage's figures, drawn while `shown`.
    struct Particles {
        bool shown = false;
        int particles = 0, instancesInUse = 0, instancesCut = 0, blocksInUse = 0, blocksAllocated = 0,
            systemRecordsCut = 0;
    } particles;
    // The scene's lines, continuing the column at (x, y); returns the next y.
    std::function<float(float x, float y)> sceneLines;
};
StatsFeed& GetStatsFeed();

// The smoothed frame rate and its colour: green at 50 or more, red at 35 or
// less, else yellow.
float& SmoothedFps();
uint32_t FpsColour(float fps);

// Where the pages start: below the status line across the top.
float StatsPagesTop();

// The render memory page's figures, from the buffers the vertex- and
// index-buffer reports list (sizes in bytes).
struct StatsBufferMemory {
    int textures = 0, textureMaps = 0;
    int staticVb = 0, dynamicVb = 0, staticIb = 0, dynamicIb = 0;
    uint64_t staticVbBytes = 0, dynamicVbBytes = 0, staticIbBytes = 0, dynamicIbBytes = 0;
};
StatsBufferMemory GetStatsBufferMemory();

// The pages down columns below the status line, each on a dark backing and
// none over another: frame rate, scene, script, view, render, render
// memory, render structures, grass, decals, particles, then the memory
// tables.
void DrawStatsOverlay(float frameDelta);
void DrawSmallAxis();
void DrawTitleSafeFrame();

}  // namespace vk2
