#pragma once
// The pair records of one sub-step, hashed by the pair's second object id.
// The bucket table and the record arrays are kept between sub-steps and only
// emptied, so a steady scene allocates nothing per step.
#include <cstdint>

#include "physics/physics_types.h"

namespace vk2 {

class ContactMap {
public:
    static constexpr int kBucketCount = 65536;
    static constexpr int32_t kBucketMask = 0xFFFF;

    ContactMap() = default;
    ~ContactMap() { Free(); }
    ContactMap(const ContactMap&) = delete;
    ContactMap& operator=(const ContactMap&) = delete;

    // Allocates the bucket table (every head -1) and room for `capacity` records.
    bool Init(int capacity);
    // A record of the same pair is overwritten; else the record is appended.
    // False only when memory is refused.
    bool Insert(const ContactRecord& record);
    // Count 0 and every bucket head -1.
    void Clear();
    // Releases every array; every field zero.
    void Free();

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const ContactRecord* Records() const { return records_; }
    ContactRecord* Records() { return records_; }
    // Index of the pair's record, or -1.
    int Find(const PhysicsObject* first, const PhysicsObject* second) const;

    // Thomas Wang's hash32shift on signed 32-bit integers.
    static int32_t Hash(int32_t key);

private:
    bool Grow();
    // Moves the records and their links to room for `capacity` records.
    bool Resize(int capacity);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t bucketMask_ = 0;
    ContactRecord* records_ = nullptr;
    int32_t* buckets_ = nullptr;
    int32_t* links_ = nullptr;
};

}  // namespace vk2
