/*
 * Deals timed damage to the entities touching a trigger. StartTouch lists a victim by handle with
 * a timer at zero and wakes the trigger; Think counts the timers down and hits; EndTouch removes
 * the entry and pays a hit still owed. Damage can end touches while a pass is running, so entries
 * are updated or removed before HurtEntity is called, and indices are never kept across it.
 */
#include "level/hurt_trigger.h"

#include <cmath>
#include <cstddef>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/game_commands.h"
#include "entity/save_game.h"
#include "level/level_register.h"

namespace vk2::ai {

ClassInfo* TriggerHurt::s_record = nullptr;

namespace {
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;

BaseEntity* CurrentPlayer() {
    PlayerCharacterHooks* hooks = GetPlayerCharacterHooks();
    return hooks ? hooks->Entity() : nullptr;
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& TriggerHurt::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_maxDamage", offsetof(TriggerHurt, m_maxDamage), PROP_FLOAT, kLevel, "max_damage_per_second"),
        DescProperty("m_minDamage", offsetof(TriggerHurt, m_minDamage), PROP_FLOAT, kLevel, "min_damage_per_second"),
        DescProperty("m_damageType", offsetof(TriggerHurt, m_damageType), PROP_INT, kLevel, "damage_type"),
        DescProperty("m_hurtPlayerEvent", offsetof(TriggerHurt, m_hurtPlayerEvent), PROP_EVENT_LIST,
                     DescFlags::kSaved | DescFlags::kEvent, "OnHurtPlayer"),
    };
    // The 4 must match the number of entries above.
    static const ClassDesc desc{entries, 4, "TriggerHurt", &TriggerBase::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

TriggerHurt::TriggerHurt() {
    if (!s_record) RegisterHurtClipClasses();
    SetClassInfo(s_record);
}

TriggerHurt::~TriggerHurt() {
    m_count = 0;
    m_hurtPlayerEvent.Clear();
}

void TriggerHurt::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    SetFlag(EntityFlags::kDamageable, false);
    SetUpdating(false);
}

int TriggerHurt::FindVictim(EntityHandle handle) const {
    for (int i = 0; i < m_count; ++i)
        if (m_victims[i].entity == handle) return i;
    return -1;
}

// Moves the later entries down by one, which keeps their order but makes indices past the removed
// one stale. The index must come from FindVictim.
void TriggerHurt::RemoveVictimAt(int index) {
    for (int i = index + 1; i < m_count; ++i) m_victims[i - 1] = m_victims[i];
    --m_count;
}

void TriggerHurt::AddToDamageList(BaseEntity* entity) {
    if (!entity || FindVictim(entity->GetHandle()) >= 0) return;
    if (m_count >= kMaxVictims) {
        VK2_ERROR("TriggerHurt::AddToDamageList: Too many entities in TriggerHurt '%s'", GetName());
        return;
    }
    // A timer of zero makes the first hit fall in the next Think instead of half a second later.
    m_victims[m_count++] = Victim{entity->GetHandle(), 0.0f};
}

void TriggerHurt::StartTouch(BaseEntity* other) {
    if (!m_active || !other || !other->HasFlag(EntityFlags::kDamageable) || !PassesFilter(other)) return;
    AddToDamageList(other);
    // A full list may have refused the entity, so the trigger wakes only if the entry is really
    // there.
    if (FindVictim(other->GetHandle()) >= 0) SetUpdating(true);
}

void TriggerHurt::Think() {
    const float dt = GameClock::delta;
    EntityContainer* container = GetEntityContainer();
    // A hit may remove its victim, whose touch then ends inside this pass
    // (EndTouch drops the entry and shifts the list): the pass walks a copy
    // of the handles and finds each entry again before acting on it.
    EntityHandle handles[kMaxVictims];
    const int n = m_count;
    for (int i = 0; i < n; ++i) handles[i] = m_victims[i].entity;
    for (int k = 0; k < n; ++k) {
        const int i = FindVictim(handles[k]);
        if (i < 0) continue;
        m_victims[i].timer -= dt;
        if (m_victims[i].timer > 0.0f) continue;
        BaseEntity* victim = container ? container->GetEntity(handles[k]) : nullptr;
        if (!victim || victim->IsRemoved()) {
            RemoveVictimAt(i);
            continue;
        }
        // The timer runs again before the hit, so an EndTouch that the hit
        // causes does not hit a second time.
        m_victims[i].timer = kHitInterval;
        // Half of the rate per second, as hits are half a second apart: the default 10 gives 5.
        HurtEntity(victim, m_maxDamage * 0.5f);
    }
    if (m_count == 0) SetUpdating(false);
}

void TriggerHurt::EndTouch(BaseEntity* other) {
    if (!other) return;
    const int i = FindVictim(other->GetHandle());
    if (i < 0) return;
    // True when the victim left before any Think reached it, so even a brief touch costs one hit.
    // After a hit the timer is positive and nothing is owed.
    const bool owed = m_victims[i].timer <= 0.0f;
    // The entry goes first: the hit below may end other touches.
    RemoveVictimAt(i);
    if (owed && !other->IsRemoved()) HurtEntity(other, m_maxDamage * 0.5f);
}

void TriggerHurt::Deactivate() {
    Touchable::Deactivate();
    // Victims still listed are dropped without the owed hit that EndTouch would deal.
    m_count = 0;
    SetUpdating(false);
}

void TriggerHurt::HurtEntity(BaseEntity* victim, float amount) {
    if (!victim) return;
    const Vec3 c = victim->GetCenter();
    const Vec3 p = GetPos();
    Vec3 d{c.x - p.x, c.y - p.y, c.z - p.z};
    // The tiny term keeps the length above zero when the victim's centre lies on the trigger's
    // position; the direction is then zero, not NaN.
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + 1.1920929e-7f);
    d = Vec3{d.x / len, d.y / len, d.z / len};
    DamageInfo info;
    info.attacker = this;
    info.direction = d;
    info.point = Vec3{0.0f, 0.0f, 0.0f};
    info.amount = amount;
    // Turns the type number into a bit, so 3 becomes 8. Numbers outside 0 to 31 give no bit, since
    // such a shift is undefined.
    info.type = (m_damageType >= 0 && m_damageType < 32) ? (1u << m_damageType) : 0u;
    // Handle and player test are taken before the damage, which may remove the victim. The event
    // then fires only if the handle still finds an entity.
    const EntityHandle victimHandle = victim->GetHandle();
    const bool isPlayer = victim == CurrentPlayer();
    victim->TakeDamage(info);
    if (!isPlayer) return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* player = container ? container->GetEntity(victimHandle) : nullptr;
    if (player) m_hurtPlayerEvent.Fire(Variant(), player, this);
}

void TriggerHurt::SaveRuntime(SaveGame& save) {
    TriggerBase::SaveRuntime(save);
    save.WriteUInt(static_cast<uint32_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        save.WriteInt(m_victims[i].entity);
        save.WriteFloat(m_victims[i].timer);
    }
}

void TriggerHurt::LoadRuntime(SaveGame& save) {
    TriggerBase::LoadRuntime(save);
    m_count = 0;
    uint32_t count = 0;
    // Each entry takes 8 bytes, a handle and a timer, in the order SaveRuntime writes them. The
    // limit of 64 is tested first, so the product can't overflow.
    if (!save.ReadUInt(count) || count > uint32_t(kMaxVictims) || save.Remaining() < count * 8u) {
        VK2_ERROR("TriggerHurt '%s': bad damage list in the save image", GetName());
        save.Refuse();
        SetUpdating(false);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Victim v;
        save.ReadInt(v.entity);
        save.ReadFloat(v.timer);
        // A timer of plus infinity would never run out and its victim would never be hit.
        if (!std::isfinite(v.timer)) v.timer = 0.0f;
        m_victims[m_count++] = v;
    }
    SetUpdating(m_count > 0);
}

void TriggerHurt::DrawDebug() {
    DrawFill(0.5f, 0.15f);
    DrawOutline();
}

}  // namespace vk2::ai
