#pragma once
// The engine's size-class allocator. Requests up to 1024 bytes come from free
// lists of nine power-of-two classes (4 ... 1024 bytes) carved out of 16 KB
// pages; larger requests get a page of their own. Blocks are 16-byte aligned.
//
// MemHeap is the locked form; the one "Global" heap serves every subsystem,
// the engine's containers and (through operator new) the standard ones.
// MemPool is the unlocked twin for allocations that stay on one thread.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vk2 {

// Where a heap gets its pages: malloc/free unless a test says otherwise.
struct SystemAllocator {
    void* (*alloc)(size_t bytes);
    void (*free)(void* block);
};
const SystemAllocator& DefaultSystemAllocator();

namespace heap_detail {

// The allocator shared by MemHeap and MemPool (without any lock).
class SizeClassAllocator {
public:
    static constexpr int kClassCount = 9;
    static constexpr size_t kLargestClass = 1024;
    static constexpr size_t kClassPageBytes = 16384;
    static constexpr size_t kBlockHeaderBytes = 16;
    static constexpr size_t kPageHeaderBytes = 32;

    SizeClassAllocator(const char* name, uint32_t sizeHint, const SystemAllocator& system);
    ~SizeClassAllocator();
    SizeClassAllocator(const SizeClassAllocator&) = delete;
    SizeClassAllocator& operator=(const SizeClassAllocator&) = delete;

    // Null when the system refuses a page.
    void* Alloc(size_t size);
    void Free(void* p);
    // The usable bytes of a block: its class size, or a large block's request.
    static size_t Capacity(const void* p);

    const char* Name() const { return name_; }
    uint32_t SizeHint() const { return sizeHint_; }
    // Pages currently held from the system.
    size_t PageCount() const;
    // Blocks currently on the free list of a class.
    size_t FreeBlockCount(int sizeClass) const;

    // Releases every page (used by the destructor).
    void ReleaseAll();

private:
    struct Page;
    struct FreeBlock;
    // Gets a page of `pageBytes` holding blocks of `blockSize` caller bytes and
    // returns its first block, or null when the system refuses.
    FreeBlock* NewPage(size_t blockSize, size_t pageBytes);
    bool Refill(int sizeClass);

    const char* name_;
    uint32_t sizeHint_;
    Page* pages_ = nullptr;
    FreeBlock* freeLists_[kClassCount] = {};
    SystemAllocator system_;
};

}  // namespace heap_detail

// Header facts about a block handed out by a heap or pool (tests, statistics).
// The class is 0..8, or -1 for a block with a page of its own.
int BlockSizeClass(const void* p);
// The byte count requested for the block.
size_t BlockSize(const void* p);

class MemHeap {
public:
    static constexpr uint32_t kGlobalSizeHint = 0x60000000u;

    // Primes every class with one page. A page the system refuses is a
    // FATAL log line and an orderly abort.
    MemHeap(const char* name, uint32_t sizeHint,
            const SystemAllocator& system = DefaultSystemAllocator());
    ~MemHeap();

    // Never null for a successful request.
    void* Alloc(size_t size);
    void Free(void* p);
    // Null pointer: Alloc. Size 0: Free and null. Fits: same pointer.
    void* Realloc(void* p, size_t size);

    const char* Name() const { return impl_.Name(); }
    uint32_t SizeHint() const { return impl_.SizeHint(); }
    size_t PageCount() const;
    size_t FreeBlockCount(int sizeClass) const;

    // Held across fork() so that a child never inherits a taken lock.
    void LockForFork() { lock_.lock(); }
    void UnlockAfterFork() { lock_.unlock(); }

private:
    mutable std::mutex lock_;
    heap_detail::SizeClassAllocator impl_;
};

class MemPool {
public:
    // Primes every class with one page. Not locked: one thread at a time.
    MemPool(const char* name, uint32_t sizeHint,
            const SystemAllocator& system = DefaultSystemAllocator());
    ~MemPool();

    // Null when the system refuses a page.
    void* Alloc(size_t size);
    void Free(void* p);
    // As MemHeap::Realloc; null (old block untouched) when the system refuses.
    void* Realloc(void* p, size_t size);

    const char* Name() const { return impl_.Name(); }
    uint32_t SizeHint() const { return impl_.SizeHint(); }
    size_t PageCount() const { return impl_.PageCount(); }
    size_t FreeBlockCount(int sizeClass) const { return impl_.FreeBlockCount(sizeClass); }

private:
    heap_detail::SizeClassAllocator impl_;
};

// The "Global" heap. It exists from the first allocation of the process (or
// KernelInit, whichever comes first) to the process's end.
MemHeap& GlobalHeap();

// The engine's static pools. They exist from static initialisation to the
// process's end (never destroyed, so static owners may use them at exit).
MemPool& LuaScriptPool();  // "LuaScript", the script state's allocator
MemPool& DShowPool();      // "DShow", video decoding
MemPool& PhysicsPool();    // "Physics", the physics layer

// Array form of allocation and release for the "DShow" pool. The element
// count sits at the start of the block, in front of the elements; the prefix
// is 16 bytes so that the elements stay 16-byte aligned.
constexpr size_t kPoolArrayPrefix = 16;
void* AllocPoolArray(uint32_t count, size_t elementBytes);
uint32_t PoolArrayCount(const void* p);
void FreePoolArray(void* p);

// Registries for the memory statistics (10 pools, 10 heaps). Registration
// refuses with false and an ERROR when the table is full.
constexpr int kMaxStatPools = 10;
constexpr int kMaxStatHeaps = 10;
bool RegisterMemPool(MemPool* pool);
void UnregisterMemPool(MemPool* pool);
bool RegisterMemHeap(MemHeap* heap);
void UnregisterMemHeap(MemHeap* heap);
int RegisteredMemPoolCount();
int RegisteredMemHeapCount();
// Clears both registries (KernelInit).
void ResetMemoryRegistries();

struct MemoryStatEntry {
    char name[32];
    uint32_t counters[8];
};

struct MemoryTotals {
    uint32_t totals[5];
    float maxima[2];
    float total;
};

// Entries for "Global", then each registered heap, then each registered pool;
// at most `capacity` are written. Returns the number written.
int GetMemoryStatNames(MemoryStatEntry* out, int capacity);
// The heaps keep no counters: every value reads 0.
void GetMemoryTotals(MemoryTotals* out);
void GetMemoryCounterTotals(MemoryTotals* out);

}  // namespace vk2
