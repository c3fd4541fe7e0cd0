/*
 * Hands out records by index and keeps them in doubly linked lists whose links are indices, so
 * growth of the vector leaves links intact. A record goes from Alloc to LinkAfter, then through
 * Unlink to PushFree, which puts it at the head of the free list for the next Alloc. The derived
 * pools pair those last two steps, since PushFree alone would leave neighbours pointing at a freed
 * record.
 */
#include "world/link_pools.h"

namespace vk2::rend {

template <class Record, bool kFreeThroughNext>
uint16_t LinkPool<Record, kFreeThroughNext>::Alloc() {
    uint16_t index;
    if (m_freeHead != kNone && m_freeHead < m_records.size()) {
        index = m_freeHead;
        // The head's free link must be read before both links are cleared below.
        m_freeHead = FreeLink(m_records[index]);
    } else {
        if (m_records.size() >= kCapacity) return kNone;
        index = static_cast<uint16_t>(m_records.size());
        m_records.emplace_back();
    }
    Record& r = m_records[index];
    // With both ends open the record is already a list of one; its other fields keep their old
    // values on reuse.
    r.previous = kNone;
    r.next = kNone;
    ++m_used;
    return index;
}

template <class Record, bool kFreeThroughNext>
void LinkPool<Record, kFreeThroughNext>::Unlink(uint16_t index) {
    if (index >= m_records.size()) return;
    Record& r = m_records[index];
    if (r.previous != kNone && r.previous != index && r.previous < m_records.size())
        m_records[r.previous].next = r.next;
    if (r.next != kNone && r.next != index && r.next < m_records.size())
        m_records[r.next].previous = r.previous;
    // Naming itself marks the record as unlisted, so a second Unlink touches no neighbour.
    r.previous = index;
    r.next = index;
}

template <class Record, bool kFreeThroughNext>
void LinkPool<Record, kFreeThroughNext>::LinkAfter(uint16_t index, uint16_t after) {
    if (index >= m_records.size()) return;
    Unlink(index);
    Record& r = m_records[index];
    if (after == kNone || after >= m_records.size()) {
        r.previous = kNone;
        r.next = kNone;
        return;
    }
    // Read after Unlink, which may have changed it if the record already followed this one.
    const uint16_t oldNext = m_records[after].next;
    r.previous = after;
    r.next = oldNext;
    if (oldNext != kNone && oldNext < m_records.size()) m_records[oldNext].previous = index;
    m_records[after].next = index;
}

template <class Record, bool kFreeThroughNext>
void LinkPool<Record, kFreeThroughNext>::PushFree(uint16_t index) {
    // Only one link is overwritten; the other still names the record itself after Unlink.
    FreeLink(m_records[index]) = m_freeHead;
    m_freeHead = index;
    if (m_used) --m_used;
}

template <class Record, bool kFreeThroughNext>
void LinkPool<Record, kFreeThroughNext>::Reset() {
    if (m_used == 0) return;
    const uint32_t n = Size();
    for (uint32_t i = 0; i < n; ++i) {
        Record& r = m_records[i];
        const uint16_t self = static_cast<uint16_t>(i);
        // Three records chain as 0, 1, 2, 0xFFFF.
        const uint16_t chain = i + 1 < n ? static_cast<uint16_t>(i + 1) : kNone;
        if (kFreeThroughNext) {
            r.previous = self;
            r.next = chain;
        } else {
            r.next = self;
            r.previous = chain;
        }
    }
    m_freeHead = n ? 0 : kNone;
    m_used = 0;
}

template <class Record, bool kFreeThroughNext>
void LinkPool<Record, kFreeThroughNext>::Clear() {
    std::vector<Record>().swap(m_records);
    m_freeHead = kNone;
    m_used = 0;
}

// The member bodies are visible only here, so other sources can link against just these two
// instantiations.
template class LinkPool<ItemLeafLink, true>;
template class LinkPool<LeafItemLink, false>;

void ItemLeafLinkPool::FreeChain(uint16_t index) {
    // A broken chain cannot hold more records than the pool.
    for (uint32_t guard = 0; index != kNone && index < Size() && guard <= Size(); ++guard) {
        // Saved first, because Unlink and PushFree both overwrite it.
        const uint16_t next = m_records[index].next;
        const bool single = next == index;
        Unlink(index);
        PushFree(index);
        if (single) break;
        index = next;
    }
}

uint16_t ItemLeafLinkPool::FindHead(uint16_t index) const {
    if (index == kNone || index >= Size()) return kNone;
    const ItemLeafLink* r = &m_records[index];
    // Catches freed records too, whose previous still names themselves.
    if (r->previous == index || r->next == index) return kNone;
    for (uint32_t guard = 0; r->previous != kNone && guard <= Size(); ++guard) {
        if (r->previous >= Size()) return kNone;
        index = r->previous;
        r = &m_records[index];
    }
    return index;
}

void LeafItemLinkPool::Free(uint16_t index) {
    if (index >= Size()) return;
    Unlink(index);
    PushFree(index);
}

uint32_t CountTrailingZeros(uint32_t word) {
    // Leaves ones just below the lowest set bit: 8 gives 7, so 3.
    return static_cast<uint32_t>(__builtin_popcount((word - 1u) & ~word));
}

uint32_t CountLeadingZeros(uint32_t word) {
    // Copies the highest set bit into all lower ones: 0x10 becomes 0x1F, leaving 27 zeros.
    uint32_t filled = word;
    filled |= filled >> 1;
    filled |= filled >> 2;
    filled |= filled >> 4;
    filled |= filled >> 8;
    filled |= filled >> 16;
    return static_cast<uint32_t>(__builtin_popcount(~filled));
}

}  // namespace vk2::rend
