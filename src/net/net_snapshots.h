#pragma once
// Snapshots: the server replicates its networked entities and its gameplay
// rules to each playing client, every value coded against the last
// snapshot that client acknowledged. Both sides keep the snapshots that may
// still serve as bases and release the rest; the records come from two
// pools of fixed-size records carved from 4096-byte blocks. Main thread
// only.
#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/net/bit_stream.h"

namespace vk2::net {

struct EntityStateRecord {
    int32_t netId = -1;  // -1: the game state
    BitStream stream;
    EntityStateRecord* next = nullptr;
};

struct SnapshotRecord {
    float time = 0.0f;
    int32_t number = 0;
    int32_t base = 0;
    EntityStateRecord* states = nullptr;
    SnapshotRecord* next = nullptr;
};

// Records of one type from 4096-byte blocks; a released record is reused
// first, blocks are freed only at the end.
template <typename T>
class RecordPool {
public:
    static constexpr size_t kBlockBytes = 4096;
    static constexpr size_t kPerBlock = kBlockBytes / sizeof(T) > 0 ? kBlockBytes / sizeof(T) : 1;

    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool()
    {
        for (uint8_t* b : m_blocks)
            ::operator delete(b);
    }
    T* Alloc()
    {
        void* at;
        if (!m_free.empty()) {
            at = m_free.back();
            m_free.pop_back();
        } else {
            if (m_blocks.empty() || m_used == kPerBlock) {
                m_blocks.push_back(static_cast<uint8_t*>(::operator new(kBlockBytes > sizeof(T) ? kBlockBytes
                                                                                                : sizeof(T))));
                m_used = 0;
            }
            at = m_blocks.back() + m_used++ * sizeof(T);
        }
        ++m_live;
        return new (at) T();
    }
    void Free(T* record)
    {
        if (!record)
            return;
        record->~T();
        m_free.push_back(record);
        --m_live;
    }
    int Live() const { return m_live; }
    int Blocks() const { return int(m_blocks.size()); }

private:
    std::vector<uint8_t*> m_blocks;
    std::vector<void*> m_free;
    size_t m_used = 0;
    int m_live = 0;
};

constexpr int kMaxKeptSnapshots = 128;

struct SnapshotSlot {
    SnapshotRecord* list = nullptr;  // newest first
    int32_t number = 0;
    int32_t acked = 0;
    EntityStateRecord* gameStateBase = nullptr;
    int32_t lastSize = 0;
    int32_t reliableCount = 0;
    int32_t missed = 0;
    float lastControlTime = 0.0f;
    // The bases of the entities for this slot, by network id.
    std::unordered_map<int32_t, EntityStateRecord*> bases;
};

class NetSnapshots {
public:
    static constexpr int kSlots = 10;

    NetSnapshots() = default;
    ~NetSnapshots();
    NetSnapshots(const NetSnapshots&) = delete;
    NetSnapshots& operator=(const NetSnapshots&) = delete;

    // Server: one snapshot for the slot into the stream (which holds the id
    // byte already).
    void Build(int slot, BitStream& out, bool& send, bool& reliable, float time);
    // Server: game message 19 of the slot.
    void OnAck(int slot, int32_t number);
    // Client: a received snapshot (after the id byte); the acknowledgement
    // goes through `ack`.
    void Apply(BitStream& in, int slot, float localTime, void (*ack)(int32_t number));
    void SetAckedBase(int32_t number, int slot);
    void FreeSnapshots(int slot, int32_t highest, float latest, bool force);
    // Releases everything of a slot and zeroes its counters.
    void ResetSlot(int slot);
    void ResetCounters(int slot);
    int KeptCount(int slot) const;
    int StatesInNewest(int slot) const;

    SnapshotSlot slots[kSlots];
    float clockOffset = 0.0f;
    RecordPool<SnapshotRecord> snapshotPool;
    RecordPool<EntityStateRecord> statePool;

private:
    SnapshotRecord* Find(int slot, int32_t number) const;
    void ReleaseSnapshot(int slot, SnapshotRecord* snapshot);
    void TrimKept(int slot);
};

NetSnapshots& GetSnapshots();

}  // namespace vk2::net
