/*
 * Hands out model and animation records from two pools, each a chain of heap pages cut into equal
 * slots. Freed slots are linked through their own memory and used again before a new page is
 * taken. Pages go back to the heap together in FreeModelPools, which runs no destructors, so live
 * records must be freed before it.
 */
#include "render/model/model_pools.h"

#include <new>

#include "core/kernel/heap.h"
#include "render/model/animation.h"
#include "render/model/render_model.h"

namespace vk2::rend {

namespace {

// Fixed-size records carved from pages; a freed record goes on the free list.
template <class T, size_t PageBytes>
class RecordPool {
public:
    // Rounded up to a multiple of 16: a type of 40 bytes takes 48. A slot is therefore large
    // enough for the free-list link.
    static constexpr size_t kRecordBytes = (sizeof(T) + 15) & ~size_t(15);
    static constexpr size_t kHeaderBytes = 16;
    static_assert(PageBytes >= kHeaderBytes + kRecordBytes);

    void EnsurePage() {
        if (!m_pages) NewPage();
    }
    T* Alloc() {
        if (!m_free) NewPage();
        FreeRecord* r = m_free;
        m_free = r->next;
        return new (r) T();
    }
    void Free(T* record) {
        if (!record) return;
        // The destructor has to run before the link overwrites the start of the record.
        record->~T();
        auto* r = reinterpret_cast<FreeRecord*>(record);
        r->next = m_free;
        m_free = r;
    }
    void FreeAll() {
        while (m_pages) {
            // Read before the page is freed, since the link lies inside it.
            Page* next = m_pages->next;
            GlobalHeap().Free(m_pages);
            m_pages = next;
        }
        m_free = nullptr;
        m_pageCount = 0;
    }
    size_t PageCount() const { return m_pageCount; }

private:
    struct FreeRecord {
        FreeRecord* next;
    };
    struct Page {
        Page* next;
    };
    void NewPage() {
        auto* page = static_cast<Page*>(GlobalHeap().Alloc(PageBytes));
        page->next = m_pages;
        m_pages = page;
        ++m_pageCount;
        auto* base = reinterpret_cast<unsigned char*>(page) + kHeaderBytes;
        // With 48-byte slots a page of 4096 holds (4096 - 16) / 48 = 85 records; the remainder is
        // unused.
        const size_t count = (PageBytes - kHeaderBytes) / kRecordBytes;
        // Linked from the back, so that the lowest slot is handed out first.
        for (size_t i = count; i-- > 0;) {
            auto* r = reinterpret_cast<FreeRecord*>(base + i * kRecordBytes);
            r->next = m_free;
            m_free = r;
        }
    }
    Page* m_pages = nullptr;
    FreeRecord* m_free = nullptr;
    size_t m_pageCount = 0;
};

RecordPool<RenderModel, 65536>& ModelPool() {
    // Allocated and not deleted, so the pool still exists while other static objects are destroyed
    // at exit.
    static auto* pool = new RecordPool<RenderModel, 65536>();
    return *pool;
}
RecordPool<SourceAnimation, 4096>& AnimationPool() {
    static auto* pool = new RecordPool<SourceAnimation, 4096>();
    return *pool;
}

}  // namespace

void InitModelPools() {
    ModelPool().EnsurePage();
    AnimationPool().EnsurePage();
}

void FreeModelPools() {
    ModelPool().FreeAll();
    AnimationPool().FreeAll();
}

RenderModel* AllocModelRecord() { return ModelPool().Alloc(); }
void FreeModelRecord(RenderModel* model) { ModelPool().Free(model); }
SourceAnimation* AllocAnimationRecord() { return AnimationPool().Alloc(); }
void FreeAnimationRecord(SourceAnimation* animation) { AnimationPool().Free(animation); }
size_t ModelPoolPageCount() { return ModelPool().PageCount(); }
size_t AnimationPoolPageCount() { return AnimationPool().PageCount(); }

}  // namespace vk2::rend
