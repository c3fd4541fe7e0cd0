/*
 * Times start-up marks and named sections. Marks sit on one stack, and each one that ends adds its
 * span to the enclosing mark's childTime. Sections work on shared nodes: ProfileGetNode finds or
 * creates one by name, ProfileEnter makes it the calling thread's current node and hangs it under
 * the previous one, and ProfileLeave adds the elapsed ticks and restores the previous one. Each
 * thread index has its own record in g_threads, so enter and leave must pair on the same thread.
 * Counters are atomic, while node creation and tree links are changed under g_treeLock.
 */
#include "core/jobs/profiler.h"

#include <cstring>

#include "core/jobs/jobs.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "platform/threads/thread.h"
#include "platform/threads/time_stamp.h"

namespace vk2 {

namespace {

// ---- Start-up marks

ProfileMark g_marks[kMaxProfileMarks];
int g_markDepth = 0;

// ---- Profiler

struct ThreadRecord {
    ProfileNode* current = nullptr;
    uint32_t depth = 0;  // entries open, including ones past the stack
    // What was current before each open entry: stack[0] holds null, the top level, and leaving
    // restores from here.
    ProfileNode* stack[kMaxProfileNesting] = {};
};

ProfileNode g_nodes[kMaxProfileNodes];
std::atomic<int> g_nodeCount{0};
ProfileNode g_overflowNode;
std::atomic<bool> g_overflowLogged{false};
std::atomic<bool> g_nestingLogged{false};
ThreadRecord g_threads[kMaxProfileThreads];
std::atomic<uint32_t> g_treeLock{0};
std::atomic<uint64_t (*)()> g_readTicks{plat::ReadTimeStamp};

class TreeLock {
public:
    TreeLock()
    {
        for (;;) {
            // A failed exchange writes the value it found into `expected`, so it is set back to 0
            // for each try.
            uint32_t expected = 0;
            if (g_treeLock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
                return;
            plat::YieldThread();
        }
    }
    ~TreeLock() { g_treeLock.exchange(0, std::memory_order_release); }
};

uint64_t ReadTicks()
{
    return g_readTicks.load(std::memory_order_relaxed)();
}

ThreadRecord* CurrentRecord()
{
    int index = GetThreadIndex();
    return index >= 0 && index < kMaxProfileThreads ? &g_threads[index] : nullptr;
}

ProfileNode* FindNode(const char* name, int count)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(g_nodes[i].name, name) == 0)
            return &g_nodes[i];
    return nullptr;
}

// True when `candidate` is `node` or lies below it.
bool IsInSubtree(const ProfileNode* candidate, const ProfileNode* node)
{
    // The longest chain is 129 nodes, the 128 of the table and the overflow node, so this cap of
    // 130 checks cannot cut it short.
    for (int steps = 0; candidate && steps <= kMaxProfileNodes + 1; ++steps) {
        if (candidate == node)
            return true;
        candidate = candidate->parent.load(std::memory_order_relaxed);
    }
    return false;
}

}  // namespace

void ProfileBegin(const char* name)
{
    UpdateTime();
    if (g_markDepth < kMaxProfileMarks)
        g_marks[g_markDepth] = ProfileMark{name, GetKernelClock().now, 0.0f};
    else if (g_markDepth == kMaxProfileMarks)
        VK2_ERROR("start-up marks nested deeper than %d: '%s' not timed", kMaxProfileMarks,
                  name ? name : "");
    ++g_markDepth;
}

void ProfileEnd()
{
    if (g_markDepth <= 0)
        return;
    int d = g_markDepth;
    UpdateTime();
    // With two marks open, d is 2: the ending mark is g_marks[1] and its parent g_marks[0]. The
    // outermost has no parent, and marks past the 30th have no start time.
    if (d > 1 && d <= kMaxProfileMarks)
        g_marks[d - 2].childTime += GetKernelClock().now - g_marks[d - 1].start;
    g_markDepth = d - 1;
}

int ProfileMarkDepth()
{
    return g_markDepth;
}

const ProfileMark* ProfileMarkAt(int index)
{
    if (index < 0 || index >= g_markDepth || index >= kMaxProfileMarks)
        return nullptr;
    return &g_marks[index];
}

ProfileNode* ProfileGetNode(const char* name)
{
    if (!name)
        name = "";
    // Search without the lock: the acquire load pairs with the release store below, so the name of
    // every node counted here is already written.
    if (ProfileNode* node = FindNode(name, g_nodeCount.load(std::memory_order_acquire)))
        return node;
    TreeLock lock;
    // Another thread may have created it since the search.
    int count = g_nodeCount.load(std::memory_order_relaxed);
    if (ProfileNode* node = FindNode(name, count))
        return node;
    if (count >= kMaxProfileNodes) {
        if (!g_overflowLogged.exchange(true))
            VK2_ERROR("profiler node table full (%d nodes): '%s' is counted with the overflow",
                      kMaxProfileNodes, name);
        g_overflowNode.name = "(profiler table full)";
        return &g_overflowNode;
    }
    ProfileNode& node = g_nodes[count];
    node.name = name;
    g_nodeCount.store(count + 1, std::memory_order_release);
    return &node;
}

void ProfileAttach(ProfileNode* node, ProfileNode* newParent)
{
    // A section entered again under the same parent ends here without taking the lock.
    if (!node || node->parent.load(std::memory_order_relaxed) == newParent)
        return;
    TreeLock lock;
    if (node->parent.load(std::memory_order_relaxed) == newParent)
        return;
    // Covers node == newParent and recursion: with A open, then B, then A again, B already lies
    // below A, so A keeps its place.
    if (newParent && IsInSubtree(newParent, node))
        return;
    ProfileNode* oldParent = node->parent.load(std::memory_order_relaxed);
    if (oldParent) {
        if (oldParent->firstChild == node)
            oldParent->firstChild = node->nextSibling;
        else if (node->previousSibling)
            node->previousSibling->nextSibling = node->nextSibling;
        if (node->nextSibling)
            node->nextSibling->previousSibling = node->previousSibling;
    }
    node->previousSibling = nullptr;
    node->nextSibling = nullptr;
    if (newParent) {
        node->nextSibling = newParent->firstChild;
        if (newParent->firstChild)
            newParent->firstChild->previousSibling = node;
        newParent->firstChild = node;
    }
    node->parent.store(newParent, std::memory_order_relaxed);
}

void ProfileEnter(ProfileNode* node)
{
    ThreadRecord* r = CurrentRecord();
    if (!r || !node)
        return;
    if (r->depth >= static_cast<uint32_t>(kMaxProfileNesting)) {
        if (!g_nestingLogged.exchange(true))
            VK2_ERROR("profiler sections nested deeper than %d: '%s' not measured",
                      kMaxProfileNesting, node->name ? node->name : "");
        // Counted though not measured, so that the matching leave pairs up: the 13th entry makes
        // depth 13, and ProfileLeave then only brings it back to 12.
        ++r->depth;
        return;
    }
    if (node != r->current)
        ProfileAttach(node, r->current);
    r->stack[r->depth++] = r->current;
    r->current = node;
    node->calls.fetch_add(1, std::memory_order_relaxed);
    // Only the first of nested entries starts the clock; an inner one would otherwise overwrite
    // the start and lose the time before it.
    if (node->depth.fetch_add(1, std::memory_order_relaxed) == 0)
        node->startTicks.store(ReadTicks(), std::memory_order_relaxed);
}

void ProfileLeave()
{
    ThreadRecord* r = CurrentRecord();
    if (!r || r->depth == 0)
        return;
    if (r->depth > static_cast<uint32_t>(kMaxProfileNesting)) {
        --r->depth;
        return;
    }
    ProfileNode* node = r->current;
    if (node && node->depth.fetch_sub(1, std::memory_order_relaxed) == 1) {
        uint64_t delta = ReadTicks() - node->startTicks.load(std::memory_order_relaxed);
        node->ticks.fetch_add(delta, std::memory_order_relaxed);
        if (ProfileNode* parent = node->parent.load(std::memory_order_relaxed))
            parent->childTicks.fetch_add(delta, std::memory_order_relaxed);
    }
    r->current = r->stack[--r->depth];
}

int ProfileNodeCount()
{
    return g_nodeCount.load(std::memory_order_acquire);
}

ProfileNode* ProfileNodeAt(int index)
{
    return index >= 0 && index < ProfileNodeCount() ? &g_nodes[index] : nullptr;
}

ProfileNode* ProfileCurrentNode()
{
    ThreadRecord* r = CurrentRecord();
    return r ? r->current : nullptr;
}

// Switch sources only while no section is open, since ProfileLeave subtracts a start read from the
// old source from a reading of the new one.
void SetProfileTickSource(uint64_t (*readTicks)())
{
    g_readTicks.store(readTicks ? readTicks : plat::ReadTimeStamp);
}

}  // namespace vk2
