/*
 * Owns the backend's objects and hands out 32-bit handles for them, the slot number plus one in
 * the low 20 bits and the slot's generation in the upper 12. Add reuses a freed slot before
 * growing the vector, and Remove moves the generation on so that Find turns the old handle down.
 * There is no locking, so callers must keep to one thread at a time.
 */
#pragma once
// Handle table of a GPU backend: objects live in slots; a handle carries the
// slot and a generation, so a released handle never names a later object.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace vk2::plat {

template <class T>
class GpuObjectTable {
public:
    // Takes ownership even when the table is full: the object is then destroyed and kNoGpuHandle
    // returned.
    GpuHandle Add(std::unique_ptr<T> object) {
        uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            index = static_cast<uint32_t>(m_slots.size());
            if (index >= kIndexMask) return kNoGpuHandle;
            m_slots.push_back({});
        }
        Slot& s = m_slots[index];
        s.object = std::move(object);
        ++m_count;
        return MakeHandle(index, s.generation);
    }

    T* Find(GpuHandle h) const {
        if (h == kNoGpuHandle) return nullptr;
        // Low bits of 0 wrap to the largest uint32_t here and fail the size test below.
        uint32_t index = (h & kIndexMask) - 1;
        if (index >= m_slots.size()) return nullptr;
        const Slot& s = m_slots[index];
        if (!s.object || (h >> kIndexBits) != s.generation) return nullptr;
        // The object sits on the heap, so this pointer outlives growth of m_slots but not Remove
        // or Clear.
        return s.object.get();
    }

    void Remove(GpuHandle h) {
        if (!Find(h)) return;
        uint32_t index = (h & kIndexMask) - 1;
        Slot& s = m_slots[index];
        s.object.reset();
        s.generation = (s.generation + 1) & kGenerationMask;
        m_free.push_back(index);
        --m_count;
    }

    // f(handle, object&) for every live object.
    template <class F>
    void ForEach(F&& f) const {
        // The size is read again on each turn, so f may add or remove objects; one added in a
        // higher slot is visited too.
        for (uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].object) f(MakeHandle(i, m_slots[i].generation), *m_slots[i].object);
    }

    uint32_t Count() const { return m_count; }

    void Clear() {
        m_slots.clear();
        m_free.clear();
        m_count = 0;
    }

private:
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;
    static GpuHandle MakeHandle(uint32_t index, uint32_t generation) {
        // Slot 0 at generation 0 gives 1, and slot 4 at generation 2 gives 5 | (2 << 20) =
        // 0x200005.
        return (index + 1) | (generation << kIndexBits);
    }
    struct Slot {
        std::unique_ptr<T> object;
        uint32_t generation = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_free;
    uint32_t m_count = 0;
};

}  // namespace vk2::plat
