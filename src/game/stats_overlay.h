#pragma once
// The statistics overlay drawn over the frame with the debug text: frame
// rate, script, view, render, grass and decal sections down columns,
// memory statistics, the texture memory table; the small axis gizmo and the
// title-safe frame. Each section has its switch (console variables). Main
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
    // The scene's lines, continuing the column at (x, y); returns the next y.
    std::function<float(float x, float y)> sceneLines;
};
StatsFeed& GetStatsFeed();

// The smoothed frame rate and its colour: green at 50 or more, red at 35 or
// less, else yellow.
float& SmoothedFps();
uint32_t FpsColour(float fps);

void DrawStatsOverlay(float frameDelta);
void DrawSmallAxis();
void DrawTitleSafeFrame();

}  // namespace vk2
