/*
 * A bump allocator over a growing chain of equal blocks: a request takes the next bytes of the
 * current block or moves on to the next one. Rewinding keeps the blocks and reuses them from the
 * first, so pointers handed out before it must no longer be used.
 */
#include "world/drawing/frame_scratch.h"

#include <vector>

#include "core/kernel/logger.h"

namespace vk2::rend::Scene {

namespace {

struct alignas(16) ScratchBlock {
    uint8_t bytes[kFrameScratchBlockSize];
};

struct Scratch {
    std::vector<ScratchBlock*> blocks;
    uint32_t current = 0;  // index into blocks
    uint32_t used = 0;     // bytes taken from the current block
    // A process that ends without the scene's shutdown still frees them.
    ~Scratch() {
        for (ScratchBlock* b : blocks) delete b;
    }
};

Scratch& S() {
    static Scratch scratch;
    return scratch;
}

}  // namespace

void* AllocFrameScratch(uint32_t size) {
    if (size > kFrameScratchBlockSize) {
        VK2_ERROR("Scene: a frame scratch request of %u bytes is over the block size %u", size,
                  kFrameScratchBlockSize);
        return nullptr;
    }
    Scratch& s = S();
    // Rounds up to a multiple of 16, which keeps the next offset aligned: 20 becomes 32, and 32
    // stays 32.
    const uint32_t rounded = (size + 15u) & ~15u;
    if (s.blocks.empty()) {
        s.blocks.push_back(new ScratchBlock);
        s.current = 0;
        s.used = 0;
    }
    // The tail of a block that is too short is left unused until the rewind. With 16,000 bytes
    // used, a request of 400 starts the next block.
    if (kFrameScratchBlockSize - s.used < rounded) {
        ++s.current;
        // A block kept from an earlier frame is reused before a new one is allocated.
        if (s.current >= s.blocks.size()) s.blocks.push_back(new ScratchBlock);
        s.used = 0;
    }
    void* p = s.blocks[s.current]->bytes + s.used;
    s.used += rounded;
    return p;
}

void RewindFrameScratch() {
    Scratch& s = S();
    if (s.blocks.empty()) s.blocks.push_back(new ScratchBlock);
    s.current = 0;
    s.used = 0;
}

void FreeFrameScratch() {
    Scratch& s = S();
    for (ScratchBlock* b : s.blocks) delete b;
    s.blocks.clear();
    s.current = 0;
    s.used = 0;
}

uint32_t FrameScratchBlockCount() { return uint32_t(S().blocks.size()); }
// Counts from 1, so 0 means that the chain has no block yet.
uint32_t FrameScratchCurrentBlock() { return S().blocks.empty() ? 0 : S().current + 1; }
uint32_t FrameScratchBytesFree() { return S().blocks.empty() ? 0 : kFrameScratchBlockSize - S().used; }

}  // namespace vk2::rend::Scene
