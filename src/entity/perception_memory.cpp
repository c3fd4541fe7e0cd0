/*
 * Four small fixed-capacity memories of a creature: targets it knows, directions it should face,
 * targets it failed to reach and sounds it heard. They hold entity handles and game-time stamps
 * rather than pointers, so entries can outlast their entity and are checked when used. Target
 * memory is kept sorted by handle for binary search, facing targets keep their blending order,
 * failed targets form a ring and sounds are replaced by earliest expiry. Each one saves itself,
 * and each Load checks size and count before it changes any entry.
 */
#include "entity/perception_memory.h"

#include <algorithm>
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/math/scalar.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"

namespace vk2::ai {

namespace {

// Null for the empty handle, for a handle the container does not resolve, and while there is no
// container.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    return c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
}

float Now() { return GameClock::gameTime; }

void WriteVec(SaveGame& s, const Vec3& v) {
    s.WriteFloat(v.x);
    s.WriteFloat(v.y);
    s.WriteFloat(v.z);
}

bool ReadVec(SaveGame& s, Vec3& v) { return s.ReadFloat(v.x) && s.ReadFloat(v.y) && s.ReadFloat(v.z); }

// True means stop: the image holds fewer bytes than needed and has been refused. The Load methods
// call it first, which is why they ignore the results of the single reads that follow.
bool Short(SaveGame& s, uint32_t need, const char* what) {
    if (s.Remaining() >= need) return false;
    VK2_ERROR("%s: %u bytes left of %u", what, s.Remaining(), need);
    s.Refuse();
    return true;
}

}  // namespace

// --- Target memory.
int TargetMemory::Find(const BaseEntity* entity) const {
    if (!entity) return -1;
    const EntityHandle h = entity->GetHandle();
    // The handle has to resolve to this very object; otherwise the entity counts as unknown, even
    // if an entry with its handle exists.
    if (Resolve(h) != entity) return -1;
    const TargetEntry* end = m_entries + m_count;
    const TargetEntry* it =
        std::lower_bound(m_entries, end, h, [](const TargetEntry& e, EntityHandle v) { return e.entity < v; });
    // The lower bound is the first handle not below h, so it still has to be compared for
    // equality.
    return it != end && it->entity == h ? static_cast<int>(it - m_entries) : -1;
}

// Updates the entry of a known entity or inserts a new one in handle order. When the memory is
// full a new entity is ignored and nothing is evicted.
void TargetMemory::Remember(const Vec3& position, const BaseEntity* entity, bool seen, bool delayed) {
    if (!entity) return;
    const float now = Now();
    const int index = Find(entity);
    if (index >= 0) {
        TargetEntry& e = m_entries[index];
        if (seen) {
            e.lastSeenPos = position;
            e.lastSeenTime = now;
        }
        e.lastKnownPos = position;
        e.updateTime = now;
        // Fresh news of a target makes it worth investigating again.
        e.investigated = 0;
        // The acquired time can only move earlier. A delayed report at 10.0 sets 10.5; an
        // undelayed one at 10.2 brings it to 10.2, and one at 12.0 leaves it there.
        if (!delayed) e.acquiredTime = std::min(e.acquiredTime, now);
        return;
    }
    if (m_count >= kCapacity || Resolve(entity->GetHandle()) != entity) return;
    const EntityHandle h = entity->GetHandle();
    uint32_t at = 0;
    while (at < m_count && m_entries[at].entity < h) ++at;
    // Shifts from the back so that no entry is overwritten before it has been copied.
    for (uint32_t i = m_count; i > at; --i) m_entries[i] = m_entries[i - 1];
    TargetEntry& e = m_entries[at];
    e = TargetEntry{};
    e.updateTime = now;
    e.lastSeenTime = seen ? now : kNeverSeen;
    e.acquiredTime = delayed ? now + 0.5f : now;
    e.lastKnownPos = position;
    // Filled even for a target that was only reported, so lastSeenTime is what tells whether it
    // was really seen.
    e.lastSeenPos = position;
    e.entity = h;
    ++m_count;
}

// Filters the entries in place. Survivors move down in their old order, so the array stays sorted
// for Find.
void TargetMemory::Update() {
    const float now = Now();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_count; ++i) {
        TargetEntry& e = m_entries[i];
        BaseEntity* entity = Resolve(e.entity);
        // Pinning does not protect against this: dead or vanished entities are dropped either way.
        if (!entity || entity->HasFlag(EntityFlags::kDead)) continue;
        // An unpinned target is forgotten after 60 seconds without a Remember call.
        if (!e.pinned && now - e.updateTime > 60.0f) continue;
        // For one second after the last sighting the known position follows the entity's real one.
        // Later it stays put, and updateTime is not touched, so following does not prolong the
        // memory.
        if (now <= e.lastSeenTime + 1.0f) e.lastKnownPos = entity->GetPos();
        m_entries[kept++] = e;
    }
    m_count = kept;
}

// The pointer leads into the sorted array. Remember, Update and Load can move entries, so it must
// not be kept across them.
TargetEntry* TargetMemory::GetEntry(const BaseEntity* entity) {
    const int i = Find(entity);
    return i >= 0 ? &m_entries[i] : nullptr;
}

const TargetEntry* TargetMemory::GetEntry(const BaseEntity* entity) const {
    const int i = Find(entity);
    return i >= 0 ? &m_entries[i] : nullptr;
}

float TargetMemory::GetLastSeenTime(const BaseEntity* entity) const {
    const TargetEntry* e = GetEntry(entity);
    return e ? e->lastSeenTime : kNeverSeen;
}

Vec3 TargetMemory::GetLastSeenPosition(const BaseEntity* entity) const {
    const TargetEntry* e = GetEntry(entity);
    return e ? e->lastSeenPos : Vec3();
}

void TargetMemory::Pin(const BaseEntity* entity) {
    if (TargetEntry* e = GetEntry(entity)) e->pinned = 1;
}

void TargetMemory::SetInvestigated(const BaseEntity* entity) {
    if (TargetEntry* e = GetEntry(entity)) e->investigated = 1;
}

bool TargetMemory::IsInvestigated(const BaseEntity* entity) const {
    const TargetEntry* e = GetEntry(entity);
    return e && e->investigated != 0;
}

const TargetEntry* TargetMemory::GetMostRecent() const {
    const TargetEntry* best = nullptr;
    // The comparison is strict, so an entry stamped 0 is never chosen, and among equal times the
    // lowest handle wins.
    float bestTime = 0.0f;
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_entries[i].updateTime > bestTime) {
            bestTime = m_entries[i].updateTime;
            best = &m_entries[i];
        }
    return best;
}

void TargetMemory::Save(SaveGame& save) const {
    save.WriteUInt(m_count);
    for (uint32_t i = 0; i < m_count; ++i) {
        const TargetEntry& e = m_entries[i];
        save.WriteByte(e.pinned);
        save.WriteByte(e.investigated);
        save.WriteFloat(e.updateTime);
        save.WriteFloat(e.lastSeenTime);
        save.WriteFloat(e.acquiredTime);
        WriteVec(save, e.lastKnownPos);
        WriteVec(save, e.lastSeenPos);
        save.WriteInt(e.entity);
    }
}

bool TargetMemory::Load(SaveGame& save) {
    if (Short(save, 4, "TargetMemory")) return false;
    uint32_t count = 0;
    save.ReadUInt(count);
    // Tested before the multiplication below, which therefore cannot overflow.
    if (count > kCapacity) {
        VK2_ERROR("TargetMemory: %u saved targets, at most %u", count, kCapacity);
        save.Refuse();
        return false;
    }
    // The byte constant has to match what Save writes per entry: two bytes, three times, two
    // positions and the handle, 42 bytes with four-byte numbers.
    if (Short(save, count * kEntryImageBytes, "TargetMemory")) return false;
    // Read into a local array first, so the live entries are replaced only once the new ones are
    // sorted.
    TargetEntry entries[kCapacity];
    for (uint32_t i = 0; i < count; ++i) {
        TargetEntry& e = entries[i];
        save.ReadByte(e.pinned);
        save.ReadByte(e.investigated);
        save.ReadFloat(e.updateTime);
        save.ReadFloat(e.lastSeenTime);
        save.ReadFloat(e.acquiredTime);
        ReadVec(save, e.lastKnownPos);
        ReadVec(save, e.lastSeenPos);
        save.ReadInt(e.entity);
    }
    // Lookups are binary searches: keep the entries sorted whatever the image says.
    std::stable_sort(entries, entries + count,
                     [](const TargetEntry& a, const TargetEntry& b) { return a.entity < b.entity; });
    std::copy(entries, entries + count, m_entries);
    m_count = count;
    return true;
}

// --- Facing targets.
void FacingTargets::RemoveAt(uint32_t index) {
    // Moves the later entries down one place, because Evaluate's result depends on their order.
    for (uint32_t i = index + 1; i < m_count; ++i) m_entries[i - 1] = m_entries[i];
    --m_count;
}

void FacingTargets::RemoveEntity(EntityHandle handle) {
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_entries[i].entity == handle) {
            RemoveAt(i);
            return;
        }
}

void FacingTargets::Push(const FacingTarget& t) {
    // On a full list the new target takes the last slot and replaces the entry there.
    if (m_count >= kCapacity) m_count = kCapacity - 1;
    m_entries[m_count++] = t;
}

void FacingTargets::AddEntity(BaseEntity* entity, float weight, float lifetime) {
    if (!entity) return;
    // Removing the old entry first keeps one entry per entity and puts the renewed one at the end,
    // where it is blended last.
    RemoveEntity(entity->GetHandle());
    FacingTarget t;
    t.kind = kFollowEntity;
    t.position = entity->GetBoundsCenter();
    t.entity = entity->GetHandle();
    t.expiry = Now() + lifetime;
    t.weight = weight;
    Push(t);
}

void FacingTargets::AddPoint(const BaseEntity* entity, const Vec3& point, float weight) {
    // Points without an entity share the empty handle, so a new one replaces the previous one.
    const EntityHandle h = entity ? entity->GetHandle() : kNoEntity;
    RemoveEntity(h);
    FacingTarget t;
    t.kind = kFixedPoint;
    t.position = point;
    t.entity = h;
    // Already due when added: Evaluate blends an entry before testing its expiry, so the point
    // counts for exactly one evaluation.
    t.expiry = Now();
    t.weight = weight;
    Push(t);
}

// Blends the targets in list order into one direction and one total weight, and removes those that
// have expired. A second call in the same frame therefore no longer sees the fixed points.
void FacingTargets::Evaluate(const Vec3& from, Vec3& direction, float& weight) {
    direction = Vec3();
    weight = 0.0f;
    const float now = Now();
    uint32_t i = 0;
    while (i < m_count) {
        FacingTarget& t = m_entries[i];
        Vec3 target = t.position;
        if (t.kind == kFollowEntity) {
            BaseEntity* e = Resolve(t.entity);
            if (!e) {
                RemoveAt(i);
                // The index stays, since the next entry has moved into this place.
                continue;
            }
            target = e->GetPos();
        }
        const float w = t.weight;
        const Vec3 d = (target - from).GetNormalized();
        // Each target pulls the direction so far towards itself by its weight, so later entries
        // prevail: a weight of 1 discards everything before it.
        direction = (direction * (1.0f - w) + d * w).GetNormalized();
        // Weights combine without passing 1: two targets of 0.5 give 0.5 and then 1 - 0.5 * 0.5 =
        // 0.75.
        weight = 1.0f - (1.0f - weight) * (1.0f - w);
        if (t.expiry <= now) RemoveAt(i);
        else ++i;
    }
}

void FacingTargets::Save(SaveGame& save) const {
    save.WriteUInt(m_count);
    for (uint32_t i = 0; i < m_count; ++i) {
        const FacingTarget& t = m_entries[i];
        save.WriteInt(t.kind);
        WriteVec(save, t.position);
        save.WriteInt(t.entity);
        save.WriteFloat(t.expiry);
        save.WriteFloat(t.weight);
    }
}

bool FacingTargets::Load(SaveGame& save) {
    if (Short(save, 4, "FacingTargets")) return false;
    uint32_t count = 0;
    save.ReadUInt(count);
    if (count > kCapacity) {
        VK2_ERROR("FacingTargets: %u saved targets, at most %u", count, kCapacity);
        save.Refuse();
        return false;
    }
    // 28 bytes per entry: kind, three coordinates, handle, expiry and weight at four bytes each.
    if (Short(save, count * 28, "FacingTargets")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        FacingTarget& t = m_entries[i];
        save.ReadInt(t.kind);
        ReadVec(save, t.position);
        save.ReadInt(t.entity);
        save.ReadFloat(t.expiry);
        save.ReadFloat(t.weight);
    }
    m_count = count;
    return true;
}

namespace {
// Adapts Save and Load to the untyped member interface. The pointer must address a FacingTargets,
// as the cast checks nothing. Load's result is dropped here, but a failure has already refused the
// image.
class FacingTargetsSerializer final : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<FacingTargets*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<FacingTargets*>(member)->Load(save); }
};
}  // namespace

const MemberSerializer& FacingTargets::Serializer() {
    static const FacingTargetsSerializer s;
    return s;
}

// --- Failed targets.
void FailedTargetMemory::Clear() {
    for (FailedTarget& e : m_entries) e = FailedTarget{};
    m_writeIndex = 0;
}

// Overwrites the slot at the write index, which after a full round is the oldest. The same entity
// may hold several slots for different places.
void FailedTargetMemory::Add(const Vec3& position, const BaseEntity* entity) {
    FailedTarget& e = m_entries[m_writeIndex];
    e.position = position;
    e.expiry = Now() + kLifetime;
    e.entity = entity ? entity->GetHandle() : kNoEntity;
    m_writeIndex = (m_writeIndex + 1) % kCapacity;
}

bool FailedTargetMemory::Contains(const BaseEntity* entity, const Vec3& position) const {
    if (!entity) return false;
    const EntityHandle h = entity->GetHandle();
    const float now = Now();
    // Scans all slots whatever the write index, as expired entries are not removed and just stop
    // matching.
    for (const FailedTarget& e : m_entries)
        if (e.entity == h && e.expiry > now && (e.position - position).LengthSq() < kRadius * kRadius) return true;
    return false;
}

void FailedTargetMemory::Save(SaveGame& save) const {
    save.WriteInt(m_writeIndex);
    for (const FailedTarget& e : m_entries) {
        save.WriteInt(e.entity);
        save.WriteFloat(e.expiry);
        WriteVec(save, e.position);
    }
}

bool FailedTargetMemory::Load(SaveGame& save) {
    // The image has a fixed size: the index, then 20 bytes per slot for handle, expiry and
    // position, used or not.
    if (Short(save, 4 + kCapacity * 20, "FailedTargetMemory")) return false;
    int32_t index = 0;
    save.ReadInt(index);
    // Add writes to the slot at this index without a check, so a bad one must not get in.
    if (index < 0 || index >= kCapacity) {
        VK2_ERROR("FailedTargetMemory: write index %d outside 0..%d", index, kCapacity - 1);
        save.Refuse();
        return false;
    }
    for (FailedTarget& e : m_entries) {
        save.ReadInt(e.entity);
        save.ReadFloat(e.expiry);
        ReadVec(save, e.position);
    }
    m_writeIndex = index;
    return true;
}

// --- Sound memory.
void SoundMemory::Clear() {
    m_count = 0;
    for (HeardSound& e : m_entries) e = HeardSound{};
}

// Keeps one entry per source: a known source is refreshed in place, a new one takes a free slot,
// and on a full memory it replaces the entry that expires first. Entries already expired are thus
// reused before live ones.
void SoundMemory::Add(EntityHandle source, const Vec3& position, float lifetime) {
    const float expiry = Now() + lifetime;
    HeardSound* slot = nullptr;
    for (uint32_t i = 0; i < m_count && !slot; ++i)
        if (m_entries[i].source == source) slot = &m_entries[i];
    if (!slot && m_count < kCapacity) slot = &m_entries[m_count++];
    if (!slot) {
        slot = &m_entries[0];
        for (uint32_t i = 1; i < m_count; ++i)
            if (m_entries[i].expiry < slot->expiry) slot = &m_entries[i];
    }
    slot->source = source;
    slot->expiry = expiry;
    slot->position = position;
}

bool SoundMemory::Contains(EntityHandle source, const Vec3& point) const {
    // Sounds stored without a source never match.
    if (source == kNoEntity) return false;
    const float now = Now();
    for (uint32_t i = 0; i < m_count; ++i) {
        const HeardSound& e = m_entries[i];
        if (e.source == source && e.expiry > now && (e.position - point).LengthSq() < kRadius * kRadius) return true;
    }
    return false;
}

void SoundMemory::Save(SaveGame& save) const {
    save.WriteUInt(m_count);
    // All slots are written, not just the first m_count, because Load expects the full fixed size.
    for (const HeardSound& e : m_entries) {
        save.WriteInt(e.source);
        save.WriteFloat(e.expiry);
        WriteVec(save, e.position);
    }
}

bool SoundMemory::Load(SaveGame& save) {
    if (Short(save, 4 + kCapacity * 20, "SoundMemory")) return false;
    uint32_t count = 0;
    save.ReadUInt(count);
    if (count > kCapacity) {
        VK2_ERROR("SoundMemory: %u saved sounds, at most %u", count, kCapacity);
        save.Refuse();
        return false;
    }
    for (HeardSound& e : m_entries) {
        save.ReadInt(e.source);
        save.ReadFloat(e.expiry);
        ReadVec(save, e.position);
    }
    m_count = count;
    return true;
}

}  // namespace vk2::ai
