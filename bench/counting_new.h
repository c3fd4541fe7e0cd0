/*
 * Counts heap allocations by sending the operator new forms through one function, which picks
 * malloc or posix_memalign by the alignment asked for. The throwing forms turn a null result into
 * bad_alloc, while the nothrow forms hand it back. Memory from either source may go to free, so
 * the delete forms share one body. The counter only grows, so the cost of a stretch of code is the
 * difference between two readings.
 */
#pragma once
// Replaces every global operator new and delete of the benchmark program
// that includes this header (in one of its files only), so that the
// engine's own are not linked in: each allocation is counted in
// g_allocs, then served by the C library.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Initialised at compile time, so allocations made by static constructors before main are counted
// too.
static std::atomic<uint64_t> g_allocs{0};

namespace bench_alloc {
namespace {
void* Counted(std::size_t n, std::size_t align) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    // A size of 0 becomes 1 because malloc(0) may return null, which OrThrow would take for
    // exhausted memory. The plain forms pass an alignment of 0 and so end here.
    if (align <= alignof(std::max_align_t)) return std::malloc(n ? n : 1);
    // Reports failure by its return value, not by a null p. A request aligned to 64, for instance,
    // comes this way.
    return posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}
void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace
}  // namespace bench_alloc

void* operator new(std::size_t n) { return bench_alloc::OrThrow(bench_alloc::Counted(n, 0)); }
void* operator new[](std::size_t n) { return bench_alloc::OrThrow(bench_alloc::Counted(n, 0)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return bench_alloc::Counted(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return bench_alloc::Counted(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) {
    return bench_alloc::OrThrow(bench_alloc::Counted(n, std::size_t(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return bench_alloc::OrThrow(bench_alloc::Counted(n, std::size_t(a)));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return bench_alloc::Counted(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return bench_alloc::Counted(n, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The language calls this form only when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
