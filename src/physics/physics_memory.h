#pragma once
// Memory of the physics layer: everything comes from the unlocked "Physics"
// pool. Bullet's aligned allocation is routed there, the layer's growable
// arrays grow through PhysicsRealloc, and objects and joint handles are cut
// from fixed-item pools of 4096-byte pages.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vk2 {

void* PhysicsAlloc(size_t size);
void PhysicsFree(void* block);
// No block: a new one. Size 0: the block is freed and the result is null.
// A block that already holds the size is kept; else the contents move.
void* PhysicsRealloc(void* block, size_t size);

// Routes Bullet's aligned allocator to the Physics pool (once).
void InstallPhysicsAllocator();

// A growable array {capacity, count, items} of plain values whose capacity
// doubles from 1 when full.
template <typename T>
class PhysicsArray {
    static_assert(std::is_trivially_copyable_v<T>, "physics arrays hold plain values");

public:
    PhysicsArray() = default;
    ~PhysicsArray() { Free(); }
    PhysicsArray(const PhysicsArray&) = delete;
    PhysicsArray& operator=(const PhysicsArray&) = delete;

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    bool Empty() const { return count_ == 0; }
    T* Data() { return items_; }
    const T* Data() const { return items_; }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

    // False when the pool refuses the memory (the array is unchanged).
    bool Reserve(int capacity)
    {
        if (capacity <= capacity_)
            return true;
        void* grown = PhysicsRealloc(items_, sizeof(T) * static_cast<size_t>(capacity));
        if (!grown)
            return false;
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
        return true;
    }
    bool PushBack(const T& value)
    {
        if (count_ == capacity_ && !Reserve(capacity_ == 0 ? 1 : capacity_ * 2))
            return false;
        items_[count_++] = value;
        return true;
    }
    void PopBack() { --count_; }
    T& Back() { return items_[count_ - 1]; }
    // The last entry takes the removed one's place.
    void RemoveSwap(int i)
    {
        items_[i] = items_[count_ - 1];
        --count_;
    }
    // Removes the first entry equal to the value (swap with the last).
    bool RemoveValueSwap(const T& value)
    {
        for (int i = 0; i < count_; ++i) {
            if (std::memcmp(&items_[i], &value, sizeof(T)) == 0) {
                RemoveSwap(i);
                return true;
            }
        }
        return false;
    }
    // Resizes within the capacity (grows when needed); new entries are not set.
    bool Resize(int count)
    {
        if (!Reserve(count))
            return false;
        count_ = count;
        return true;
    }
    void Clear() { count_ = 0; }
    void Free()
    {
        if (items_)
            PhysicsRealloc(items_, 0);
        items_ = nullptr;
        capacity_ = 0;
        count_ = 0;
    }

private:
    int capacity_ = 0;
    int count_ = 0;
    T* items_ = nullptr;
};

// Fixed-size items cut in order from 4096-byte pages of the Physics pool; a
// page starts with a header {next page, next free byte}. Returned items go on
// a free list (linked through their first word) and are taken again first,
// last returned first.
class FixedItemPool {
public:
    static constexpr size_t kPageBytes = 4096;

    explicit FixedItemPool(size_t itemSize);
    ~FixedItemPool() { ReleasePages(); }
    FixedItemPool(const FixedItemPool&) = delete;
    FixedItemPool& operator=(const FixedItemPool&) = delete;

    // Null when the pool refuses a page.
    void* Alloc();
    void Free(void* item);
    // Takes the first page now (start-up).
    bool Prime();
    // Every page goes back to the Physics pool; the free list is forgotten.
    void ReleasePages();

    size_t ItemSize() const { return itemSize_; }
    int PageCount() const;

private:
    struct PageHeader {
        PageHeader* next;
        size_t nextFree;
    };
    struct FreeItem {
        FreeItem* next;
    };
    bool NewPage();

    size_t itemSize_;
    PageHeader* pages_ = nullptr;
    FreeItem* freeList_ = nullptr;
};

}  // namespace vk2
