#pragma once
// Pools of fixed-size objects carved from pages of the heap; released
// objects go onto a free list that is used before new space is carved.
// Objects are taken and given back on any thread (queued reads release
// streams on the reading job), so each pool has a small lock of its own.
#include <cstddef>
#include <mutex>

namespace vk2 {

class PagePool {
public:
    // Pages of pageSize bytes (made larger when one object would not fit).
    PagePool(size_t objectSize, size_t pageSize);
    ~PagePool();
    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;

    // Room for one object, or null when memory runs out.
    void* Take();
    void Give(void* object);
    // Makes sure a first page exists.
    void Prepare();
    // Frees every page when no object is in use; returns false (keeping the
    // pages) while objects are still alive.
    bool FreePages();
    size_t LiveObjects() const;

private:
    struct Page {
        Page* next;
        char* nextFree;
    };
    bool NewPage();

    mutable std::mutex m_lock;
    size_t m_objectSize;
    size_t m_pageSize;
    Page* m_pages = nullptr;
    void* m_freeList = nullptr;
    size_t m_live = 0;
};

// The pools of FileStream and PakEntryStream objects.
PagePool& FileStreamPool();
PagePool& PakEntryStreamPool();

}  // namespace vk2
