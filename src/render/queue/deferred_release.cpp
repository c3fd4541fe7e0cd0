#include "render/queue/deferred_release.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vk2::rend {

namespace {

std::atomic<bool> g_outstanding{false};
std::mutex g_lock;
std::vector<std::function<void()>> g_waiting;

}  // namespace

void SetRenderJobOutstanding(bool outstanding) { g_outstanding.store(outstanding); }
bool RenderJobOutstanding() { return g_outstanding.load(); }

void ReleaseAfterRenderJob(std::function<void()> release) {
    if (!release) return;
    if (g_outstanding.load()) {
        std::lock_guard<std::mutex> lock(g_lock);
        // Checked again under the lock: the wait may have drained meanwhile.
        if (g_outstanding.load()) {
            g_waiting.push_back(std::move(release));
            return;
        }
    }
    release();
}

void RunDeferredReleases() {
    // A release may let go of more (a model of its last entity); those run
    // in the same call.
    for (;;) {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            now.swap(g_waiting);
        }
        if (now.empty()) return;
        for (auto& release : now) release();
    }
}

size_t DeferredReleaseCount() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_waiting.size();
}

}  // namespace vk2::rend
