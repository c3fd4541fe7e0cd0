// Global operator new and delete go through the "Global" heap, so the
// standard containers share the engine's allocator. Requests aligned beyond
// 16 bytes go to the system. Under AddressSanitizer or ThreadSanitizer the
// sanitizer's own operators stay in place, so that it keeps checking every
// allocation.
#include <cstdlib>
#include <new>

#include "core/kernel/heap.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

void* AlignedSystemAlloc(std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    std::size_t a = static_cast<std::size_t>(alignment);
    // posix_memalign accepts only a power of two that is a multiple of the pointer size: with
    // 8-byte pointers a request for 4 is raised to 8.
    if (a < sizeof(void*))
        a = sizeof(void*);
    // A size of 0 asks for 1 byte, so that success gives a pointer that is not null.
    if (posix_memalign(&p, a, size ? size : 1) != 0)
        return nullptr;
    return p;
}

}  // namespace

// There is no null check: this form may not return null, so a refused request must be settled
// inside the heap's Alloc.
void* operator new(std::size_t size)
{
    return vk2::GlobalHeap().Alloc(size);
}

void* operator new[](std::size_t size)
{
    return vk2::GlobalHeap().Alloc(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return vk2::GlobalHeap().Alloc(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return vk2::GlobalHeap().Alloc(size);
}

void operator delete(void* p) noexcept
{
    vk2::GlobalHeap().Free(p);
}

void operator delete[](void* p) noexcept
{
    vk2::GlobalHeap().Free(p);
}

// The size is ignored: the heap is given just the pointer, as in the unsized form.
void operator delete(void* p, std::size_t) noexcept
{
    vk2::GlobalHeap().Free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    vk2::GlobalHeap().Free(p);
}

// The language calls this form when a constructor throws during new (std::nothrow).
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    vk2::GlobalHeap().Free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    vk2::GlobalHeap().Free(p);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    void* p = AlignedSystemAlloc(size, alignment);
    // The helper reports failure as null, so the exception this form owes its caller is thrown
    // here.
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    void* p = AlignedSystemAlloc(size, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AlignedSystemAlloc(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AlignedSystemAlloc(size, alignment);
}

// Aligned blocks come from posix_memalign and have no heap header in front, so all the aligned
// forms must release with free and never through GlobalHeap().
void operator delete(void* p, std::align_val_t) noexcept
{
    free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    free(p);
}

#endif
