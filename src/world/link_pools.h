#pragma once
// The two index pools in which scene items keep their leaf links: records
// linked by 16-bit indices (0xFFFF ends a list), taken from a free list or
// appended, and a record whose previous and next name itself is in no list.
// The item side chains its free records through next, the leaf side through
// previous.
#include <cstdint>
#include <vector>

namespace vk2::rend {

struct QuadTreeNode;

struct ItemLeafLink {
    QuadTreeNode* leaf = nullptr;
    uint16_t leafNode = 0xFFFF;  // the matching record of the leaf's list
    uint16_t previous = 0xFFFF;
    uint16_t next = 0xFFFF;
};

struct LeafItemLink {
    uint16_t item = 0;
    uint16_t next = 0xFFFF;
    uint16_t previous = 0xFFFF;
};

template <class Record, bool kFreeThroughNext>
class LinkPool {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    // Records 0 to 0xFFFE; 0xFFFF names none.
    static constexpr uint32_t kCapacity = 0xFFFF;

    // kNone when the pool is full.
    uint16_t Alloc();
    void LinkAfter(uint16_t index, uint16_t after);
    void Unlink(uint16_t index);
    void Reset();
    // Frees the whole pool memory as well.
    void Clear();

    Record& operator[](uint16_t i) { return m_records[i]; }
    const Record& operator[](uint16_t i) const { return m_records[i]; }
    uint32_t Size() const { return static_cast<uint32_t>(m_records.size()); }
    uint16_t UsedCount() const { return m_used; }
    uint16_t FreeHead() const { return m_freeHead; }

protected:
    uint16_t& FreeLink(Record& r) { return kFreeThroughNext ? r.next : r.previous; }
    void PushFree(uint16_t index);

    std::vector<Record> m_records;
    uint16_t m_freeHead = kNone;
    uint16_t m_used = 0;
};

class ItemLeafLinkPool : public LinkPool<ItemLeafLink, true> {
public:
    // Unlinks every record of the list that starts at index and frees it.
    void FreeChain(uint16_t index);
    uint16_t FindHead(uint16_t index) const;
};

class LeafItemLinkPool : public LinkPool<LeafItemLink, false> {
public:
    // Unlinks one record and frees it.
    void Free(uint16_t index);
};

// 0 to 32; 32 for a zero word.
uint32_t CountTrailingZeros(uint32_t word);
uint32_t CountLeadingZeros(uint32_t word);

}  // namespace vk2::rend
