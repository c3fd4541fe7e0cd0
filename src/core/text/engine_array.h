// Growable array {capacity, count, items} over the Global heap.
// Elements are moved by reallocation, so they must be trivially copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vk2 {

namespace detail {
// Storage of every EngineArray: reallocation and release on the Global heap.
void* EngineArrayRealloc(void* items, size_t bytes);
void EngineArrayFree(void* items);
}  // namespace detail

template <typename T>
class EngineArray {
    static_assert(std::is_trivially_copyable_v<T>, "EngineArray moves its elements bytewise");

public:
    EngineArray() = default;
    ~EngineArray() { Release(); }

    EngineArray(const EngineArray& other) { CopyFrom(other); }
    EngineArray& operator=(const EngineArray& other) {
        if (this != &other) {
            count = 0;
            CopyFrom(other);
        }
        return *this;
    }
    EngineArray(EngineArray&& other) noexcept
        : capacity(other.capacity), count(other.count), items(other.items) {
        other.capacity = other.count = 0;
        other.items = nullptr;
    }
    EngineArray& operator=(EngineArray&& other) noexcept {
        if (this != &other) {
            Release();
            capacity = other.capacity;
            count = other.count;
            items = other.items;
            other.capacity = other.count = 0;
            other.items = nullptr;
        }
        return *this;
    }

    // Adds one uninitialised element at the end and returns it for the caller to
    // fill. When full, the capacity becomes 1 from 0 and doubles otherwise.
    T* Append() {
        if (count == capacity) Grow(capacity == 0 ? 1 : capacity * 2);
        return &items[count++];
    }
    T* Push(const T& value) {
        T copy = value;  // value may live inside this array
        T* slot = Append();
        *slot = copy;
        return slot;
    }
    // Removes element i, moving the later ones down.
    void RemoveAt(int32_t i) {
        if (i < 0 || i >= count) return;
        std::memmove(static_cast<void*>(items + i), items + i + 1,
                     sizeof(T) * static_cast<size_t>(count - i - 1));
        --count;
    }
    void Reserve(int32_t n) {
        if (n > capacity) Grow(n);
    }
    // Count := 0, storage kept.
    void Clear() { count = 0; }
    // Count and capacity := 0, storage returned to the heap.
    void Release() {
        if (items) detail::EngineArrayFree(items);
        items = nullptr;
        capacity = count = 0;
    }

    int32_t Count() const { return count; }
    int32_t Capacity() const { return capacity; }
    bool IsEmpty() const { return count == 0; }
    T* Data() { return items; }
    const T* Data() const { return items; }
    T& operator[](int32_t i) { return items[i]; }
    const T& operator[](int32_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    int32_t capacity = 0;
    int32_t count = 0;
    T* items = nullptr;

private:
    void Grow(int32_t newCapacity) {
        items = static_cast<T*>(
            detail::EngineArrayRealloc(items, sizeof(T) * static_cast<size_t>(newCapacity)));
        capacity = newCapacity;
    }
    void CopyFrom(const EngineArray& other) {
        Reserve(other.count);
        if (other.count)
            std::memcpy(static_cast<void*>(items), other.items,
                        sizeof(T) * static_cast<size_t>(other.count));
        count = other.count;
    }
};

}  // namespace vk2
