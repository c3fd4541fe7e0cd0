/*
 * Serves single blocks, Bullet's allocations and fixed-size items from one memory pool. The item
 * pool is built on the block calls: its pages come from PhysicsAlloc, form a linked list and go
 * back together in ReleasePages. No lock is taken here, so calls must not overlap between threads.
 * InstallPhysicsAllocator has to run before Bullet allocates anything, since a block must be freed
 * by the partner of the function that made it.
 */
#include "physics/physics_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include "core/kernel/heap.h"
#include "core/kernel/logger.h"

namespace vk2 {

void* PhysicsAlloc(size_t size)
{
    return PhysicsPool().Alloc(size);
}

void PhysicsFree(void* block)
{
    if (block)
        PhysicsPool().Free(block);
}

void* PhysicsRealloc(void* block, size_t size)
{
    if (!block)
        return size ? PhysicsPool().Alloc(size) : nullptr;
    // Size 0 is passed on as well; PhysicsArray::Free relies on that to give its block back.
    return PhysicsPool().Realloc(block, size);
}

namespace {

// Bullet's own aligned layer sits on top of these and keeps the start of
// each raw block in front of the aligned address it hands out.
void* BulletRawAlloc(size_t size)
{
    return PhysicsPool().Alloc(size);
}

void BulletRawFree(void* block)
{
    if (block)
        PhysicsPool().Free(block);
}

bool g_allocatorInstalled = false;

}  // namespace

void InstallPhysicsAllocator()
{
    if (g_allocatorInstalled)
        return;
    g_allocatorInstalled = true;
    btAlignedAllocSetCustom(BulletRawAlloc, BulletRawFree);
}

// An item must hold the free list's link, and sizes are rounded up to 16 to keep items aligned: 20
// becomes 32.
FixedItemPool::FixedItemPool(size_t itemSize)
    : itemSize_(((itemSize < sizeof(FreeItem) ? sizeof(FreeItem) : itemSize) + 15) & ~size_t(15))
{
}

bool FixedItemPool::NewPage()
{
    void* block = PhysicsAlloc(kPageBytes);
    if (!block)
        return false;
    PageHeader* page = static_cast<PageHeader*>(block);
    page->next = pages_;
    // Items start at the first multiple of 16 behind the header.
    page->nextFree = (sizeof(PageHeader) + 15) & ~size_t(15);
    pages_ = page;
    return true;
}

bool FixedItemPool::Prime()
{
    return pages_ != nullptr || NewPage();
}

void* FixedItemPool::Alloc()
{
    if (freeList_) {
        FreeItem* item = freeList_;
        freeList_ = item->next;
        return item;
    }
    // What is left of the old page stays unused. An item has to fit into a page behind its header,
    // as a new page is not tested again.
    if (!pages_ || kPageBytes - pages_->nextFree < itemSize_) {
        if (!NewPage()) {
            VK2_ERROR("FixedItemPool: the Physics pool refused a page");
            return nullptr;
        }
    }
    char* item = reinterpret_cast<char*>(pages_) + pages_->nextFree;
    pages_->nextFree += itemSize_;
    return item;
}

void FixedItemPool::Free(void* item)
{
    if (!item)
        return;
    // The link overwrites the item's first bytes, so its contents must be finished with.
    FreeItem* freed = static_cast<FreeItem*>(item);
    freed->next = freeList_;
    freeList_ = freed;
}

void FixedItemPool::ReleasePages()
{
    PageHeader* page = pages_;
    while (page) {
        // Read before the page that holds it is freed.
        PageHeader* next = page->next;
        PhysicsFree(page);
        page = next;
    }
    pages_ = nullptr;
    freeList_ = nullptr;
}

int FixedItemPool::PageCount() const
{
    int n = 0;
    for (PageHeader* page = pages_; page; page = page->next)
        ++n;
    return n;
}

}  // namespace vk2
