/*
 * Measures GPU time per named group by cutting a frame into back-to-back GL_TIME_ELAPSED queries,
 * since GL lets only one such query run at a time. Begin, End and PresentBegin close the running
 * stretch and open one for the new path, so a parent's time excludes its children. FrameEnd queues
 * the frame, reads the one before it through Collect and applies the global switch. Finished
 * frames go to a list under a mutex, which TakeGpuFrameTimes empties.
 */
#include "platform/gpu/gl_event_timer.h"

#include <atomic>
#include <mutex>

#include "platform/gpu/gpu_device.h"

namespace vk2::plat {

namespace {

std::atomic<bool> g_on{false};
std::mutex g_doneLock;
std::vector<GpuFrameTime> g_done;
// Frames nobody takes are not kept without bound.
constexpr size_t kMaxKeptFrames = 4096;

}  // namespace

// Event timers pick the flag up in FrameEnd, so a change takes hold at a frame boundary and not in
// the middle of a group.
void SetGpuEventTiming(bool on) { g_on.store(on); }
bool GpuEventTimingOn() { return g_on.load(); }

std::vector<GpuFrameTime> TakeGpuFrameTimes() {
    std::lock_guard<std::mutex> lock(g_doneLock);
    std::vector<GpuFrameTime> out;
    // The swap hands over the whole list without copying and leaves g_done empty, so each frame is
    // given out once.
    out.swap(g_done);
    return out;
}

namespace gl {

namespace {
constexpr const char* kNoGroup = "(no group)";
}

EventTimer::~EventTimer() = default;

GLuint EventTimer::NewQuery() {
    if (!m_free.empty()) {
        GLuint q = m_free.back();
        m_free.pop_back();
        return q;
    }
    GLuint q = 0;
    api.GenQueries(1, &q);
    return q;
}

int EventTimer::GroupOf(const std::string& path) {
    for (size_t i = 0; i < m_frame.paths.size(); ++i)
        if (m_frame.paths[i] == path) return int(i);
    // paths and counts grow together: one index serves both, and the stretches refer to groups by
    // it.
    m_frame.paths.push_back(path);
    m_frame.counts.push_back({});
    return int(m_frame.paths.size() - 1);
}

void EventTimer::Open(int group) {
    GLuint q = NewQuery();
    // Without a query m_active stays 0, so the next Close has nothing to end.
    if (!q) return;
    api.BeginQuery(GL_TIME_ELAPSED, q);
    m_active = q;
    m_activeGroup = group;
}

void EventTimer::Close() {
    if (!m_active) return;
    api.EndQuery(GL_TIME_ELAPSED);
    m_frame.stretches.push_back({m_active, m_activeGroup});
    m_active = 0;
    m_activeGroup = -1;
}

void EventTimer::Begin(const char* name) {
    if (!m_on) return;
    Close();
    m_stack.emplace_back(name && name[0] ? name : "?");
    m_path = m_path.empty() ? m_stack.back() : m_path + "/" + m_stack.back();
    Open(GroupOf(m_path));
}

void EventTimer::End() {
    if (!m_on) return;
    Close();
    if (!m_stack.empty()) {
        // Cuts the last name and its slash: "A/BC" shrinks from 4 to 4 - 2 - 1 = 1 character, "A";
        // a lone name shrinks to nothing.
        m_path.resize(m_path.size() > m_stack.back().size() ? m_path.size() - m_stack.back().size() - 1 : 0);
        m_stack.pop_back();
    }
    Open(GroupOf(m_path.empty() ? kNoGroup : m_path));
}

void EventTimer::PresentBegin() {
    if (!m_on) return;
    Close();
    Open(GroupOf("Present"));
}

bool EventTimer::Collect(Frame& frame, bool wait) {
    if (!wait)
        for (const Stretch& s : frame.stretches) {
            GLuint available = 0;
            api.GetQueryObjectuiv(s.query, GL_QUERY_RESULT_AVAILABLE, &available);
            // Gives up before any query is recycled, so the same frame can be tried again.
            if (!available) return false;
        }
    GpuFrameTime out;
    out.groups.resize(frame.paths.size());
    for (size_t i = 0; i < frame.paths.size(); ++i) {
        GpuGroupTime& g = out.groups[i];
        g.path = frame.paths[i];
        const auto& c = frame.counts[i];
        g.draws = c[kDraw];
        g.clears = c[kClear];
        g.copies = c[kCopy];
        g.programs = c[kProgram];
        g.targets = c[kTarget];
    }
    for (const Stretch& s : frame.stretches) {
        GLuint64 ns = 0;
        api.GetQueryObjectui64v(s.query, GL_QUERY_RESULT, &ns);
        m_free.push_back(s.query);
        if (s.group < 0 || size_t(s.group) >= out.groups.size()) continue;
        out.groups[size_t(s.group)].nanoseconds += ns;
        ++out.groups[size_t(s.group)].stretches;
        out.nanoseconds += ns;
    }
    std::lock_guard<std::mutex> lock(g_doneLock);
    // A full list drops the new frame; its queries are already back in m_free by then.
    if (g_done.size() < kMaxKeptFrames) g_done.push_back(std::move(out));
    return true;
}

void EventTimer::FrameEnd() {
    if (m_on) {
        Close();
        m_pending.push_back(std::move(m_frame));
        m_frame = Frame{};
        // The frame before this one has had a whole frame to finish; the
        // newest waits for the next Present.
        while (m_pending.size() > 1) {
            Collect(m_pending.front(), true);
            m_pending.erase(m_pending.begin());
        }
    }
    bool want = g_on.load() && !m_disabled;
    if (want && !m_on && !api.GetQueryObjectui64v) {
        GpuMessage(4, "GPU timing: the context has no 64-bit query results; timing stays off");
        m_disabled = true;
        want = false;
    }
    if (!want && m_on) {
        // Turning off also reads the newest frame, since later FrameEnd calls skip the queue while
        // timing is off.
        for (Frame& f : m_pending) Collect(f, true);
        m_pending.clear();
    }
    m_on = want;
    m_stack.clear();
    m_path.clear();
    if (m_on) Open(GroupOf(kNoGroup));
}

void EventTimer::Drop() {
    if (m_active) api.EndQuery(GL_TIME_ELAPSED);
    m_active = 0;
    for (Frame& f : m_pending)
        for (const Stretch& s : f.stretches) m_free.push_back(s.query);
    for (const Stretch& s : m_frame.stretches) m_free.push_back(s.query);
    m_pending.clear();
    m_frame = Frame{};
    if (!m_free.empty()) api.DeleteQueries(GLsizei(m_free.size()), m_free.data());
    m_free.clear();
    m_on = false;
    m_stack.clear();
    m_path.clear();
}

}  // namespace gl
}  // namespace vk2::plat
