#pragma once
// The scene's side of the decal system: occlusion blobs as frame decals,
// the per-frame draw with the scene's lights and frame scratch, and the
// system's life in the game.
#include "core/math/vec3.h"

namespace vk2::rend {

class DecalDrawSink;
class DecalRenderer;

namespace Scene {
// The "occl_base" blob: a box decal cast down (uAxis (0, 0, -1), direction
// (0, 1, 0), halves (halfA, halfB, halfA)) clipped to the world bounds.
void PlaceOcclusionDecal(const Vec3& centre, float halfA, float halfB, float alpha1, float alpha0);
// An impact decal on the static scene: every leaf meeting centre +- size
// with decal targets queues one pending request (at most 32 a frame).
// Non-finite points, sizes <= 0 and zero vectors queue nothing.
void AddDecal(const Vec3& centre, const char* name, const Vec3& direction, const Vec3& uAxis, float size);
}  // namespace Scene

// Creates the decal system and hooks the occlusion blobs to it.
bool StartDecals();
void StopDecals();
// The frame's decal pass at the given game time (nothing while absent):
// into the sink, or without one into the render queue (with a device).
void DrawDecals(float gameTime, DecalDrawSink* sink);
// The render queue's side of the game's decal pass (null before its first).
const DecalRenderer* GetDecalRenderer();
// Level unload: every decal and receiver goes.
void RemoveAllDecals();

}  // namespace vk2::rend
