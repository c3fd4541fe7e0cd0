#pragma once
// The particle pools: blocks of 128 particles (the first 512 in one slab,
// further ones from the heap, handed out from a stack of pool indices), the
// block list a system instance keeps its blocks in, the per-frame scratch
// blocks of shader constants, and the key pages of emitter and attractor
// animations. One set of pools exists while the particle storage lives
// (CreateParticlePools / DestroyParticlePools).
#include <cstdint>
#include <cstring>

#include "particles/particle.h"

namespace vk2::rend {

struct DeadList;

constexpr uint32_t kBlockParticles = 128;
constexpr uint32_t kSlabBlocks = 512;
constexpr uint32_t kMaxParticleBlocks = 8096;
constexpr uint32_t kMaxListBlocks = 32;
constexpr uint32_t kMaxSystemParticles = kMaxListBlocks * kBlockParticles;
constexpr uint32_t kScratchRegisters = 216;
constexpr uint32_t kMaxScratchBlocks = 10000;
constexpr uint32_t kKeysPerPage = 1022;

struct ParticleBlock {
    uint32_t poolIndex;
    Particle particles[kBlockParticles];

    // Closes the gaps of the dead records in one per-particle array of a
    // block (records of recordSize bytes, countBefore of them): the
    // survivors keep their order; the last dead.count records stay as they
    // were. A list of count 0 does nothing.
    static void RemoveDeadRecords(const DeadList& dead, void* records, uint32_t recordSize, uint32_t countBefore);
};
static_assert(sizeof(ParticleBlock) == 6148);
constexpr uint32_t kSlabBytes = kSlabBlocks * sizeof(ParticleBlock);
static_assert(kSlabBytes == 3147776);

struct ScratchConstantBlock {
    float registers[kScratchRegisters][4];
};
static_assert(sizeof(ScratchConstantBlock) == 3456);

struct ParticleBlockEntry {
    uint8_t count = 0;
    Particle* particles = nullptr;
};

// The blocks of one system instance: the live particles of a block are its
// first count records, every other record holds the template.
struct ParticleBlockList {
    uint32_t total = 0;
    uint32_t blockCount = 0;
    ParticleBlockEntry entries[kMaxListBlocks];

    // Appends a block filled with the template; false (nothing added) when
    // the list holds 32 blocks or the pool refuses.
    bool AddBlock(const Particle& tmpl);
    // The next free slot (it holds the template), counted in; a block is
    // added when the last is full. Null when no block can be added.
    Particle* NextSlot(const Particle& tmpl);
    // Removes the dead records of block `block`, the survivors in order;
    // the freed tail gets the template.
    void RemoveDead(const DeadList& dead, uint32_t block, const Particle& tmpl);
    // Every block back to the pool (last first), then one fresh block.
    void Reset(const Particle& tmpl);
    // Every block back to the pool (first to last); no blocks.
    void ReleaseAll();
    void FillTemplate(uint32_t from, uint32_t to, uint32_t block, const Particle& tmpl);
    // Returns empty blocks from the last to the first while more than one
    // remains.
    void ReleaseEmptyBlocks();
};

class ParticlePools {
public:
    ParticlePools();
    ~ParticlePools();
    ParticlePools(const ParticlePools&) = delete;
    ParticlePools& operator=(const ParticlePools&) = delete;

    // A block from the top of the free stack, else a new one from the heap
    // (registered in the block table); null past 8,096 blocks.
    ParticleBlock* TakeBlock();
    void GiveBlock(Particle* firstRecord);
    uint32_t BlocksAllocated() const { return m_blockCount; }
    uint32_t BlocksFree() const { return m_freeCount; }
    uint32_t BlocksInUse() const { return m_blockCount - m_freeCount; }
    ParticleBlock* BlockAt(uint32_t index) const { return index < m_blockCount ? m_blocks[index] : nullptr; }
    const uint8_t* Slab() const { return m_slab; }

    // The next scratch block of the frame; null past 10,000.
    ScratchConstantBlock* AllocScratchBlock();
    void ResetScratch() { m_scratchUsed = 0; }
    uint32_t ScratchAllocated() const { return m_scratchCount; }
    uint32_t ScratchUsed() const { return m_scratchUsed; }

    // n keys from the first page with room, else from a new page; null when
    // n is 0 or above 1,022.
    float* AllocKeys(uint32_t n);
    uint32_t KeyPageCount() const;
    // The index in list order of the page holding the key (-1 if none).
    int KeyPageOf(const float* key) const;

    // Allows one refusal line again (each frame).
    void NewFrame() { m_refusalLogged = false; }
    // Logs once a frame what was refused.
    void LogRefusal(const char* what);

private:
    struct KeyPage {
        float keys[kKeysPerPage];
        uint32_t freeKeys;
        KeyPage* next;
    };

    uint8_t* m_slab = nullptr;
    ParticleBlock* m_blocks[kMaxParticleBlocks] = {};
    uint32_t m_blockCount = 0;
    uint16_t m_freeStack[kMaxParticleBlocks] = {};
    uint32_t m_freeCount = 0;
    ScratchConstantBlock** m_scratch = nullptr;
    uint32_t m_scratchCount = 0, m_scratchUsed = 0;
    KeyPage* m_keyPages = nullptr;
    bool m_refusalLogged = false;
};

// The pools of the running particle storage (null when none).
ParticlePools* GetParticlePools();
ParticlePools* CreateParticlePools();
void DestroyParticlePools();

}  // namespace vk2::rend
