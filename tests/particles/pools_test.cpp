// The particle record, the block pool, block lists, key pages and the dead
// records routine.
#include <cstddef>
#include <cstring>

#include "particles/emission_routines.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

// The tag travels in position.x with the rest of the record zeroed, so a test can tell which
// record ended up in which slot after a move.
Particle Tagged(float tag) {
    Particle p{};
    p.position.x = tag;
    return p;
}

using PoolsTest = ParticlesTest;

// A negative value wraps into the unsigned 16 bits: -0.5 * 1024 is -512, stored as 65536 - 512 =
// 65024.
TEST(ParticleRecord, LayoutAndFixedPoint) {
    EXPECT_EQ(sizeof(Particle), 48u);
    EXPECT_EQ(offsetof(Particle, color), 32u);
    EXPECT_EQ(offsetof(Particle, rotationZ), 44u);
    EXPECT_EQ(ToFixed16(-0.5f, 1024.0f), 65024);
    EXPECT_EQ(ToFixed16(0.5f, 1024.0f), 512);
    // NaN is 0; huge values saturate before the wrap instead of giving
    // an arbitrary pattern.
    EXPECT_EQ(ToFixed16(std::nanf(""), 1024.0f), 0);
    // The low 16 bits of a signed maximum are all ones and those of a signed minimum all zeros, so
    // the two saturated ends read 0xFFFF and 0.
    EXPECT_EQ(ToFixed16(1e30f, 1024.0f), 0xFFFF);
    EXPECT_EQ(ToFixed16(-1e30f, 1024.0f), 0);
}

// A block is 128 particles of 48 bytes plus 4 more bytes, 6148 in all, and the slab is 512 such
// blocks. Free indices are popped from the top, so with nothing in use the first block taken is
// 511, the last one in the slab.
TEST_F(PoolsTest, SlabBlocksComeOffTheStackFromTheTop) {
    EXPECT_EQ(sizeof(ParticleBlock), 6148u);
    EXPECT_EQ(kSlabBytes, 3147776u);
    ParticlePools* pools = GetParticlePools();
    ASSERT_NE(pools, nullptr);
    const uint32_t inUse = pools->BlocksInUse();  // the default effect holds none
    ParticleBlock* b = pools->TakeBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->poolIndex, 511u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(b), pools->Slab() + 511u * 6148u);
    // A block goes back by the address of its particle array, the pointer a block list entry
    // holds, and not by the block itself.
    pools->GiveBlock(b->particles);
    EXPECT_EQ(pools->BlocksInUse(), inUse);
}

// Taking kSlabBlocks blocks empties the slab only because the fixture starts with no block in use.
// The next block lies outside the slab and gets the first index after it, 512, under which BlockAt
// finds it.
TEST_F(PoolsTest, BlocksPastTheSlabAreRegisteredAndTheTableIsBounded) {
    ParticlePools* pools = GetParticlePools();
    std::vector<ParticleBlock*> taken;
    for (uint32_t i = 0; i < kSlabBlocks; ++i) taken.push_back(pools->TakeBlock());
    ParticleBlock* extra = pools->TakeBlock();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->poolIndex, 512u);
    EXPECT_EQ(pools->BlockAt(512), extra);
    EXPECT_EQ(pools->BlocksAllocated(), 513u);
    taken.push_back(extra);
    while (pools->BlocksAllocated() < kMaxParticleBlocks) taken.push_back(pools->TakeBlock());
    EXPECT_EQ(pools->TakeBlock(), nullptr);
    // A refused take returns null and logs one error; the takes that succeeded before it logged
    // nothing of the kind.
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "refused"), 1);
    // Given back, the single block is handed out again under its index.
    pools->GiveBlock(extra->particles);
    // With the table full, extra is the one free block, so it has to be the one returned. Taking
    // it again also means that the loop below gives each entry of taken back exactly once.
    EXPECT_EQ(pools->TakeBlock(), extra);
    for (ParticleBlock* b : taken) pools->GiveBlock(b->particles);
}

// NextSlot opens a new block when the last one is full, so particle 129 lands in a second block
// with a count of 1. At the limit it returns null and leaves total as it was.
TEST_F(PoolsTest, ListGrowsByBlocksAndRefusesAThirtyThirdBlock) {
    ParticleBlockList list;
    const Particle tmpl = Tagged(-1);
    for (int i = 0; i < 129; ++i) ASSERT_NE(list.NextSlot(tmpl), nullptr);
    EXPECT_EQ(list.blockCount, 2u);
    EXPECT_EQ(list.entries[0].count, 128);
    EXPECT_EQ(list.entries[1].count, 1);
    EXPECT_EQ(list.entries[1].particles[1].position.x, -1.0f);  // free slots hold the template
    for (uint32_t i = 129; i < kMaxSystemParticles; ++i) ASSERT_NE(list.NextSlot(tmpl), nullptr);
    EXPECT_EQ(list.NextSlot(tmpl), nullptr);
    EXPECT_EQ(list.total, kMaxSystemParticles);
    // Reset keeps the first block and only empties it, so ReleaseAll is still needed to hand that
    // block back to the pool.
    list.Reset(tmpl);
    EXPECT_EQ(list.blockCount, 1u);
    EXPECT_EQ(list.total, 0u);
    EXPECT_EQ(list.entries[0].count, 0);
    list.ReleaseAll();
    EXPECT_EQ(list.blockCount, 0u);
}

// With 2, 3 and 7 dead out of 10, records 0 and 1 stay, the run 4 to 6 moves to slot 2 and the run
// 8 to 9 to slot 5. That leaves 7 live records, and the 3 slots behind them get the template
// again.
TEST_F(PoolsTest, RemoveDeadMovesRunsDownAndRefillsTheTail) {
    ParticleBlockList list;
    const Particle tmpl = Tagged(-1);
    for (int i = 0; i < 10; ++i) *list.NextSlot(tmpl) = Tagged(float(i));
    DeadList dead;
    // Dead indices are listed in ascending order and are relative to their block, which is why 8
    // bits are enough for 128 slots.
    for (uint8_t i : {2, 3, 7}) dead.index[dead.count++] = i;
    list.RemoveDead(dead, 0, tmpl);
    const float expected[10] = {0, 1, 4, 5, 6, 8, 9, -1, -1, -1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(list.entries[0].particles[i].position.x, expected[i]) << i;
    EXPECT_EQ(list.entries[0].count, 7);
    EXPECT_EQ(list.total, 7u);
    list.ReleaseAll();
}

// The static routine knows only a record size and a count, so it works on plain ints as well. It
// changes no count: the caller has to subtract the dead itself.
TEST(DeadRecords, CloseTheGapsOfAnyRecordArray) {
    struct Case {
        std::vector<uint8_t> dead;
        uint32_t count;
        std::vector<int> expected;  // the first count - dead records after the call
    };
    // The cases cover a run of dead neighbours followed by a lone one, a dead last record with
    // nothing behind it to move, a dead first record that shifts all the others, and an empty list
    // that must change nothing.
    const Case cases[] = {
        {{3, 4, 5, 9}, 12, {0, 1, 2, 6, 7, 8, 10, 11}},
        {{11}, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{0}, 3, {1, 2}},
        {{}, 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        int records[16];
        for (int i = 0; i < 16; ++i) records[i] = i;
        DeadList dead;
        for (uint8_t i : c.dead) dead.index[dead.count++] = i;
        ParticleBlock::RemoveDeadRecords(dead, records, sizeof(int), c.count);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(records[i], c.expected[i]) << i;
        // Records past the survivors stay as they were.
        for (uint32_t i = c.count; i < 16; ++i) EXPECT_EQ(records[i], int(i));
    }
}

// The second 600 floats do not fit behind the first and open another page. The 400 then go back to
// the earlier page, directly after a, since the search starts from the first page and not from the
// newest.
TEST_F(PoolsTest, KeysComeFromTheFirstPageWithRoom) {
    ParticlePools* pools = GetParticlePools();
    const uint32_t pagesBefore = pools->KeyPageCount();
    float* a = pools->AllocKeys(600);
    float* b = pools->AllocKeys(600);
    float* c = pools->AllocKeys(400);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pools->KeyPageCount(), pagesBefore + 2);
    EXPECT_EQ(pools->KeyPageOf(a), int(pagesBefore));
    EXPECT_EQ(pools->KeyPageOf(b), int(pagesBefore) + 1);
    EXPECT_EQ(pools->KeyPageOf(c), int(pagesBefore));
    EXPECT_EQ(c, a + 600);
    // A request too large for a page is refused and not split, and a request for no keys gives
    // null as well.
    EXPECT_EQ(pools->AllocKeys(1023), nullptr);
    EXPECT_EQ(pools->AllocKeys(0), nullptr);
}

// Update takes back all scratch blocks, even at a step of 0, but keeps their memory: the first
// block is handed out again and the allocated count stays at 2. A scratch pointer must therefore
// not be kept across an Update.
TEST_F(PoolsTest, ScratchBlocksAreRecycledEachFrame) {
    ParticlePools* pools = GetParticlePools();
    ScratchConstantBlock* first = pools->AllocScratchBlock();
    EXPECT_NE(pools->AllocScratchBlock(), first);
    m_storage->Update(0.0f);
    EXPECT_EQ(pools->ScratchUsed(), 0u);
    EXPECT_EQ(pools->AllocScratchBlock(), first);
    EXPECT_EQ(pools->ScratchAllocated(), 2u);
}

}  // namespace
}  // namespace vk2::rend::test
