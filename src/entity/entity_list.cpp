/*
 * Stores entities in a slot table addressed by handle, and keeps two lists of handles that act on
 * entities over time. A handle holds a whole counter value whose masked bits choose the slot, so a
 * stale handle fails the comparison after its slot is reused. The think list and the fade list
 * store handles and resolve them through the entity container when they run, so an entity that has
 * gone resolves to null. The fade list counts its entries down in Update and removes the entities
 * that run out.
 */
#include "entity/entity_list.h"

#include <cstring>

#include "core/kernel/logger.h"
#include "entity/base_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"

namespace vk2::ai {

void EntityList::Clear() {
    // Zeroed slots carry handle 0, which is also the first handle given out. The null entity is
    // what marks a slot as empty.
    std::memset(m_slots, 0, sizeof(m_slots));
    std::memset(m_dense, 0, sizeof(m_dense));
    m_count = 0;
    m_cursor = 0;
}

EntityHandle EntityList::Add(BaseEntity* entity) {
    if (m_count >= kSlots) return kNoEntity;
    // The counter value -1 would read as "no entity": step over it.
    if (m_cursor == 0xFFFFFFFFu) ++m_cursor;
    // Moves the counter on past taken slots. The slot comes from the masked bits, while the handle
    // keeps the full value and so differs from earlier users of that slot.
    for (int probes = 0; m_slots[m_cursor & kSlotMask].entity; ++probes) {
        ++m_cursor;
        if (m_cursor == 0xFFFFFFFFu) ++m_cursor;
        if (probes > kSlots) return kNoEntity;  // cannot happen below kSlots entities
    }
    const uint32_t s = m_cursor & kSlotMask;
    const EntityHandle handle = static_cast<EntityHandle>(m_cursor);
    m_dense[m_count] = s;
    m_slots[s] = {entity, static_cast<int32_t>(m_count), handle};
    ++m_count;
    ++m_cursor;
    return handle;
}

// Takes the slot the given handle dictates and does not search for another. The counter stays
// where it is; Add steps over the slot when it gets there.
bool EntityList::AddForceId(BaseEntity* entity, EntityHandle handle) {
    if (handle == kNoEntity) return false;
    const uint32_t s = static_cast<uint32_t>(handle) & kSlotMask;
    if (BaseEntity* taken = m_slots[s].entity) {
        BaseEntity::DescriptionText mine, theirs;
        VK2_ERROR("EntityList::AddForceId: adding entity '%s' with id '%d' but it's alread used by '%s'",
                  entity ? entity->GetDescription(mine) : "null", handle, taken->GetDescription(theirs));
        return false;
    }
    if (m_count >= kSlots) return false;
    m_dense[m_count] = s;
    m_slots[s] = {entity, static_cast<int32_t>(m_count), handle};
    ++m_count;
    return true;
}

void EntityList::Remove(EntityHandle handle) {
    if (handle == kNoEntity) return;
    const uint32_t s = static_cast<uint32_t>(handle) & kSlotMask;
    Slot& slot = m_slots[s];
    if (!slot.entity || slot.handle != handle) return;
    const int32_t i = slot.dense;
    slot = {nullptr, 0, kNoEntity};
    // The last dense element fills the gap, so removal costs the same at any size but changes the
    // order. With dense 5, 9, 2, removing slot 5 gives 2, 9, and slot 2 now records position 0.
    if (m_count > 1) {
        const uint32_t last = m_dense[m_count - 1];
        m_dense[i] = last;
        m_slots[last].dense = i;
    }
    --m_count;
}

BaseEntity* EntityList::Get(EntityHandle handle) const {
    if (handle == kNoEntity) return nullptr;
    const Slot& slot = m_slots[static_cast<uint32_t>(handle) & kSlotMask];
    return slot.handle == handle ? slot.entity : nullptr;
}

bool EntityList::IsValidHandle(EntityHandle handle) const {
    if (handle == kNoEntity) return false;
    const Slot& slot = m_slots[static_cast<uint32_t>(handle) & kSlotMask];
    return slot.handle == handle && slot.entity != nullptr;
}

void AlwaysThinkList::Add(BaseEntity* entity) {
    const EntityHandle handle = entity ? entity->GetHandle() : kNoEntity;
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_handles[i] == handle) return;
    if (m_count >= kCapacity) {
        VK2_ERROR("AlwaysThinkList::Add: the list is full (%d entities), '%s' is not added", kCapacity,
                  entity ? entity->GetName() : "null");
        return;
    }
    m_handles[m_count++] = handle;
}

void AlwaysThinkList::Remove(const BaseEntity* entity) {
    const EntityHandle handle = entity ? entity->GetHandle() : kNoEntity;
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_handles[i] == handle) {
            // The last handle moves into the gap, so the thinking order is not kept.
            m_handles[i] = m_handles[--m_count];
            return;
        }
}

void AlwaysThinkList::Run() {
    EntityHandle copy[kCapacity];
    const uint32_t n = m_count;
    // Works on a copy because Think may change the list. An entity added meanwhile waits for the
    // next run, and one gone from the container resolves to null and is skipped.
    std::memcpy(copy, m_handles, n * sizeof(EntityHandle));
    EntityContainer* container = GetEntityContainer();
    if (!container) return;
    for (uint32_t i = 0; i < n; ++i)
        if (BaseEntity* e = container->GetEntity(copy[i])) e->Think();
}

void AutoFadeRemoveList::Drop(int i) {
    // Shifts the rest down instead of swapping in the last, because Update relies on the entries
    // staying oldest first.
    for (uint32_t j = static_cast<uint32_t>(i) + 1; j < m_count; ++j) m_entries[j - 1] = m_entries[j];
    --m_count;
}

void AutoFadeRemoveList::Add(BaseEntity* entity, float hideDelay, float fadeTime) {
    if (!entity) return;
    if (m_count >= static_cast<uint32_t>(kCapacity)) {
        VK2_ERROR("Too many entities in the AutoRemoveList, specified entity will be removed immediately");
        entity->Remove();
        return;
    }
    EntityContainer* container = GetEntityContainer();
    for (uint32_t i = 0; i < m_count; ++i)
        if (container && container->GetEntity(m_entries[i].handle) == entity) return;
    // A positive time below 2 is raised to 2, the full length of the fade in Update. Zero and
    // negative values pass unchanged; a negative one means no timed fade.
    if (fadeTime > 0.0f && fadeTime < 2.0f) fadeTime = 2.0f;
    const ClassInfo* effect = FindClassInfo("EffectEntity");
    Entry& e = m_entries[m_count++];
    e.handle = entity->GetHandle();
    e.hideDelay = hideDelay;
    e.hideTimer = hideDelay;
    e.fadeTime = fadeTime;
    e.seen = 0;
    e.isEffect = effect && entity->GetClassInfo() == effect ? 1 : 0;
    // Children get entries of their own with the same times, down through the whole hierarchy.
    for (BaseEntity* child = entity->GetFirstChild(); child; child = child->GetNextSibling())
        Add(child, hideDelay, fadeTime);
}

void AutoFadeRemoveList::RemoveEntity(const BaseEntity* entity) {
    EntityContainer* container = GetEntityContainer();
    if (!entity || !container) return;
    for (uint32_t i = 0; i < m_count; ++i)
        if (container->GetEntity(m_entries[i].handle) == entity) {
            Drop(static_cast<int>(i));
            return;
        }
}

// Two clocks run per entry: hideTimer counts only while the entity is not drawn and restarts when
// it is, while fadeTime counts regardless. After a Drop the index stays put, since the next entry
// has moved into its place.
void AutoFadeRemoveList::Update(float dt) {
    EntityContainer* container = GetEntityContainer();
    if (!container) return;
    int visibleWaiting = 0;
    uint32_t i = 0;
    while (i < m_count) {
        Entry& e = m_entries[i];
        BaseEntity* entity = container->GetEntity(e.handle);
        if (!entity) {
            Drop(static_cast<int>(i));
            continue;
        }
        const bool visible = SceneItemDrawnThisFrame(entity->GetSceneItem(), 0xFFFFFFFFu);
        bool expired = false;
        bool fading = false;
        if (visible) {
            e.hideTimer = e.hideDelay;
            e.seen = 1;
        } else {
            e.hideTimer -= dt;
            expired = e.hideTimer < 0.0f;
        }
        if (e.fadeTime >= 0.0f) {
            e.fadeTime -= dt;
            if (e.fadeTime <= 0.0f) {
                expired = true;
            } else if (e.fadeTime < 2.0f) {
                if (e.isEffect) {
                    // The effect stops and goes once its particles are gone.
                    if (EffectEntity* effect = EffectEntity::Cast(entity)) effect->StopAndKill();
                    else entity->SetUpdating(true);
                    Drop(static_cast<int>(i));
                    continue;
                }
                // The last 2 seconds map onto 1 down to 0: with 1.5 left the value is 0.75.
                entity->ApplyTransparency(e.fadeTime * 0.5f);
                fading = true;
            }
        }
        bool remove = expired;
        if (visible && !fading && !expired) ++visibleWaiting;
        if (remove) {
            // After Drop, e refers to a different entry and must not be read; the entity pointer
            // was fetched before and is still the right one.
            Drop(static_cast<int>(i));
            entity->Remove();
            continue;
        }
        ++i;
    }
    // Too many visible entries waiting: the oldest seen ones start fading.
    int surplus = visibleWaiting - 30;
    for (uint32_t j = 0; j < m_count && surplus > 0; ++j) {
        Entry& e = m_entries[j];
        if (e.seen && (e.fadeTime < 0.0f || e.fadeTime > 2.0f)) {
            e.fadeTime = 2.0f;
            --surplus;
        }
    }
}

AlwaysThinkList& GetAlwaysThinkList() {
    static AlwaysThinkList list;
    return list;
}

AutoFadeRemoveList& GetAutoFadeRemoveList() {
    static AutoFadeRemoveList list;
    return list;
}

}  // namespace vk2::ai
