/*
 * Moves entries of a fixed pool between a free chain and an active chain, both threaded through
 * each entry's next index and ended by -1. Add takes a free entry, or reuses the one already
 * active for its source and key, and stamps an expiry from the game clock; Expire hands it back
 * once that time has come. The walks trust the links they follow, so Load checks a saved image
 * before it replaces the live pool.
 */
#include "entity/stimulus_list.h"

#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"

namespace vk2::ai {

namespace {

StimulusList* g_list = nullptr;

EntityHandle HandleOf(const BaseEntity* e) { return e ? e->GetHandle() : kNoEntity; }

BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    return c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

StimulusList* StimulusList::Get() { return g_list; }

StimulusList* StimulusList::Create() {
    if (!g_list) g_list = new StimulusList();
    return g_list;
}

void StimulusList::Destroy() {
    delete g_list;
    g_list = nullptr;
}

void StimulusList::Clear() {
    for (int i = 0; i < kCapacity; ++i) {
        m_entries[i] = Stimulus{};
        m_entries[i].next = i + 1 < kCapacity ? i + 1 : -1;
    }
    m_freeHead = 0;
    m_activeHead = -1;
}

int StimulusList::TakeFree() {
    const int index = m_freeHead;
    if (index < 0) return -1;
    // The free link must be read before next is overwritten. With free 3, 4 and active 2, taking 3
    // leaves free 4 and active 3, 2.
    m_freeHead = m_entries[index].next;
    m_entries[index].next = m_activeHead;
    m_activeHead = index;
    return index;
}

// The active list is searched first, so a keyed producer can still refresh its entry when the pool
// is full. A newly taken entry keeps its old values apart from next.
int StimulusList::FindOrAlloc(const BaseEntity* source, int32_t key) {
    const EntityHandle handle = HandleOf(source);
    for (int i = m_activeHead; i >= 0; i = m_entries[i].next)
        if (m_entries[i].key == key && m_entries[i].source == handle) return i;
    return TakeFree();
}

bool StimulusList::Add(const BaseEntity* source, const Vec3& position, uint32_t kind, float radius,
                       float lifetime, int32_t key, const BaseEntity* target) {
    const int index = source && key != 0 ? FindOrAlloc(source, key) : TakeFree();
    if (index < 0) return false;
    Stimulus& s = m_entries[index];
    s.position = position;
    // At game time 10 a lifetime of 2.5 gives 12.5; a refresh counts again from now. Next is not
    // written here, because the entry is already linked.
    s.expiry = GameClock::gameTime + lifetime;
    s.radius = radius;
    s.kind = kind;
    s.source = HandleOf(source);
    s.target = HandleOf(target);
    s.key = key;
    return true;
}

int StimulusList::Expire(float time) {
    int expired = 0;
    int prev = -1;
    int i = m_activeHead;
    while (i >= 0) {
        Stimulus& s = m_entries[i];
        // Read before s.next is redirected into the free list, or the walk would carry on through
        // free entries.
        const int next = s.next;
        if (s.expiry <= time) {
            if (prev < 0) m_activeHead = next;
            else m_entries[prev].next = next;
            s.next = m_freeHead;
            m_freeHead = i;
            ++expired;
        } else {
            // Only a kept entry becomes prev, so neighbours that expire together unlink properly:
            // with active 5, 4, 3 and the first two expired, the head moves to 4, then to 3.
            prev = i;
        }
        i = next;
    }
    return expired;
}

bool StimulusList::FindCurrent(const Stimulus& remembered, Stimulus& out) const {
    if (remembered.key == 0 || !Resolve(remembered.source)) return false;
    for (int i = m_activeHead; i >= 0; i = m_entries[i].next) {
        const Stimulus& s = m_entries[i];
        if (s.key == remembered.key && s.source == remembered.source) {
            out = s;
            return true;
        }
    }
    return false;
}

Vec3 StimulusList::GetPosition(const Stimulus& s) {
    // Whole values are compared, not bits: 3 is noise with footsteps and 6 is footsteps with
    // danger, while 2 or 4 alone keeps the stored position.
    if (s.kind == 3 || s.kind == 6)
        if (BaseEntity* e = Resolve(s.source)) return e->GetPos();
    return s.position;
}

int StimulusList::ActiveCount() const {
    int n = 0;
    // The bound on n ends the count even if the links form a ring.
    for (int i = m_activeHead; i >= 0 && n <= kCapacity; i = m_entries[i].next) ++n;
    return n;
}

// The order must match LoadEntry field by field, since nothing in the image names a field.
void StimulusList::SaveEntry(const Stimulus& s, SaveGame& save) {
    save.WriteInt(s.source);
    save.WriteInt(s.target);
    save.WriteFloat(s.radius);
    save.WriteUInt(s.kind);
    save.WriteInt(s.key);
    save.WriteFloat(s.expiry);
    save.WriteFloat(s.position.x);
    save.WriteFloat(s.position.y);
    save.WriteFloat(s.position.z);
    save.WriteInt(s.next);
}

bool StimulusList::LoadEntry(Stimulus& s, SaveGame& save) {
    if (save.Remaining() < sizeof(Stimulus)) {
        VK2_ERROR("Stimulus: %u bytes left of a %zu-byte entry", save.Remaining(), sizeof(Stimulus));
        save.Refuse();
        return false;
    }
    Stimulus r;
    save.ReadInt(r.source);
    save.ReadInt(r.target);
    save.ReadFloat(r.radius);
    save.ReadUInt(r.kind);
    save.ReadInt(r.key);
    save.ReadFloat(r.expiry);
    save.ReadFloat(r.position.x);
    save.ReadFloat(r.position.y);
    save.ReadFloat(r.position.z);
    save.ReadInt(r.next);
    s = r;
    return true;
}

void StimulusList::Save(SaveGame& save) const {
    for (const Stimulus& s : m_entries) SaveEntry(s, save);
    save.WriteInt(m_freeHead);
    save.WriteInt(m_activeHead);
}

bool StimulusList::Load(SaveGame& save) {
    // 32 entries of 40 bytes and 8 bytes of heads make 1288, checked up front so that the loop
    // below need not test each LoadEntry.
    if (save.Remaining() < kImageBytes) {
        VK2_ERROR("StimulusList: %u bytes left of the %u-byte list", save.Remaining(), kImageBytes);
        save.Refuse();
        return false;
    }
    Stimulus entries[kCapacity];
    for (Stimulus& s : entries) LoadEntry(s, save);
    int32_t heads[2] = {-1, -1};
    save.ReadInt(heads[0]);
    save.ReadInt(heads[1]);
    // Both lists must be well formed, disjoint and together hold every entry.
    bool seen[kCapacity] = {};
    int visited = 0;
    for (int list = 0; list < 2; ++list) {
        for (int32_t i = heads[list]; i != -1; i = entries[i].next) {
            if (i < -1 || i >= kCapacity) {
                VK2_ERROR("StimulusList: link %d outside the list", i);
                save.Refuse();
                return false;
            }
            // Meeting a mark again means a ring or an entry shared by both lists; stopping here
            // also keeps the walk finite.
            if (seen[i]) {
                VK2_ERROR("StimulusList: entry %d is linked twice", i);
                save.Refuse();
                return false;
            }
            seen[i] = true;
            ++visited;
            const Stimulus& s = entries[i];
            // Free entries are exempt, as Add fills them before use. An active NaN expiry would
            // fail the comparison in Expire and hold its entry for good.
            if (list == 1 && (!Finite(s.radius) || !Finite(s.expiry) || !Finite(s.position.x) ||
                              !Finite(s.position.y) || !Finite(s.position.z))) {
                VK2_ERROR("StimulusList: active entry %d has a value that is not finite", i);
                save.Refuse();
                return false;
            }
            if (entries[i].next < -1 || entries[i].next >= kCapacity) {
                VK2_ERROR("StimulusList: link %d outside the list", entries[i].next);
                save.Refuse();
                return false;
            }
        }
    }
    // An entry on neither list could never be handed out again.
    if (visited != kCapacity) {
        VK2_ERROR("StimulusList: %d of %d entries are on a list", visited, kCapacity);
        save.Refuse();
        return false;
    }
    // The live pool is first touched here, after the last check that can refuse.
    std::memcpy(m_entries, entries, sizeof(entries));
    m_freeHead = heads[0];
    m_activeHead = heads[1];
    return true;
}

}  // namespace vk2::ai
