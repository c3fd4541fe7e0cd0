#pragma once
// The GL backend's timer of event groups (see gpu_timing.h). Internal to
// src/platform/gpu; every call is made by the thread that holds the context.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_timing.h"

namespace vk2::plat::gl {

class EventTimer {
public:
    ~EventTimer();
    enum Counter { kDraw, kClear, kCopy, kProgram, kTarget, kCounters };
    void Begin(const char* name);
    // Counts a call for the group that is open.
    void Count(Counter c) {
        if (m_on && m_activeGroup >= 0) ++m_frame.counts[size_t(m_activeGroup)][c];
    }
    void End();
    // Around the back buffer's copy to the window; FrameEnd after the swap
    // closes the frame, reads what has arrived and follows the on switch.
    void PresentBegin();
    void FrameEnd();
    // Before the context goes: the queries are deleted, pending frames lost.
    void Drop();

private:
    struct Stretch {
        GLuint query;
        int group;
    };
    struct Frame {
        std::vector<std::string> paths;
        std::vector<std::array<uint32_t, kCounters>> counts;
        std::vector<Stretch> stretches;
    };
    void Open(int group);
    void Close();
    int GroupOf(const std::string& path);
    GLuint NewQuery();
    bool Collect(Frame& frame, bool wait);

    bool m_on = false;
    bool m_disabled = false;  // the context has no timer queries
    std::vector<std::string> m_stack;
    std::string m_path;
    GLuint m_active = 0;
    int m_activeGroup = -1;
    Frame m_frame;
    std::vector<Frame> m_pending;
    std::vector<GLuint> m_free;
};

}  // namespace vk2::plat::gl
