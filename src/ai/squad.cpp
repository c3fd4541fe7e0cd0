// The squad: members in joining order (the first is the reference member),
// per-enemy attack slot masks, the member queries, hostility reports, the
// debug drawing and the run-time block of the save image.
#include "ai/squad.h"

#include <cstddef>

#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/relationship_table.h"
#include "entity/save_game.h"
#include "render/commands/debug_draw.h"

namespace vk2::ai {

// While this is null, Cast answers null for every entity.
ClassInfo* Squad::s_record = nullptr;

namespace {

constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr float kHostilityInterval = 3.0f;
constexpr float kNearMemberDistance = 5.0f;
constexpr uint32_t kDebugPointColour = 0xFF00FFu;
constexpr uint32_t kDebugLineColour = 0x0000FFu;

// Lets the table below list Squad methods under the common handler type. The cast is explicit
// because C++ does not turn a pointer to a derived class's method into one of its base by itself.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    return DescAction(member, key, static_cast<ActionHandler>(fn), 0);
}

// Consulted by the three member queries only; joining, sharing and attack slots go on working with
// npc_think at 0.
bool Thinking() { return cvars::npc_think.GetInt() != 0; }

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Squad::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_memberDie", offsetof(Squad, m_memberDie), PROP_EVENT_LIST, kEventList, "OnMemberDie"),
        DescProperty("m_lastMemberDie", offsetof(Squad, m_lastMemberDie), PROP_EVENT_LIST, kEventList,
                     "OnLastMemberDie"),
        Action("ActionActivateAllMembers", "ActivateAllMembers", &Squad::ActionActivateAllMembers),
        Action("ActionDeactivateAllMembers", "DeactivateAllMembers", &Squad::ActionDeactivateAllMembers),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Squad",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Squad::Squad() {
    if (s_record) SetClassInfo(s_record);
    // m_members has no initialiser of its own, so this call gives its handles their first value.
    Empty();
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kAlwaysVisible, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(false);
}

Squad::~Squad() {
    m_memberDie.Clear();
    m_lastMemberDie.Clear();
    Empty();
}

Squad* Squad::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Squad*>(entity) : nullptr;
}

// Resets this object's tables only; the m_squad of the former members is not touched.
void Squad::Empty() {
    m_memberCount = 0;
    for (EntityHandle& h : m_members) h = kNoEntity;
    m_slotMaskCount = 0;
    for (SlotMask& e : m_slotMasks) e = SlotMask{};
    m_noEnemyMask = SlotMask{kNoEntity, 0};
}

// Members are kept as handles and looked up on each call, so a monster that has vanished gives
// null and not a dangling pointer. Callers must test the result even for an index below
// m_memberCount.
BaseMonster* Squad::MemberAt(uint32_t i) const {
    EntityContainer* container = GetEntityContainer();
    if (!container || i >= m_memberCount) return nullptr;
    return BaseMonster::Cast(container->GetEntity(m_members[i]));
}

bool Squad::IsMember(const BaseMonster* monster) const {
    if (!monster) return false;
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (m_members[i] == monster->GetHandle()) return true;
    return false;
}

// --- Members.

bool Squad::AddMember(BaseMonster* monster) {
    if (!monster) return false;
    // Adding twice is harmless: the monster keeps its place in the order and only its link back to
    // the squad is set again.
    if (IsMember(monster)) {
        monster->m_squad = GetHandle();
        return true;
    }
    // A monster belongs to one squad at a time. It leaves the old one before the room here is
    // checked, so when this squad is full it ends up in none.
    if (monster->m_squad != kNoEntity && monster->m_squad != GetHandle()) monster->LeaveSquad(false);
    if (m_memberCount >= static_cast<uint32_t>(kMaxMembers)) {
        VK2_ERROR("Monster Squad '%s' is full. Can't add npc '%s'", GetName(), monster->GetName());
        monster->m_squad = kNoEntity;
        return false;
    }
    monster->m_squad = GetHandle();
    m_members[m_memberCount++] = monster->GetHandle();
    // The first member has nobody to learn from.
    if (m_memberCount < 2) return true;

    // The newcomer learns what the reference member knows; the others hear
    // of it as from the newcomer. A copy: sharing writes into the reference
    // member's memory too.
    BaseMonster* first = MemberAt(0);
    EntityContainer* container = GetEntityContainer();
    if (!first || first == monster || !container) return true;
    // With A and B in the squad and C joining, two targets known to A give C two memories, and A
    // and B two reports each from C.
    const TargetMemory known = first->m_targetMemory;
    for (uint32_t i = 0; i < known.Count(); ++i) {
        const TargetEntry& entry = known.At(i);
        BaseEntity* target = container->GetEntity(entry.entity);
        // The memory may still name entities that are gone by now.
        if (!target || target->IsRemoved()) continue;
        monster->m_targetMemory.Remember(entry.lastKnownPos, target, false, false);
        ShareTarget(monster, target, entry.lastKnownPos);
    }
    return true;
}

void Squad::RemoveMember(BaseMonster* monster, bool death) {
    if (!monster) return;
    bool wasMember = false;
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (m_members[i] == monster->GetHandle()) {
            // The later members move down one place to keep the joining order. When the first one
            // leaves, the next oldest becomes the reference member: 5, 8, 9 without 5 is 8, 9.
            for (uint32_t j = i + 1; j < m_memberCount; ++j) m_members[j - 1] = m_members[j];
            m_members[--m_memberCount] = kNoEntity;
            wasMember = true;
            break;
        }
    // The link is cleared only while it still points here, so a monster already linked to another
    // squad keeps that link.
    if (wasMember && monster->m_squad == GetHandle()) monster->m_squad = kNoEntity;
    // Leaving alive is silent: no event fires and the other members are not told.
    if (!death) return;
    if (wasMember) {
        m_memberDie.Fire(Variant(), monster, this);
        // The count is read after the first event, so if a handler adds a member during that call
        // the squad does not report its last death.
        if (m_memberCount == 0) m_lastMemberDie.Fire(Variant(), monster, this);
    }
    // The events may have changed the table: walk what is left now.
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (BaseMonster* member = MemberAt(i)) member->OnSquadMemberDied();
}

// A null informer excludes nobody, so every member that can be found hears of the target. The
// position is the one reported, which may differ from where the target is now.
void Squad::ShareTarget(BaseMonster* from, BaseEntity* target, const Vec3& position) {
    if (!target) return;
    for (uint32_t i = 0; i < m_memberCount; ++i) {
        BaseMonster* member = MemberAt(i);
        if (!member || member == from) continue;
        // Heard from the informer: not seen, delayed, not passed on.
        member->RememberTarget(target, position, from, true, false);
    }
}

// --- Attack slots.

Squad::SlotMask* Squad::FindOrAddSlotMask(EntityHandle enemy) {
    // The no-enemy entry lies outside the table, so this request succeeds even when the table is
    // full.
    if (enemy == kNoEntity) return &m_noEnemyMask;
    // The whole table is searched for the enemy before an empty entry is reused. With enemy 7 at
    // mask 0 ahead of enemy 9 at mask 1, a request for 9 would otherwise take over the first entry
    // and leave 9 listed twice.
    for (uint32_t i = 0; i < m_slotMaskCount; ++i)
        if (m_slotMasks[i].enemy == enemy) return &m_slotMasks[i];
    for (uint32_t i = 0; i < m_slotMaskCount; ++i)
        if (m_slotMasks[i].mask == 0) {
            m_slotMasks[i].enemy = enemy;
            return &m_slotMasks[i];
        }
    // Reached only when every listed enemy has a slot taken. Entries are recycled and not removed,
    // so the count never shrinks here.
    if (m_slotMaskCount >= static_cast<uint32_t>(kMaxEnemies)) return nullptr;
    m_slotMasks[m_slotMaskCount] = SlotMask{enemy, 0};
    // The pointer leads into the table and is for immediate use: once the mask is 0, another enemy
    // may take the entry over.
    return &m_slotMasks[m_slotMaskCount++];
}

Squad::SlotMask* Squad::FindSlotMask(EntityHandle enemy) {
    if (enemy == kNoEntity) return &m_noEnemyMask;
    for (uint32_t i = 0; i < m_slotMaskCount; ++i)
        if (m_slotMasks[i].enemy == enemy) return &m_slotMasks[i];
    return nullptr;
}

// Note the order of the bounds: last comes before first, the reverse of TakeSlot.
bool Squad::OccupySlotRange(int last, int first, EntityHandle enemy, int32_t& slot) {
    // A slot already in the range is a success without the mask being read or changed.
    if (slot != -1 && slot >= first && slot <= last) return true;
    SlotMask* entry = FindOrAddSlotMask(enemy);
    if (!entry || last < first) return false;
    // Slots are the bits of a 32-bit mask.
    const int from = first < 0 ? 0 : first;
    // Clamping keeps the shift below within 0 to 31; a wider shift is undefined in C++.
    const int to = last > 31 ? 31 : last;
    for (int n = from; n <= to; ++n) {
        const uint32_t bit = 1u << n;
        if (entry->mask & bit) continue;
        // The old slot is given up only once a new one is found, so a failed call leaves the
        // caller with what it had. The bit is cleared in this enemy's mask, so the slot passed in
        // must be held under the same enemy, or be -1. With mask 0111, slot 0 and range 2 to 4,
        // bit 2 is taken and 3 is free: the mask becomes 1110 and the slot 3.
        if (slot >= 0 && slot <= 31) entry->mask &= ~(1u << slot);
        entry->mask |= bit;
        slot = n;
        return true;
    }
    return false;
}

void Squad::ReleaseSlot(EntityHandle enemy, int slot) {
    if (slot < 0 || slot > 31) return;
    // Looks the enemy up without adding it. When the last bit goes, the mask is 0 and
    // FindOrAddSlotMask may give the entry to another enemy.
    if (SlotMask* entry = FindSlotMask(enemy)) entry->mask &= ~(1u << slot);
}

bool Squad::AreSlotsTaken(EntityHandle enemy, int first, int last) {
    const SlotMask* entry = FindSlotMask(enemy);
    if (!entry) return false;
    if (last < first) return true;
    for (int n = first; n <= last; ++n) {
        // Such a slot can never be occupied, so a range that reaches it is never full. With mask
        // 0110, slots 1 to 2 are taken and 1 to 3 are not.
        if (n < 0 || n > 31) return false;
        if (!(entry->mask & (1u << n))) return false;
    }
    return true;
}

uint32_t Squad::GetEnemySlotMask(EntityHandle enemy) {
    const SlotMask* entry = FindSlotMask(enemy);
    // A result of 0 means either no entry or no slot taken; slots 0 and 2 give 5.
    return entry ? entry->mask : 0u;
}

// --- Member queries.

BaseMonster* Squad::NearestMember(const Vec3& point) {
    if (!Thinking()) return nullptr;
    BaseMonster* best = nullptr;
    float bestDistance = 0.0f;
    for (uint32_t i = 0; i < m_memberCount; ++i) {
        BaseMonster* member = MemberAt(i);
        if (!member || member->IsDeactivated()) continue;
        // Squared distances order the same way as real ones and need no root. On a tie the earlier
        // member stays, because the test below is strict.
        const float d = (member->GetPos() - point).LengthSq();
        if (!best || d < bestDistance) {
            best = member;
            bestDistance = d;
        }
    }
    return best;
}

BaseMonster* Squad::FindMemberNear(const Vec3& point) {
    if (!Thinking()) return nullptr;
    for (uint32_t i = 0; i < m_memberCount; ++i) {
        BaseMonster* member = MemberAt(i);
        if (!member || member->IsDeactivated()) continue;
        const Vec3 d = member->GetPos() - point;
        // Height is left out: an offset of (3, 40, 4) gives 9 + 16 = 25 and still counts. The
        // first match in joining order is returned, which need not be the nearest.
        if (d.x * d.x + d.z * d.z <= kNearMemberDistance * kNearMemberDistance) return member;
    }
    return nullptr;
}

int Squad::CountActiveMembers() {
    if (!Thinking()) return 0;
    int count = 0;
    for (uint32_t i = 0; i < m_memberCount; ++i) {
        BaseMonster* member = MemberAt(i);
        // Stricter than the two searches above, which skip only deactivated members. Handles
        // without a live monster are left out too, so the result can be below MemberCount.
        if (member && !member->IsDeactivated() && !member->IsDormant() && !member->IsDead()) ++count;
    }
    return count;
}

void Squad::CheckHostility() {
    BaseMonster* first = MemberAt(0);
    RelationshipTable* table = GetRelationshipTable();
    if (!first || !table) return;
    // Each member is compared with the reference member only, so two others hostile to each other
    // go unreported. A finding is just logged; membership stays as it is.
    for (uint32_t i = 1; i < m_memberCount; ++i) {
        BaseMonster* member = MemberAt(i);
        if (!member || member == first || member->IsAncestorOf(first)) continue;
        if (table->Get(member->GetRelationshipGroup(), first->GetRelationshipGroup()) == 2)
            VK2_ERROR("Squad '%s' members '%s' and '%s' are hostile", GetName(), member->GetName(),
                      first->GetName());
    }
}

void Squad::Think() {
    CheckHostility();
    SetThinkDelay(kHostilityInterval);
}

// --- Actions.

void Squad::ActionActivateAllMembers(const ActionArgs&) {
    // Members receive fresh, empty arguments, so what triggered the squad's action is not passed
    // on to them.
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (BaseMonster* member = MemberAt(i)) member->ActionActivateMonster(ActionArgs{});
}

void Squad::ActionDeactivateAllMembers(const ActionArgs&) {
    for (uint32_t i = 0; i < m_memberCount; ++i)
        if (BaseMonster* member = MemberAt(i)) member->ActionDeactivateMonster(ActionArgs{});
}

// --- Debug drawing.

void Squad::DrawDebug() { rend::DebugDrawPoint(GetPos(), 0.3f, 0.6f, kDebugPointColour); }

void Squad::DrawDebugInfo(bool enabled, uint32_t, uint32_t, float alpha) {
    AIManager* manager = AIManager::Get();
    if (!enabled || !manager) return;
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // The clamped alpha is rounded into the top byte: 0.5 gives 128 and the colour 0x800000FF.
    const uint32_t colour = kDebugLineColour | (static_cast<uint32_t>(a * 255.0f + 0.5f) << 24);
    const Vec3 to = GetPos();
    // Goes by the squad name and not by m_members, so a monster that names the squad without
    // having joined gets a line, and one added by code without the name gets none.
    for (int i = 0; i < manager->MonsterCount(); ++i) {
        BaseMonster* monster = manager->Monster(i);
        if (monster && !monster->m_squadName.IsEmpty() && monster->m_squadName == GetNameText())
            rend::DebugDrawLineBuffered(monster->GetBoundsCenter(), to, colour);
    }
}

// --- Save image.

void Squad::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    // Each count goes before its entries, and LoadRuntime must read in this same order.
    save.WriteUInt(m_memberCount);
    for (uint32_t i = 0; i < m_memberCount; ++i) save.WriteUInt(static_cast<uint32_t>(m_members[i]));
    save.WriteUInt(m_slotMaskCount);
    for (uint32_t i = 0; i < m_slotMaskCount; ++i) {
        save.WriteUInt(static_cast<uint32_t>(m_slotMasks[i].enemy));
        save.WriteUInt(m_slotMasks[i].mask);
    }
    // Only the mask is written, since the handle of this entry is always kNoEntity.
    save.WriteUInt(m_noEnemyMask.mask);
}

void Squad::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    uint32_t count = 0;
    if (save.Remaining() < 4 || !save.ReadUInt(count)) return;
    // Checked before use, because the count bounds the writes into the fixed array.
    if (count > static_cast<uint32_t>(kMaxMembers)) {
        VK2_ERROR("Squad '%s': saved member count %u is above %d", GetName(), count, kMaxMembers);
        save.Refuse();
        return;
    }
    m_memberCount = count;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kMaxMembers); ++i) m_members[i] = kNoEntity;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t handle = kNoEntity;
        // A handle missing from a short image stays kNoEntity but still counts as a member, so the
        // others keep their places.
        if (save.Remaining() >= 4) save.ReadInt(handle);
        m_members[i] = handle;
    }
    if (save.Remaining() < 4 || !save.ReadUInt(count)) return;
    if (count > static_cast<uint32_t>(kMaxEnemies)) {
        VK2_ERROR("Squad '%s': saved slot-mask count %u is above %d", GetName(), count, kMaxEnemies);
        save.Refuse();
        return;
    }
    m_slotMaskCount = count;
    for (SlotMask& e : m_slotMasks) e = SlotMask{0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        int32_t enemy = 0;
        uint32_t mask = 0;
        if (save.Remaining() >= 4) save.ReadInt(enemy);
        // A mask that is cut off stays 0, which leaves the entry free for another enemy.
        if (save.Remaining() >= 4) save.ReadUInt(mask);
        m_slotMasks[i] = SlotMask{enemy, mask};
    }
    uint32_t mask = 0;
    // If the image ends before this value, the current no-enemy mask is kept.
    if (save.Remaining() >= 4 && save.ReadUInt(mask)) m_noEnemyMask = SlotMask{kNoEntity, mask};
}

}  // namespace vk2::ai
