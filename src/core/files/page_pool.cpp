/*
 * Hands out fixed-size slots, first from a free list threaded through the released slots
 * themselves, then from unused space in the newest page. The live count ties it together: pages
 * are freed only when it is zero. Public methods take the lock, while NewPage expects its caller
 * to hold it.
 */
#include "core/files/page_pool.h"

#include <new>

namespace vk2 {

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);

size_t RoundUp(size_t n)
{
    // The mask works because alignments are powers of two; with an alignment of 16, 20 becomes 32.
    return (n + kAlign - 1) & ~(kAlign - 1);
}
}  // namespace

// A free slot stores the link to the next one, so it must be at least as large as a pointer.
PagePool::PagePool(size_t objectSize, size_t pageSize)
    : m_objectSize(RoundUp(objectSize < sizeof(void*) ? sizeof(void*) : objectSize))
{
    m_pageSize = pageSize;
    if (RoundUp(sizeof(Page)) + m_objectSize > m_pageSize)
        m_pageSize = RoundUp(sizeof(Page)) + m_objectSize;
}

// The pools live for the whole process; their pages go with it.
// A pool that goes with objects still alive keeps their pages (they are
// still in use); otherwise its pages go with it.
PagePool::~PagePool() { FreePages(); }

bool PagePool::NewPage()
{
    auto* page = static_cast<Page*>(::operator new(m_pageSize, std::nothrow));
    if (!page)
        return false;
    page->next = m_pages;
    page->nextFree = reinterpret_cast<char*>(page) + RoundUp(sizeof(Page));
    m_pages = page;
    return true;
}

void* PagePool::Take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_freeList) {
        void* object = m_freeList;
        m_freeList = *static_cast<void**>(object);
        ++m_live;
        return object;
    }
    // Checking the newest page is enough, since a page is added only once the previous one has no
    // room left.
    if (!m_pages ||
        m_pages->nextFree + m_objectSize > reinterpret_cast<char*>(m_pages) + m_pageSize) {
        if (!NewPage())
            return nullptr;
    }
    void* object = m_pages->nextFree;
    m_pages->nextFree += m_objectSize;
    ++m_live;
    return object;
}

// The link overwrites the first bytes of the slot, so the object must already be destroyed. It
// must come from this pool.
void PagePool::Give(void* object)
{
    if (!object)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    *static_cast<void**>(object) = m_freeList;
    m_freeList = object;
    --m_live;
}

void PagePool::Prepare()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pages)
        NewPage();
}

bool PagePool::FreePages()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_live != 0)
        return false;
    while (m_pages) {
        Page* next = m_pages->next;
        ::operator delete(m_pages);
        m_pages = next;
    }
    // The free list points into the pages just freed, so it has to be dropped with them.
    m_freeList = nullptr;
    return true;
}

size_t PagePool::LiveObjects() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_live;
}

}  // namespace vk2
