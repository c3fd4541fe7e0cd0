/*
 * Keeps contact records in one dense array and finds them through chains of indices: a bucket
 * holds the newest record of its chain, and each link leads to the next older one. Insert looks
 * the pair up first, then overwrites or appends, growing the arrays when full. Because chains hold
 * indices, not pointers, they stay valid when the arrays move.
 */
#include "physics/contact_map.h"

#include "core/kernel/logger.h"
#include "physics/physics_memory.h"
#include "physics/physics_object.h"

namespace vk2 {

int32_t ContactMap::Hash(int32_t key)
{
    // Unsigned arithmetic for the wrapping steps; the right shifts keep the sign.
    uint32_t k = static_cast<uint32_t>(key);
    // Key 1 ends as 0x12D60BF6, which the mask puts in bucket 0x0BF6.
    k = ~k + (k << 15);
    k = static_cast<uint32_t>(static_cast<int32_t>(k) >> 12) ^ k;
    k = k * 5u;
    k = static_cast<uint32_t>(static_cast<int32_t>(k) >> 4) ^ k;
    k = k * 2057u;
    k = static_cast<uint32_t>(static_cast<int32_t>(k) >> 16) ^ k;
    return static_cast<int32_t>(k);
}

bool ContactMap::Init(int capacity)
{
    if (!buckets_) {
        buckets_ = static_cast<int32_t*>(PhysicsRealloc(nullptr, sizeof(int32_t) * kBucketCount));
        if (!buckets_)
            return false;
        bucketMask_ = kBucketMask;
    }
    Clear();
    return capacity <= capacity_ || Resize(capacity);
}

void ContactMap::Clear()
{
    count_ = 0;
    if (buckets_) {
        // Old links can stay as they are, since they are reached only through a bucket head.
        for (int i = 0; i < kBucketCount; ++i)
            buckets_[i] = -1;
    }
}

void ContactMap::Free()
{
    PhysicsRealloc(records_, 0);
    PhysicsRealloc(links_, 0);
    PhysicsRealloc(buckets_, 0);
    records_ = nullptr;
    links_ = nullptr;
    buckets_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    bucketMask_ = 0;
}

bool ContactMap::Grow()
{
    return Resize(capacity_ == 0 ? 2 : capacity_ * 4);
}

bool ContactMap::Resize(int capacity)
{
    void* records = PhysicsRealloc(records_, sizeof(ContactRecord) * capacity);
    if (!records)
        return false;
    records_ = static_cast<ContactRecord*>(records);
    void* links = PhysicsRealloc(links_, sizeof(int32_t) * capacity);
    if (!links)
        return false;
    links_ = static_cast<int32_t*>(links);
    // Raised only after both arrays have grown, so a refusal at either step never promises room
    // that one of them lacks.
    capacity_ = capacity;
    return true;
}

int ContactMap::Find(const PhysicsObject* first, const PhysicsObject* second) const
{
    if (!buckets_ || !first || !second)
        return -1;
    const int32_t bucket = Hash(second->GetId() & 0xFFFF) & bucketMask_;
    for (int32_t i = buckets_[bucket]; i >= 0; i = links_[i]) {
        const ContactRecord& r = records_[i];
        // The bucket depends only on the low 16 bits of the second id, so both full ids are
        // compared. (A, B) and (B, A) are different pairs.
        if (r.objects[0]->GetId() == first->GetId() && r.objects[1]->GetId() == second->GetId())
            return i;
    }
    return -1;
}

bool ContactMap::Insert(const ContactRecord& record)
{
    if (!buckets_ && !Init(0))
        return false;
    const int existing = Find(record.objects[0], record.objects[1]);
    if (existing >= 0) {
        records_[existing] = record;
        return true;
    }
    if (count_ == capacity_ && !Grow()) {
        VK2_ERROR("ContactMap::Insert: the Physics pool refused memory");
        return false;
    }
    const int32_t bucket = Hash(record.objects[1]->GetId() & 0xFFFF) & bucketMask_;
    records_[count_] = record;
    // The old head must go into the link before the bucket is overwritten, or the older chain
    // would be lost.
    links_[count_] = buckets_[bucket];
    buckets_[bucket] = count_;
    ++count_;
    return true;
}

}  // namespace vk2
