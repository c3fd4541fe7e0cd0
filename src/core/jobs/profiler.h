#pragma once
// Timing services: the start-up marks, which bracket phases of start-up and
// loading with the frame clock, and the hierarchical profiler, which
// measures named sections in time-stamp ticks per thread and builds a call
// tree of them.
#include <atomic>
#include <cstdint>

namespace vk2 {

constexpr int kMaxProfileMarks = 30;
constexpr int kMaxProfileNodes = 128;
constexpr int kMaxProfileNesting = 12;
// Per-thread records, by thread index (0 to 10).
constexpr int kMaxProfileThreads = 11;

// ---- Start-up marks (main thread only)

struct ProfileMark {
    const char* name;  // not copied
    float start;       // the frame clock's `now` when the mark began
    float childTime;   // seconds spent in marks that began and ended inside it
};

void ProfileBegin(const char* name);
void ProfileEnd();
// Marks open now (including any past the stack's 30 that are only counted).
int ProfileMarkDepth();
// The open mark at stack position i (0 outermost), or null.
const ProfileMark* ProfileMarkAt(int index);

// ---- Hierarchical profiler

struct ProfileNode {
    std::atomic<uint64_t> ticks{0};       // ticks in the section, outermost entries only
    std::atomic<uint64_t> childTicks{0};  // ticks of sections that ended with this as parent
    std::atomic<uint32_t> calls{0};
    std::atomic<uint32_t> depth{0};       // current recursion depth
    std::atomic<uint64_t> startTicks{0};  // the counter when the outermost entry began
    std::atomic<ProfileNode*> parent{nullptr};
    // Links of the parent's child list: changed under the tree lock.
    ProfileNode* nextSibling = nullptr;
    ProfileNode* firstChild = nullptr;
    ProfileNode* previousSibling = nullptr;
    const char* name = nullptr;  // not copied: section names are constants
};

// Finds or creates the node of a section name (exact comparison). With the
// table full an error is logged and a shared overflow node is returned, so
// enter and leave stay paired.
ProfileNode* ProfileGetNode(const char* name);
// Starts measuring the node on the calling thread (threads of StartThread
// and the main thread; others are not measured).
void ProfileEnter(ProfileNode* node);
// Stops measuring the calling thread's current node.
void ProfileLeave();
// Moves a node under another parent (null: top level). A parent inside the
// node's own subtree is refused, so the tree never holds a loop.
void ProfileAttach(ProfileNode* node, ProfileNode* newParent);

int ProfileNodeCount();
ProfileNode* ProfileNodeAt(int index);
// The calling thread's current node, or null.
ProfileNode* ProfileCurrentNode();

// Where the profiler reads ticks: the time-stamp counter unless replaced
// (null restores it).
void SetProfileTickSource(uint64_t (*readTicks)());

// Enters a section for the life of a scope.
class ProfileScope {
public:
    explicit ProfileScope(ProfileNode* node) { ProfileEnter(node); }
    ~ProfileScope() { ProfileLeave(); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;
};

}  // namespace vk2
