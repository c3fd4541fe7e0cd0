/*
 * Recycles particle blocks through a stack of pool indices that block lists draw from and return
 * to by way of one global pool object. A list keeps just the address of a block's first particle,
 * and the block is found again from that address. Live particles stay packed at the front of a
 * block with the template behind them, so both adding a block and removing the dead end in
 * FillTemplate. Scratch blocks are reused after ResetScratch, while keys from the key pages last
 * until the pools are destroyed.
 */
#include "particles/particle_pools.h"

#include <cstdlib>
#include <new>

#include "core/kernel/logger.h"
#include "particles/emission_routines.h"

namespace vk2::rend {
namespace {

ParticlePools* g_pools = nullptr;

// Valid only for the address of particles[0]; another record of the block would lead to a wrong
// poolIndex.
inline ParticleBlock* BlockOf(Particle* first) {
    return reinterpret_cast<ParticleBlock*>(reinterpret_cast<uint8_t*>(first) - offsetof(ParticleBlock, particles));
}

}  // namespace

ParticlePools* GetParticlePools() { return g_pools; }
ParticlePools* CreateParticlePools() {
    if (!g_pools) g_pools = new ParticlePools();
    return g_pools;
}
// Particle and key pointers handed out earlier dangle after this. A block list released later
// skips GiveBlock, since GetParticlePools is null by then.
void DestroyParticlePools() {
    delete g_pools;
    g_pools = nullptr;
}

ParticlePools::ParticlePools() {
    m_slab = static_cast<uint8_t*>(std::malloc(kSlabBytes));
    for (uint32_t i = 0; i < kSlabBlocks; ++i) {
        auto* b = reinterpret_cast<ParticleBlock*>(m_slab + size_t(i) * sizeof(ParticleBlock));
        b->poolIndex = i;
        m_blocks[i] = b;
        // The stack is popped from its end, so block 511 is handed out first, then 510.
        m_freeStack[i] = uint16_t(i);
    }
    m_blockCount = m_freeCount = kSlabBlocks;
    m_scratch = new ScratchConstantBlock*[kMaxScratchBlocks]();
}

ParticlePools::~ParticlePools() {
    // Blocks from 512 on were allocated one by one; those before them lie inside the slab and go
    // with it.
    for (uint32_t i = kSlabBlocks; i < m_blockCount; ++i) std::free(m_blocks[i]);
    std::free(m_slab);
    for (uint32_t i = 0; i < m_scratchCount; ++i) delete m_scratch[i];
    delete[] m_scratch;
    while (m_keyPages) {
        KeyPage* next = m_keyPages->next;
        delete m_keyPages;
        m_keyPages = next;
    }
}

void ParticlePools::LogRefusal(const char* what) {
    if (m_refusalLogged) return;
    m_refusalLogged = true;
    VK2_ERROR("Particle pools: %s refused; the rest of this frame's ones are dropped", what);
}

ParticleBlock* ParticlePools::TakeBlock() {
    if (m_freeCount > 0) return m_blocks[m_freeStack[--m_freeCount]];
    if (m_blockCount >= kMaxParticleBlocks) {
        LogRefusal("a particle block past 8096");
        return nullptr;
    }
    auto* b = static_cast<ParticleBlock*>(std::malloc(sizeof(ParticleBlock)));
    if (!b) return nullptr;
    // The index is the block's place in m_blocks, so GiveBlock can push it and a later TakeBlock
    // finds the same block.
    b->poolIndex = m_blockCount;
    m_blocks[m_blockCount++] = b;
    return b;
}

void ParticlePools::GiveBlock(Particle* firstRecord) {
    if (!firstRecord || m_freeCount >= kMaxParticleBlocks) return;
    m_freeStack[m_freeCount++] = uint16_t(BlockOf(firstRecord)->poolIndex);
}

ScratchConstantBlock* ParticlePools::AllocScratchBlock() {
    // Blocks built in earlier frames come first and still hold their old registers.
    if (m_scratchUsed < m_scratchCount) return m_scratch[m_scratchUsed++];
    if (m_scratchCount >= kMaxScratchBlocks) {
        LogRefusal("a scratch constant block past 10000");
        return nullptr;
    }
    auto* b = new (std::nothrow) ScratchConstantBlock();
    if (!b) return nullptr;
    m_scratch[m_scratchCount++] = b;
    ++m_scratchUsed;
    return b;
}

float* ParticlePools::AllocKeys(uint32_t n) {
    if (n == 0 || n > kKeysPerPage) return nullptr;
    KeyPage* last = nullptr;
    for (KeyPage* p = m_keyPages; p; p = p->next) {
        if (p->freeKeys >= n) {
            // A page fills from the front: with 300 of 1022 keys free, 722 are taken and the new
            // run starts at keys[722].
            float* keys = p->keys + (kKeysPerPage - p->freeKeys);
            p->freeKeys -= n;
            return keys;
        }
        last = p;
    }
    auto* page = new (std::nothrow) KeyPage();
    if (!page) return nullptr;
    page->freeKeys = kKeysPerPage - n;
    page->next = nullptr;
    (last ? last->next : m_keyPages) = page;
    return page->keys;
}

uint32_t ParticlePools::KeyPageCount() const {
    uint32_t n = 0;
    for (KeyPage* p = m_keyPages; p; p = p->next) ++n;
    return n;
}

int ParticlePools::KeyPageOf(const float* key) const {
    int i = 0;
    for (KeyPage* p = m_keyPages; p; p = p->next, ++i)
        if (key >= p->keys && key < p->keys + kKeysPerPage) return i;
    return -1;
}

// --- block lists ------------------------------------------------------------------

bool ParticleBlockList::AddBlock(const Particle& tmpl) {
    if (blockCount >= kMaxListBlocks) {
        if (ParticlePools* pools = GetParticlePools()) pools->LogRefusal("a 33rd block of a system");
        return false;
    }
    ParticlePools* pools = GetParticlePools();
    ParticleBlock* b = pools ? pools->TakeBlock() : nullptr;
    if (!b) return false;
    entries[blockCount] = {0, b->particles};
    ++blockCount;
    // Comes after the count is raised, because FillTemplate ignores a block index at or past
    // blockCount.
    FillTemplate(0, kBlockParticles, blockCount - 1, tmpl);
    return true;
}

// Looks only at the last block, so room that RemoveDead frees in earlier blocks is not filled
// again.
Particle* ParticleBlockList::NextSlot(const Particle& tmpl) {
    if (blockCount == 0 || entries[blockCount - 1].count >= kBlockParticles)
        if (!AddBlock(tmpl)) return nullptr;
    ParticleBlockEntry& e = entries[blockCount - 1];
    ++total;
    return &e.particles[e.count++];
}

void ParticleBlockList::RemoveDead(const DeadList& dead, uint32_t block, const Particle& tmpl) {
    if (block >= blockCount || dead.count == 0) return;
    ParticleBlockEntry& e = entries[block];
    const uint32_t before = e.count;
    // The cap keeps e.count and total from wrapping below zero.
    const uint32_t n = dead.count < before ? dead.count : before;
    ParticleBlock::RemoveDeadRecords(dead, e.particles, sizeof(Particle), before);
    e.count = uint8_t(before - n);
    total -= n;
    FillTemplate(e.count, before, block, tmpl);
}

void ParticleBlockList::Reset(const Particle& tmpl) {
    ParticlePools* pools = GetParticlePools();
    // Going from last to first leaves the list's first block on top of the stack, so AddBlock
    // takes that one again.
    for (uint32_t i = blockCount; i-- > 0;)
        if (pools) pools->GiveBlock(entries[i].particles);
    blockCount = 0;
    total = 0;
    // If this fails the list has no block, and NextSlot tries again.
    AddBlock(tmpl);
}

void ParticleBlockList::ReleaseAll() {
    ParticlePools* pools = GetParticlePools();
    for (uint32_t i = 0; i < blockCount; ++i)
        if (pools) pools->GiveBlock(entries[i].particles);
    blockCount = 0;
    total = 0;
}

void ParticleBlockList::FillTemplate(uint32_t from, uint32_t to, uint32_t block, const Particle& tmpl) {
    if (block >= blockCount) return;
    Particle* p = entries[block].particles;
    for (uint32_t i = from; i < to && i < kBlockParticles; ++i) p[i] = tmpl;
}

void ParticleBlockList::ReleaseEmptyBlocks() {
    ParticlePools* pools = GetParticlePools();
    // Every empty block goes, the last remaining one excepted.
    for (uint32_t i = blockCount; i-- > 0 && blockCount > 1;) {
        if (entries[i].count != 0) continue;
        if (pools) pools->GiveBlock(entries[i].particles);
        // The entries moved down were already visited, as the walk runs from the end, so none is
        // skipped. Indices of later blocks change.
        for (uint32_t j = i + 1; j < blockCount; ++j) entries[j - 1] = entries[j];
        --blockCount;
        entries[blockCount] = {};
    }
}

}  // namespace vk2::rend
