/*
 * Checks how the size-class allocators place blocks, grow them, give pages back and behave when
 * the system refuses memory. The typed suite runs the same rules on MemHeap and MemPool, while
 * later tests cover where the two differ: without a page the pool answers null and the heap ends
 * the process. CountingSystem stands in for the system and rations pages, so a refusal happens at
 * a chosen moment. The last tests look at process-wide state: the heap behind operator new, the
 * statistics registry, which has to be reset around its test, and the named pools.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/kernel/heap.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

bool Aligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// The rules are the same for the locked heap and the unlocked pool.
template <typename T>
class SizeClassTest : public ::testing::Test {
protected:
    T heap{"Test", 0x1000};
};
using HeapTypes = ::testing::Types<MemHeap, MemPool>;
TYPED_TEST_SUITE(SizeClassTest, HeapTypes);

TYPED_TEST(SizeClassTest, ClassesAndLargeBlocks)
{
    // The base class depends on the type parameter, so heap is found only through this.
    auto& heap = this->heap;
    const size_t pagesAtStart = heap.PageCount();
    EXPECT_EQ(pagesAtStart, 9u);  // one page primed per class

    // Class k holds blocks up to 4 << k bytes: class 0 ends at 4, class 3 at 32, class 8 at 1024.
    // The cases sit on both sides of such limits, so 16 gives class 2 and 17 gives class 3. Above
    // 1024 there is no class and the answer is -1.
    struct Case {
        size_t size;
        int sizeClass;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {16, 2}, {17, 3}, {512, 7}, {513, 8}, {1024, 8}, {1025, -1}};
    for (const Case& c : cases) {
        void* p = heap.Alloc(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned16(p)) << c.size;
        EXPECT_EQ(BlockSizeClass(p), c.sizeClass) << c.size;
        // The block remembers the size asked for, not the size of its class: 5 stays 5 although
        // class 1 holds 8.
        EXPECT_EQ(BlockSize(p), c.size);
        memset(p, 0xAB, c.size);
        heap.Free(p);
    }
    // The large block's page went back to the system at Free.
    EXPECT_EQ(heap.PageCount(), pagesAtStart);
    // One byte above the largest class, so the block takes a page of its own until it is freed.
    void* big = heap.Alloc(1025);
    EXPECT_EQ(heap.PageCount(), pagesAtStart + 1);
    heap.Free(big);
    EXPECT_EQ(heap.PageCount(), pagesAtStart);
    heap.Free(nullptr);
}

TYPED_TEST(SizeClassTest, ReallocKeepsWhatFitsAndMovesTheRest)
{
    auto& heap = this->heap;
    char* p = static_cast<char*>(heap.Alloc(10));
    memcpy(p, "0123456789", 10);
    // 10 bytes lie in class 2, which has room for 16, so growing to 16 keeps the address and
    // changes just the recorded size.
    EXPECT_EQ(heap.Realloc(p, 16), p);
    EXPECT_EQ(BlockSize(p), 16u);
    // Back to 10 recorded bytes; the next call asks for 17, one more than class 2 can hold, and
    // has to copy the text into a class 3 block.
    heap.Realloc(p, 10);
    char* q = static_cast<char*>(heap.Realloc(p, 17));
    EXPECT_NE(q, p);
    EXPECT_EQ(memcmp(q, "0123456789", 10), 0);
    EXPECT_EQ(BlockSizeClass(q), 3);

    void* large = heap.Alloc(5000);
    // Shrinking a large block keeps its room: after 4000 it can still return to 5000 in place, and
    // 5001 is the first size that forces a move.
    EXPECT_EQ(heap.Realloc(large, 4000), large);
    EXPECT_EQ(heap.Realloc(large, 5000), large);
    void* moved = heap.Realloc(large, 5001);
    EXPECT_NE(moved, large);

    // Size 0 answers null, and the old pointer is not used again. A null pointer with a size works
    // as Alloc: 40 bytes land in class 4, which holds up to 64.
    EXPECT_EQ(heap.Realloc(moved, 0), nullptr);
    void* fresh = heap.Realloc(nullptr, 40);
    EXPECT_EQ(BlockSizeClass(fresh), 4);
    heap.Free(fresh);
    heap.Free(q);
}

TYPED_TEST(SizeClassTest, FreedBlocksComeBackLastInFirstOut)
{
    auto& heap = this->heap;
    const size_t perPage = heap.FreeBlockCount(5);
    // Use more than one page of the class, then free everything.
    std::vector<void*> blocks;
    // Requests of 100 bytes fall in class 5, whose sizes run from 65 to 128. Two full pages and
    // three more blocks make the class take further pages.
    for (size_t i = 0; i < perPage * 2 + 3; ++i)
        blocks.push_back(heap.Alloc(100));
    const size_t pages = heap.PageCount();
    for (void* p : blocks)
        heap.Free(p);
    EXPECT_EQ(heap.PageCount(), pages);  // class pages are kept
    // 128 and 65 are the two ends of class 5, so both draw from the list just filled, the block
    // freed last coming out first.
    EXPECT_EQ(heap.Alloc(128), blocks.back());
    EXPECT_EQ(heap.Alloc(65), blocks[blocks.size() - 2]);
}

// Blocks are 16-byte aligned with a 16-byte header, so a 16 KB class page
// holds fewer blocks of the small classes than a 12-byte header would give.
TEST(MemHeap, BlocksPerClassPage)
{
    MemHeap heap("Test", 0);
    // Sizes 4, 8 and 16 all need 16 aligned bytes plus the header, 32 in total, hence the same
    // count for three classes: 510 * 32 = 16320 of the page's 16384 bytes. Class 3 needs 32 + 16 =
    // 48, and 340 * 48 is 16320 again.
    const size_t expected[9] = {510, 510, 510, 340, 204, 113, 60, 30, 15};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(heap.FreeBlockCount(k), expected[k]) << "class " << k;
}

// A system allocator with a budget. `allowed` is how many more pages it will grant, `pages` how
// many are out at the moment. Both are static because the heaps receive plain functions with no
// context, so a test must set them before it builds a heap.
struct CountingSystem {
    static inline int allowed = 0;
    static inline int pages = 0;
    static void* Alloc(size_t bytes)
    {
        if (allowed <= 0)
            return nullptr;
        --allowed;
        ++pages;
        return malloc(bytes);
    }
    static void Free(void* p)
    {
        --pages;
        free(p);
    }
};

TEST(MemPool, RefusedPagesGiveNullAndLeaveBlocksUntouched)
{
    // Exactly the nine pages that the constructor primes, one per class; any later request to the
    // system is refused.
    CountingSystem::allowed = 9;
    CountingSystem::pages = 0;
    {
        MemPool pool("Refusing", 0, SystemAllocator{CountingSystem::Alloc, CountingSystem::Free});
        EXPECT_EQ(pool.Alloc(2000), nullptr);
        char* p = static_cast<char*>(pool.Alloc(8));
        ASSERT_NE(p, nullptr);
        memcpy(p, "keepme!", 8);
        // A failed Realloc must not free or alter the old block: the caller still owns p and frees
        // it below.
        EXPECT_EQ(pool.Realloc(p, 3000), nullptr);
        EXPECT_STREQ(p, "keepme!");
        // Exhaust the one page of class 16; the eager refill was refused,
        // so the class runs dry and answers null.
        std::vector<void*> blocks;
        for (void* b; (b = pool.Alloc(16)) != nullptr;)
            blocks.push_back(b);
        EXPECT_EQ(blocks.size(), 510u);
        // Once the system gives again, the class recovers.
        CountingSystem::allowed = 1;
        // This block is never freed on its own. Its page still has to be returned when the pool
        // goes out of scope, which the page count after the scope proves.
        EXPECT_NE(pool.Alloc(16), nullptr);
        for (void* b : blocks)
            pool.Free(b);
        pool.Free(p);
    }
    EXPECT_EQ(CountingSystem::pages, 0);  // every page released by the destructor
}

TEST(MemHeapDeathTest, RefusedPageIsFatal)
{
    // Construction uses up the nine pages, so the large block below is the first request to be
    // refused.
    CountingSystem::allowed = 9;
    MemHeap* heap = new MemHeap("Doomed", 0, SystemAllocator{CountingSystem::Alloc, CountingSystem::Free});
    // The statement dies in a child process; the heap in this process is unaffected and is deleted
    // at the end.
    EXPECT_DEATH(heap->Alloc(5000), "memory heap \"Doomed\": the system refused a page");
    // With no page at all, priming the classes fails and the constructor itself is fatal.
    CountingSystem::allowed = 0;
    EXPECT_DEATH(MemHeap("Unborn", 0, SystemAllocator{CountingSystem::Alloc, CountingSystem::Free}),
                 "refused a page");
    delete heap;
}

TEST(GlobalHeap, ServesOperatorNewAlignedTo16)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // BlockSize reads what this heap stored with the block, which memory from another operator new
    // does not have.
    GTEST_SKIP() << "the sanitizer's own operator new is in place";
#else
    EXPECT_STREQ(GlobalHeap().Name(), "Global");
    EXPECT_EQ(GlobalHeap().SizeHint(), 0x60000000u);
    for (size_t n : {1, 10, 24, 100, 1000, 4000}) {
        std::unique_ptr<char[]> p(new char[n]);
        EXPECT_TRUE(Aligned16(p.get()));
        // The exact size coming back shows that operator new was served by this kind of heap.
        EXPECT_EQ(BlockSize(p.get()), n);
    }
    std::string s(300, 'x');
    // 300 characters and the terminator need at least 301 bytes, which is above class 6 (256) and
    // within class 7 (512).
    EXPECT_EQ(BlockSizeClass(s.data()), 7);
    // Requests aligned beyond 16 bytes are met by the system.
    struct alignas(64) Wide {
        char bytes[64];
    };
    std::unique_ptr<Wide> w(new Wide);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w.get()) % 64, 0u);
#endif
}

TEST(MemoryStatistics, PoolRegistryRefusesThe11thAndReportsNames)
{
    // The registry is shared by the process, so pools registered earlier would spoil the counts
    // below.
    ResetMemoryRegistries();
    std::vector<std::unique_ptr<MemPool>> pools;
    // One pool more than the registry can hold; the last one is there to be refused.
    for (int i = 0; i < kMaxStatPools + 1; ++i)
        pools.push_back(std::make_unique<MemPool>(i == 0 ? "LuaScript" : "P", 0));
    for (int i = 0; i < kMaxStatPools; ++i)
        ASSERT_TRUE(RegisterMemPool(pools[i].get()));
    {
        test::LogCapture log;
        EXPECT_FALSE(RegisterMemPool(pools[kMaxStatPools].get()));
        EXPECT_TRUE(log.Contains(8, "memory pool registry full"));
    }
    EXPECT_EQ(RegisteredMemPoolCount(), kMaxStatPools);

    MemoryStatEntry entries[16];
    // The global heap takes the first entry and the registered pools follow, hence the 1 added to
    // the count.
    ASSERT_EQ(GetMemoryStatNames(entries, 16), 1 + kMaxStatPools);
    EXPECT_STREQ(entries[0].name, "Global");
    EXPECT_STREQ(entries[1].name, "LuaScript");
    EXPECT_EQ(entries[1].counters[0], 0u);
    // The result is limited to the capacity passed in, not the number of heaps that exist.
    EXPECT_EQ(GetMemoryStatNames(entries, 3), 3);

    // Removing the first moves the last into its place.
    UnregisterMemPool(pools[0].get());
    EXPECT_EQ(GetMemoryStatNames(entries, 16), kMaxStatPools);
    EXPECT_EQ(RegisteredMemPoolCount(), kMaxStatPools - 1);

    MemoryTotals totals;
    // Filled with ones first, so a zero found afterwards must have been written by
    // GetMemoryTotals.
    memset(&totals, 0xFF, sizeof(totals));
    GetMemoryTotals(&totals);
    EXPECT_EQ(totals.totals[0], 0u);
    EXPECT_EQ(totals.total, 0.0f);
    // The registry was given raw pointers, so it is emptied before the vector destroys the pools.
    ResetMemoryRegistries();
    EXPECT_EQ(RegisteredMemPoolCount(), 0);
}

TEST(StaticPools, NamesSizesAndArrayForm)
{
    EXPECT_STREQ(LuaScriptPool().Name(), "LuaScript");
    EXPECT_EQ(LuaScriptPool().SizeHint(), 0x1000000u);
    EXPECT_STREQ(DShowPool().Name(), "DShow");
    EXPECT_EQ(DShowPool().SizeHint(), 0x400000u);
    EXPECT_STREQ(PhysicsPool().Name(), "Physics");
    EXPECT_EQ(PhysicsPool().SizeHint(), 0x60000000u);

    // The array form records the element count with the block, and the pointer handed out is still
    // aligned to 16 bytes.
    uint32_t* values = static_cast<uint32_t*>(AllocPoolArray(300, sizeof(uint32_t)));
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(Aligned16(values));
    EXPECT_EQ(PoolArrayCount(values), 300u);
    for (uint32_t i = 0; i < 300; ++i)
        values[i] = i;
    FreePoolArray(values);
    FreePoolArray(nullptr);
    // The product of count and element size does not fit in size_t. It must give null rather than
    // a small block from the wrapped value.
    EXPECT_EQ(AllocPoolArray(0xFFFFFFFFu, SIZE_MAX / 2), nullptr);
}

}  // namespace
}  // namespace vk2
