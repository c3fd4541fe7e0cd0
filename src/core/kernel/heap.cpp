#include "core/kernel/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/kernel/logger.h"

namespace vk2 {

namespace {

void* SystemAlloc(size_t bytes)
{
    return malloc(bytes);
}

void SystemFree(void* block)
{
    free(block);
}

const SystemAllocator kDefaultSystem = {SystemAlloc, SystemFree};

constexpr size_t RoundUp16(size_t n)
{
    return (n + 15) & ~static_cast<size_t>(15);
}

constexpr size_t ClassBytes(int sizeClass)
{
    return static_cast<size_t>(4) << sizeClass;
}

// The smallest class whose blocks hold `size` bytes (0 to 4 take class 0).
int ClassOf(size_t size)
{
    int k = 0;
    while (ClassBytes(k) < size)
        ++k;
    return k;
}

// Header in front of every block while it is handed out.
struct BlockHeader {
    int32_t sizeClass;  // 0..8, or -1 for a block with a page of its own
    uint32_t reserved;
    uint64_t size;      // bytes requested
};
static_assert(sizeof(BlockHeader) == heap_detail::SizeClassAllocator::kBlockHeaderBytes);

BlockHeader* HeaderOf(const void* p)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(p)) -
                                          sizeof(BlockHeader));
}

}  // namespace

const SystemAllocator& DefaultSystemAllocator()
{
    return kDefaultSystem;
}

namespace heap_detail {

struct SizeClassAllocator::Page {
    Page* next;
    Page* previous;
    uint64_t bytes;   // nominal byte count
    uint64_t stride;  // block size including its header
};

// A block while it waits on a free list: the first word links the next one.
struct SizeClassAllocator::FreeBlock {
    FreeBlock* next;
    uint64_t size;  // 0 while free
};

SizeClassAllocator::SizeClassAllocator(const char* name, uint32_t sizeHint,
                                       const SystemAllocator& system)
    : name_(name), sizeHint_(sizeHint), system_(system)
{
    static_assert(sizeof(Page) == kPageHeaderBytes);
    static_assert(sizeof(FreeBlock) == kBlockHeaderBytes);
    for (int k = 0; k < kClassCount; ++k)
        Refill(k);
}

SizeClassAllocator::~SizeClassAllocator()
{
    ReleaseAll();
}

void SizeClassAllocator::ReleaseAll()
{
    Page* page = pages_;
    while (page) {
        Page* next = page->next;
        system_.free(page);
        page = next;
    }
    pages_ = nullptr;
    for (FreeBlock*& head : freeLists_)
        head = nullptr;
}

SizeClassAllocator::FreeBlock* SizeClassAllocator::NewPage(size_t blockSize, size_t pageBytes)
{
    if (blockSize > SIZE_MAX - 64 || pageBytes > SIZE_MAX - kPageHeaderBytes)
        return nullptr;
    void* memory = system_.alloc(pageBytes + kPageHeaderBytes);
    if (!memory)
        return nullptr;
    Page* page = static_cast<Page*>(memory);
    page->previous = nullptr;
    page->next = pages_;
    if (pages_)
        pages_->previous = page;
    pages_ = page;

    // Class blocks keep caller data 16-byte aligned; a large block holds
    // exactly its request.
    size_t stride = blockSize + kBlockHeaderBytes;
    if (blockSize <= kLargestClass)
        stride = RoundUp16(stride);
    page->stride = stride;
    page->bytes = pageBytes;

    char* base = static_cast<char*>(memory);
    FreeBlock* first = reinterpret_cast<FreeBlock*>(base + kPageHeaderBytes);
    FreeBlock* block = first;
    size_t end = kPageHeaderBytes + stride;
    for (;;) {
        block->size = 0;
        // Every further block must end strictly before the page's nominal size.
        if (end + stride >= pageBytes) {
            block->next = nullptr;
            break;
        }
        FreeBlock* next = reinterpret_cast<FreeBlock*>(base + end);
        block->next = next;
        block = next;
        end += stride;
    }
    return first;
}

bool SizeClassAllocator::Refill(int sizeClass)
{
    FreeBlock* first = NewPage(ClassBytes(sizeClass), kClassPageBytes);
    if (!first)
        return false;
    // The new page's chain goes in front of whatever is left.
    FreeBlock* last = first;
    while (last->next)
        last = last->next;
    last->next = freeLists_[sizeClass];
    freeLists_[sizeClass] = first;
    return true;
}

void* SizeClassAllocator::Alloc(size_t size)
{
    BlockHeader* header;
    if (size > kLargestClass) {
        if (size > SIZE_MAX - 128)
            return nullptr;
        FreeBlock* block = NewPage(size, size + kBlockHeaderBytes);
        if (!block)
            return nullptr;
        header = reinterpret_cast<BlockHeader*>(block);
        header->sizeClass = -1;
    } else {
        int k = ClassOf(size);
        if (!freeLists_[k] && !Refill(k))
            return nullptr;
        FreeBlock* block = freeLists_[k];
        freeLists_[k] = block->next;
        // Refill at once so that a class list is not empty between calls; a
        // refused page here is retried by the next allocation of the class.
        if (!freeLists_[k])
            Refill(k);
        header = reinterpret_cast<BlockHeader*>(block);
        header->sizeClass = k;
    }
    header->size = size;
    header->reserved = 0;
    return header + 1;
}

void SizeClassAllocator::Free(void* p)
{
    if (!p)
        return;
    BlockHeader* header = HeaderOf(p);
    if (header->sizeClass < 0) {
        Page* page = reinterpret_cast<Page*>(reinterpret_cast<char*>(header) - kPageHeaderBytes);
        if (page->previous)
            page->previous->next = page->next;
        else
            pages_ = page->next;
        if (page->next)
            page->next->previous = page->previous;
        system_.free(page);
        return;
    }
    int k = header->sizeClass;
    FreeBlock* block = reinterpret_cast<FreeBlock*>(header);
    block->size = 0;
    block->next = freeLists_[k];
    freeLists_[k] = block;
}

size_t SizeClassAllocator::Capacity(const void* p)
{
    const BlockHeader* header = HeaderOf(p);
    if (header->sizeClass < 0) {
        const Page* page = reinterpret_cast<const Page*>(reinterpret_cast<const char*>(header) -
                                                         kPageHeaderBytes);
        return page->stride - kBlockHeaderBytes;
    }
    return ClassBytes(header->sizeClass);
}

size_t SizeClassAllocator::PageCount() const
{
    size_t n = 0;
    for (const Page* page = pages_; page; page = page->next)
        ++n;
    return n;
}

size_t SizeClassAllocator::FreeBlockCount(int sizeClass) const
{
    if (sizeClass < 0 || sizeClass >= kClassCount)
        return 0;
    size_t n = 0;
    for (const FreeBlock* block = freeLists_[sizeClass]; block; block = block->next)
        ++n;
    return n;
}

}  // namespace heap_detail

int BlockSizeClass(const void* p)
{
    return p ? HeaderOf(p)->sizeClass : -1;
}

size_t BlockSize(const void* p)
{
    return p ? static_cast<size_t>(HeaderOf(p)->size) : 0;
}

namespace {

[[noreturn]] void HeapExhausted(const char* name, size_t size)
{
    // Straight to stderr first: the logger's sinks may need memory themselves.
    char text[160];
    int n = snprintf(text, sizeof(text), "memory heap \"%s\": the system refused a page for %zu bytes\n",
                     name, size);
    if (n > 0)
        fwrite(text, 1, static_cast<size_t>(n) < sizeof(text) ? static_cast<size_t>(n) : sizeof(text) - 1,
               stderr);
    VK2_FATAL("memory heap \"%s\": the system refused a page for %zu bytes", name, size);
    abort();
}

// Shared by the heap and the pools: a block that still fits keeps its place,
// else it moves and keeps what fits. A refused move leaves the old block as it
// was. The block belongs to the caller, so its header is read without a lock.
template <class Owner>
void* ReallocBlock(Owner& owner, void* p, size_t size)
{
    if (!p)
        return owner.Alloc(size);
    if (size == 0) {
        owner.Free(p);
        return nullptr;
    }
    if (size <= heap_detail::SizeClassAllocator::Capacity(p)) {
        HeaderOf(p)->size = size;
        return p;
    }
    void* q = owner.Alloc(size);
    if (!q)
        return nullptr;
    size_t old = BlockSize(p);
    memcpy(q, p, old < size ? old : size);
    owner.Free(p);
    return q;
}

}  // namespace

MemHeap::MemHeap(const char* name, uint32_t sizeHint, const SystemAllocator& system)
    : impl_(name, sizeHint, system)
{
    for (int k = 0; k < heap_detail::SizeClassAllocator::kClassCount; ++k) {
        if (impl_.FreeBlockCount(k) == 0)
            HeapExhausted(name, heap_detail::SizeClassAllocator::kClassPageBytes);
    }
}

MemHeap::~MemHeap() = default;

void* MemHeap::Alloc(size_t size)
{
    void* p;
    {
        std::lock_guard<std::mutex> guard(lock_);
        p = impl_.Alloc(size);
    }
    if (!p)
        HeapExhausted(impl_.Name(), size);
    return p;
}

void MemHeap::Free(void* p)
{
    if (!p)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    impl_.Free(p);
}

void* MemHeap::Realloc(void* p, size_t size)
{
    return ReallocBlock(*this, p, size);
}

size_t MemHeap::PageCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return impl_.PageCount();
}

size_t MemHeap::FreeBlockCount(int sizeClass) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return impl_.FreeBlockCount(sizeClass);
}

MemPool::MemPool(const char* name, uint32_t sizeHint, const SystemAllocator& system)
    : impl_(name, sizeHint, system)
{
}

MemPool::~MemPool() = default;

void* MemPool::Alloc(size_t size)
{
    return impl_.Alloc(size);
}

void MemPool::Free(void* p)
{
    impl_.Free(p);
}

void* MemPool::Realloc(void* p, size_t size)
{
    return ReallocBlock(*this, p, size);
}

// ---------------------------------------------------------------------------
// The static pools (the "Global" heap is the kernel's, see kernel.cpp).
// Like the "Global" heap they are never destroyed: their owners are statics
// too (the script server closes its state from its destructor at exit), and
// the order of static destruction across libraries follows the link order,
// so a pool destroyed first would leave its owner releasing into freed
// pages. The system takes the pages back when the process ends.

namespace {

template <int Id>
MemPool& StaticPool(const char* name, uint32_t sizeHint)
{
    alignas(MemPool) static unsigned char storage[sizeof(MemPool)];
    static MemPool* pool = new (storage) MemPool(name, sizeHint);
    return *pool;
}

}  // namespace

MemPool& LuaScriptPool()
{
    return StaticPool<0>("LuaScript", 0x1000000u);
}

MemPool& DShowPool()
{
    return StaticPool<1>("DShow", 0x400000u);
}

MemPool& PhysicsPool()
{
    return StaticPool<2>("Physics", 0x60000000u);
}

namespace {

// Built at static initialisation, before their first use.
[[maybe_unused]] const bool g_staticPoolsBuilt = (LuaScriptPool(), DShowPool(), PhysicsPool(), true);

}  // namespace

void* AllocPoolArray(uint32_t count, size_t elementBytes)
{
    if (elementBytes != 0 && count > (SIZE_MAX - kPoolArrayPrefix) / elementBytes)
        return nullptr;
    char* block = static_cast<char*>(DShowPool().Alloc(kPoolArrayPrefix + count * elementBytes));
    if (!block)
        return nullptr;
    memcpy(block, &count, sizeof(count));
    return block + kPoolArrayPrefix;
}

uint32_t PoolArrayCount(const void* p)
{
    if (!p)
        return 0;
    uint32_t count;
    memcpy(&count, static_cast<const char*>(p) - kPoolArrayPrefix, sizeof(count));
    return count;
}

void FreePoolArray(void* p)
{
    if (!p)
        return;
    DShowPool().Free(static_cast<char*>(p) - kPoolArrayPrefix);
}

// ---------------------------------------------------------------------------
// Memory statistics.

namespace {

// A fixed table of registered objects; the last one takes a removed one's
// place. Zero-initialised, so it is ready before any constructor runs.
template <class T, int N>
struct StatRegistry {
    T* items[N];
    int count;

    bool Add(T* item, const char* kind)
    {
        if (!item)
            return false;
        if (count >= N) {
            VK2_ERROR("memory %s registry full (%d %ss): \"%s\" not registered", kind, N, kind, item->Name());
            return false;
        }
        items[count++] = item;
        return true;
    }
    void Remove(T* item)
    {
        for (int i = 0; i < count; ++i) {
            if (items[i] == item) {
                items[i] = items[--count];
                return;
            }
        }
    }
};

StatRegistry<MemPool, kMaxStatPools> g_statPools;
StatRegistry<MemHeap, kMaxStatHeaps> g_statHeaps;

void FillEntry(MemoryStatEntry& entry, const char* name)
{
    memset(&entry, 0, sizeof(entry));
    snprintf(entry.name, sizeof(entry.name), "%s", name ? name : "");
}

}  // namespace

bool RegisterMemPool(MemPool* pool)
{
    return g_statPools.Add(pool, "pool");
}

void UnregisterMemPool(MemPool* pool)
{
    g_statPools.Remove(pool);
}

bool RegisterMemHeap(MemHeap* heap)
{
    return g_statHeaps.Add(heap, "heap");
}

void UnregisterMemHeap(MemHeap* heap)
{
    g_statHeaps.Remove(heap);
}

int RegisteredMemPoolCount()
{
    return g_statPools.count;
}

int RegisteredMemHeapCount()
{
    return g_statHeaps.count;
}

void ResetMemoryRegistries()
{
    g_statPools.count = 0;
    g_statHeaps.count = 0;
}

int GetMemoryStatNames(MemoryStatEntry* out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    int n = 0;
    FillEntry(out[n++], "Global");
    for (int i = 0; i < g_statHeaps.count && n < capacity; ++i)
        FillEntry(out[n++], g_statHeaps.items[i]->Name());
    for (int i = 0; i < g_statPools.count && n < capacity; ++i)
        FillEntry(out[n++], g_statPools.items[i]->Name());
    return n;
}

void GetMemoryTotals(MemoryTotals* out)
{
    if (out)
        memset(out, 0, sizeof(*out));
}

void GetMemoryCounterTotals(MemoryTotals* out)
{
    if (out)
        memset(out, 0, sizeof(*out));
}

}  // namespace vk2
