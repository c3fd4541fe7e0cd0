#pragma once
// Releases that must wait for the render job. The render job of frame N
// reads what PrepareFrame queued (material instances and the entity storage
// they are bound to, textures, models) while the main thread already runs
// the update of frame N + 1. What the update lets go of in that time is
// released only once the frame has waited for the job; while no job is
// outstanding a release runs at once.
#include <cstddef>
#include <functional>

namespace vk2::rend {

// Set by the frame when it hands the render job over, cleared once it has
// waited for it (which also runs the releases that waited).
void SetRenderJobOutstanding(bool outstanding);
bool RenderJobOutstanding();

// Runs `release` now, or, while a render job is outstanding, once it has
// been waited for (in the order they came).
void ReleaseAfterRenderJob(std::function<void()> release);
// Runs every release that waited; called after the render job's wait.
void RunDeferredReleases();
size_t DeferredReleaseCount();

}  // namespace vk2::rend
