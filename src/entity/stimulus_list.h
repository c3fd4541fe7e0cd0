#pragma once
// The level's blackboard of short-lived perceptible events (shots, impacts,
// melee hits, the player's footsteps, dangers). Producers put a stimulus in
// with a position, a radius and a lifetime; monsters look through the active
// ones when they update their senses. A fixed pool of 32 entries on two
// index-linked lists (free and active); a keyed producer keeps one entry per
// (source, key) and refreshes it in place. Main thread only.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;
class SaveGame;

namespace StimulusKind {
constexpr uint32_t kNoise = 1;      // shots, impacts, swings
constexpr uint32_t kFootsteps = 2;  // the player's steps
constexpr uint32_t kDanger = 4;     // grenades, burning things
}  // namespace StimulusKind

// Producers' slot keys.
namespace StimulusKey {
constexpr int32_t kUnkeyed = 0;
constexpr int32_t kDangerZone = 1;  // burning breakables, a kamikadze's warning
constexpr int32_t kShot = 2;
constexpr int32_t kImpacts = 3;
constexpr int32_t kMeleeHit = 4;
constexpr int32_t kParasiteDeath = 5;  // heard only by character type 4
constexpr int32_t kFootstep = 6;
constexpr int32_t kGrenade = 7;
}  // namespace StimulusKey

// One entry; also its 40-byte save form, fields in this order.
struct Stimulus {
    EntityHandle source = kNoEntity;
    EntityHandle target = kNoEntity;
    float radius = 0.0f;
    uint32_t kind = 0;
    int32_t key = 0;
    float expiry = 0.0f;
    Vec3 position;
    int32_t next = -1;
};
static_assert(sizeof(Stimulus) == 40, "the stimulus save form is 40 bytes");

class StimulusList {
public:
    static constexpr int kCapacity = 32;
    // Entries plus the two list heads in a save image.
    static constexpr uint32_t kImageBytes = kCapacity * sizeof(Stimulus) + 8;

    StimulusList() { Clear(); }

    // The one list of the game; null until Create (the AI hooks make it).
    static StimulusList* Get();
    static StimulusList* Create();
    static void Destroy();

    // All entries free (source and target -1, the rest 0), linked in order.
    void Clear();
    // The active entry of (source, key), else a free one put at the head of
    // the active list; -1 when none is free. The caller fills it.
    int FindOrAlloc(const BaseEntity* source, int32_t key);
    // Adds or refreshes (a source and a non-zero key) a stimulus that ends
    // lifetime seconds from now; false when every entry is in use.
    bool Add(const BaseEntity* source, const Vec3& position, uint32_t kind, float radius, float lifetime,
             int32_t key, const BaseEntity* target = nullptr);
    // Frees every active entry whose expiry is not later than time.
    int Expire(float time);
    // The active entry with a remembered copy's source (still a live entity)
    // and non-zero key, copied to out.
    bool FindCurrent(const Stimulus& remembered, Stimulus& out) const;
    // Where a stimulus is perceived: for kinds 3 and 6 its source's current
    // position while the source exists, else the stored position.
    static Vec3 GetPosition(const Stimulus& s);

    // One entry in a save image (all ten fields); Load refuses a short image.
    static void SaveEntry(const Stimulus& s, SaveGame& save);
    static bool LoadEntry(Stimulus& s, SaveGame& save);
    // The whole list: 32 entries, then the free and active heads. Load takes
    // an image only when its links form two disjoint lists covering all 32
    // entries and its active entries have finite radii and expiries; a
    // refused image (logged) leaves the list as it was and refuses the save.
    void Save(SaveGame& save) const;
    bool Load(SaveGame& save);

    Stimulus& Entry(int index) { return m_entries[index]; }
    const Stimulus& Entry(int index) const { return m_entries[index]; }
    int FreeHead() const { return m_freeHead; }
    int ActiveHead() const { return m_activeHead; }
    int ActiveCount() const;

private:
    int TakeFree();

    Stimulus m_entries[kCapacity];
    int32_t m_freeHead = 0;
    int32_t m_activeHead = -1;
};

}  // namespace vk2::ai
