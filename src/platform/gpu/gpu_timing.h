#pragma once
// GPU time of the device's named event groups (BeginEvent / EndEvent), for
// the frame benchmark and profiling. While timing is on, the GL backend
// measures each stretch of a frame's commands with timer queries
// (GL_TIME_ELAPSED) and charges it to the innermost open group, so a group's
// time leaves out the groups inside it and the times of a frame add up to
// its whole GPU time. The back buffer's copy to the window counts as the
// group "Present"; commands outside every group as "(no group)". A frame's
// results are read at the next Present but one, so timing never waits for
// the GPU.
#include <cstdint>
#include <string>
#include <vector>

namespace vk2::plat {

struct GpuGroupTime {
    std::string path;  // the group names from the outermost, joined by '/'
    uint64_t nanoseconds = 0;
    uint32_t stretches = 0;  // measured stretches charged to the group
    // What the group asked of the GPU: draw calls, clears, copies between
    // surfaces (blits, the present's among them), program switches and
    // render-target switches.
    uint32_t draws = 0, clears = 0, copies = 0, programs = 0, targets = 0;
};

struct GpuFrameTime {
    std::vector<GpuGroupTime> groups;  // in the order the frame first opened them
    uint64_t nanoseconds = 0;          // the sum of the groups
};

// Off by default; turning it on takes effect at the next Present.
void SetGpuEventTiming(bool on);
bool GpuEventTimingOn();
// The frames whose results have arrived, oldest first; they are forgotten.
std::vector<GpuFrameTime> TakeGpuFrameTimes();

}  // namespace vk2::plat
