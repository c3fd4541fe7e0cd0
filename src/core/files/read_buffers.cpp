#include "core/files/read_buffers.h"

#include <atomic>
#include <new>

#include "core/kernel/logger.h"

namespace vk2 {

namespace {

struct Slot {
    std::atomic<char*> memory{nullptr};
    std::atomic<bool> inUse{false};
};

Slot g_slots[kReadBufferCount + 1];  // the last one is the ultimate buffer
constexpr int kUltimate = kReadBufferCount;

char* AllocBlock(uint32_t size)
{
    return static_cast<char*>(::operator new(size, std::nothrow));
}

void FreeBlock(void* p)
{
    ::operator delete(p);
}

// Claims slot i when it holds a buffer and nobody uses it.
char* TryClaim(int i)
{
    Slot& s = g_slots[i];
    char* memory = s.memory.load(std::memory_order_acquire);
    if (!memory)
        return nullptr;
    bool expected = false;
    if (!s.inUse.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return nullptr;
    // The buffer may have been freed between the load and the claim.
    if (s.memory.load(std::memory_order_acquire) != memory) {
        s.inUse.store(false, std::memory_order_release);
        return nullptr;
    }
    return memory;
}

// Frees a slot's buffer when it is idle; a buffer still held is detached
// instead, so that its owner's release frees it as an ordinary heap block.
void DropSlot(int i)
{
    Slot& s = g_slots[i];
    bool expected = false;
    bool idle = s.inUse.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    char* memory = s.memory.exchange(nullptr, std::memory_order_acq_rel);
    if (idle && memory)
        FreeBlock(memory);
    s.inUse.store(false, std::memory_order_release);
}

}  // namespace

void ReadBuffers::Init()
{
    for (int i = 0; i < kReadBufferCount; ++i) {
        if (!g_slots[i].memory.load())
            g_slots[i].memory.store(AllocBlock(kReadBufferSize));
        g_slots[i].inUse.store(false);
    }
}

void AllocUltimateBuffer()
{
    Slot& s = g_slots[kUltimate];
    if (s.memory.load())
        return;
    s.inUse.store(false);
    s.memory.store(AllocBlock(kUltimateBufferSize));
}

void* GetTempBuffer(uint32_t size)
{
    if (size <= kReadBufferSize) {
        for (int i = 0; i < kReadBufferCount; ++i)
            if (char* p = TryClaim(i))
                return p;
    }
    if (size < kUltimateBufferSize)
        if (char* p = TryClaim(kUltimate))
            return p;
    return AllocBlock(size ? size : 1);
}

void ReleaseTempBuffer(void* buffer)
{
    if (!buffer)
        return;
    for (Slot& s : g_slots) {
        if (s.memory.load(std::memory_order_acquire) == buffer) {
            s.inUse.store(false, std::memory_order_release);
            return;
        }
    }
    FreeBlock(buffer);
}

void FreeTempBuffers()
{
    for (int i = 0; i < kReadBufferCount; ++i)
        DropSlot(i);
    if (g_slots[kUltimate].memory.load()) {
        VK2_ERROR("FileServer: FreeTempBuffers: Ultimate buffer still in use");
        DropSlot(kUltimate);
    }
}

int TempBufferSlot(const void* buffer)
{
    if (!buffer)
        return -1;
    for (int i = 0; i <= kUltimate; ++i)
        if (g_slots[i].memory.load(std::memory_order_acquire) == buffer)
            return i;
    return -1;
}

}  // namespace vk2
