// The monster spawner: its configuration check at level start, the spawn
// test of each think and the copy it makes of its prototype.
#include "ai/monster_spawner.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "ai/base_monster.h"
#include "ai/squad.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_view_world.h"
#include "entity/navigation_hulls.h"
#include "level/tag_point.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai {

// Turns a placed entity into a timed source of monster copies. PostSpawn runs CheckConfiguration,
// which resolves the configured names and stores the def name, skin, relationship group and squad
// handle on the spawner. SpawnCopy works from these stored values and not from the prototype
// itself, so the check has to succeed before a copy can be made. While updating is on, Think asks
// CanSpawn, calls SpawnCopy, then records the time and count that the next CanSpawn reads.
// Reaching the total limit switches the spawner off through the same action that a level event can
// use.
ClassInfo* MonsterSpawner::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr float kHullScale = 1.2f;
constexpr float kTiltLimit = 1e-6f;
constexpr const char* kCopySuffix = "_cpy";

// The cast turns a handler of the derived class into the common handler type, so the entry may
// only be invoked on an object that really is a T.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    return DescAction(member, key, static_cast<ActionHandler>(fn));
}

// A null or empty name gives null without a search, so callers may look up first and report an
// empty name later, as CheckConfiguration does with the prototype.
BaseEntity* FindNamed(const char* name) {
    EntityContainer* container = GetEntityContainer();
    return container && name && *name ? container->GetEntityByName(name) : nullptr;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Entries with a key can be set from level data, while those with a null key are only saved. Both
// tables are function statics: they are built on the first call and stay valid for every holder of
// the returned reference.
const ClassDesc& MonsterSpawner::StaticClassDesc() {
    using S = MonsterSpawner;
    static const ClassDescEntry entries[] = {
        DescProperty("m_prototypeNpcName", offsetof(S, m_prototypeNpcName), PROP_NAME, kLevel, "prototype_npc"),
        DescProperty("m_squadName", offsetof(S, m_squadName), PROP_NAME, kLevel, "squad_name"),
        DescProperty("m_goalEntity", offsetof(S, m_goalEntity), PROP_NAME, kLevel, "goal_entity"),
        DescProperty("m_commandType", offsetof(S, m_commandType), PROP_INT, kLevel, "command_type"),
        DescProperty("m_active", offsetof(S, m_active), PROP_BOOL, kLevel, "is_active"),
        DescProperty("m_spawnDelay", offsetof(S, m_spawnDelay), PROP_FLOAT, kLevel, "spawn_delay"),
        DescProperty("m_maxActiveNPC", offsetof(S, m_maxActiveNPC), PROP_INT, kLevel, "max_active_npc"),
        DescProperty("m_maxSpawnNPC", offsetof(S, m_maxSpawnNPC), PROP_INT, kLevel, "max_spawn_npc"),
        DescProperty("m_minDistance", offsetof(S, m_minDistance), PROP_FLOAT, kLevel, "min_distance"),
        DescProperty("m_maxDistance", offsetof(S, m_maxDistance), PROP_FLOAT, kLevel, "max_distance"),
        DescProperty("m_forceRunTo", offsetof(S, m_forceRunTo), PROP_BOOL, kLevel, "force_runto"),
        DescProperty("m_prototypeDefName", offsetof(S, m_prototypeDefName), PROP_NAME, kSaveOnly, nullptr),
        DescProperty("m_skinId", offsetof(S, m_skinId), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_squad", offsetof(S, m_squad), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_lastSpawnTime", offsetof(S, m_lastSpawnTime), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_hullType", offsetof(S, m_hullType), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_spawnCount", offsetof(S, m_spawnCount), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_onNpcSpawn", offsetof(S, m_onNpcSpawn), PROP_EVENT_LIST, kEventList, "OnNpcSpawn"),
        DescProperty("m_allNpcSpawn", offsetof(S, m_allNpcSpawn), PROP_EVENT_LIST, kEventList, "OnLastNpcSpawn"),
        Action("ActionActivate", "Activate", &S::ActionActivate),
        Action("ActionDeactivate", "Deactivate", &S::ActionDeactivate),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "MonsterSpawner",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

MonsterSpawner::MonsterSpawner() {
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    // Gives the spawner usable bounds and a valid hull number until a prototype is known.
    SetHull(0);
}

MonsterSpawner::~MonsterSpawner() {
    m_onNpcSpawn.Clear();
    m_allNpcSpawn.Clear();
}

MonsterSpawner* MonsterSpawner::Cast(BaseEntity* entity) {
    // The kind test is what makes the static_cast valid. While s_record is null, every cast gives
    // null.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<MonsterSpawner*>(entity) : nullptr;
}

// Scaling is about the local origin: a box from -0.5 to 0.5 on an axis becomes -0.6 to 0.6. A
// number outside the hull range is stored as 0.
void MonsterSpawner::SetHull(int hull) {
    const NavigationHull& h = GetNavigationHull(hull);
    m_hullType = hull >= 0 && hull < kNavigationHullCount ? hull : 0;
    SetLocalBounds(h.boxMin * kHullScale, h.boxMax * kHullScale);
}

bool MonsterSpawner::SetProperty(const char* key, const char* text) {
    if (key && std::strcmp(key, "prototype_npc") == 0) {
        // Handled here only if the named monster already exists, so that the bounds follow it at
        // once. Otherwise the key goes to the base class like any other, and CheckConfiguration
        // takes the hull later.
        if (BaseMonster* prototype = BaseMonster::Cast(FindNamed(text))) {
            m_prototypeNpcName = text;
            SetHull(prototype->m_hullType);
            return true;
        }
    }
    return BaseEntity::SetProperty(key, text);
}

// Neither the count nor the last spawn time is reset. With a limit of 5 and 5 copies made, a
// reactivated spawner thinks again but CanSpawn keeps refusing.
void MonsterSpawner::ActionActivate(const ActionArgs&) {
    m_active = true;
    SetUpdating(true);
}

void MonsterSpawner::ActionDeactivate(const ActionArgs&) {
    m_active = false;
    SetUpdating(false);
}

// Only the handle is kept, and it is resolved on each call, so callers must be ready for null.
Squad* MonsterSpawner::GetSquad() const {
    EntityContainer* container = GetEntityContainer();
    return container && m_squad != kNoEntity ? Squad::Cast(container->GetEntity(m_squad)) : nullptr;
}

bool MonsterSpawner::PostSpawn() {
    if (!BaseEntity::PostSpawn()) return false;
    return CheckConfiguration();
}

bool MonsterSpawner::CheckConfiguration() {
    const char* name = GetName();
    // Must come before the suffix is appended below, because from then on the field holds the base
    // name for copies, not the prototype's name.
    BaseMonster* prototype = BaseMonster::Cast(FindNamed(m_prototypeNpcName.CStr()));
    // The editor only needs the bounds: nothing is reported or corrected there, and an incomplete
    // spawner still passes.
    if (GetEntityViewWorld().IsEditor()) {
        if (prototype) SetHull(prototype->m_hullType);
        return true;
    }
    const Vec3 direction = GetDirection();
    if (std::fabs(direction.y) > kTiltLimit) {
        VK2_ERROR("MonsterSpawner %s was set w/ improper direction", name);
        // Dropping y and rescaling keeps the heading: (0.6, 0.8, 0) has a horizontal length of 0.6
        // and becomes (1, 0, 0).
        Vec3 level{direction.x, 0.0f, direction.z};
        const float length = level.Length();
        // Straight up or down has no horizontal part: face -z.
        level = length > 1e-6f ? level * (1.0f / length) : Vec3{0.0f, 0.0f, -1.0f};
        SetPositionDirection(level, GetPos());
    }
    SetUpdating(m_active);
    // With 40 and 30 the minimum becomes 30. The clamp to zero comes second, so the minimum is
    // never negative even if the maximum is.
    if (m_minDistance > m_maxDistance) m_minDistance = m_maxDistance;
    if (m_minDistance < 0.0f) m_minDistance = 0.0f;

    if (m_prototypeNpcName.IsEmpty()) {
        VK2_ERROR("'%s': Not seted prototype NPC name", name);
        return false;
    }
    if (!prototype) {
        VK2_ERROR("'%s': Can't find prototype NPC '%s'", name, m_prototypeNpcName.CStr());
        return false;
    }
    SetHull(prototype->m_hullType);
    // The spawner takes the group itself, and SpawnCopy passes it on from there.
    ApplyRelationshipGroup(prototype->GetRelationshipGroup());
    const char* defName = prototype->GetEntityDefName();
    m_prototypeDefName = defName ? defName : "";
    if (prototype->GetModel()) m_skinId = prototype->GetSkinIndex();
    // The longest name that gets the suffix has 53 characters, giving 57 with its four, which fits
    // the field. Longer names stay as they are.
    if (std::strlen(m_prototypeNpcName.CStr()) < kMaxSuffixedName) m_prototypeNpcName.Append(kCopySuffix);

    if (m_squadName.IsEmpty()) {
        VK2_ERROR("'%s': Not seted squad name", name);
        return false;
    }
    if (m_maxActiveNPC > kMaxActive) {
        VK2_ERROR("'%s': max active npc can not be greater then %d", name, kMaxActive);
        m_maxActiveNPC = kMaxActive;
    }
    Squad* squad = Squad::Cast(FindNamed(m_squadName.CStr()));
    if (!squad) {
        VK2_ERROR("'%s': Can't find squad '%s'", name, m_squadName.CStr());
        return false;
    }
    m_squad = squad->GetHandle();

    // Only proves that one matching point is in range; the result is dropped and SpawnCopy
    // searches again. Command values not tested here pass without a goal and give the copies no
    // order.
    if (m_commandType == kRunToTagPoint || m_commandType == kPatrol) {
        if (m_goalEntity.IsEmpty()) {
            VK2_ERROR("'%s': Not seted tagPoint", name);
            return false;
        }
        TagPoint* found[1] = {};
        if (TagPoint::FindNear(GetPos(), kTagPointRadius, 1, found, m_goalEntity.CStr()) < 1) {
            VK2_ERROR("'%s': Can't find no one tagPoint '%s'", name, m_goalEntity.CStr());
            return false;
        }
    } else if (m_commandType == kRunToGoal) {
        if (m_goalEntity.IsEmpty()) {
            VK2_ERROR("'%s': Not seted goal entity", name);
            return false;
        }
        if (!FindNamed(m_goalEntity.CStr())) {
            VK2_ERROR("'%s': Can't find goal entity '%s'", name, m_goalEntity.CStr());
            return false;
        }
    }
    return true;
}

bool MonsterSpawner::CanSpawn() {
    // The comparison is strict. With the defaults of 0 and 5, the first copy has to wait until
    // game time is past 5.
    if (!(GameClock::gameTime > m_lastSpawnTime + m_spawnDelay)) return false;
    // A negative limit means no limit on the total.
    if (m_maxSpawnNPC >= 0 && m_spawnCount >= m_maxSpawnNPC) return false;
    Squad* squad = GetSquad();
    // Room is measured by the squad's members, not by m_spawnCount, so spawners that share a squad
    // also share its room. A negative maximum counts as 0; cast directly, it would become a huge
    // unsigned number.
    if (!squad || squad->MemberCount() >= static_cast<uint32_t>(m_maxActiveNPC < 0 ? 0 : m_maxActiveNPC)) return false;
    // Without a camera nobody looks: the viewer does not block.
    const rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return true;
    const float d = (camera->position - GetPos()).Length();
    // With limits 10 and 30, a camera at 8 blocks, one at 35 allows at once, and one at 20 allows
    // only if the spawner was not rendered this frame.
    if (d < m_minDistance) return false;
    if (d > m_maxDistance) return true;
    return !IsRenderedThisFrame(0xFFFFFFFFu);
}

// Checks no delay, count or room and updates none of them; that is left to Think.
BaseMonster* MonsterSpawner::SpawnCopy() {
    EntityContainer* container = GetEntityContainer();
    if (!container) return nullptr;
    const char* name = container->MakeUniqueName(m_prototypeNpcName.CStr());
    if (std::strlen(name) > kEntityNameLength) {
        VK2_ERROR("'%s': The name '%s' of a copy is longer than %u characters", GetName(), name, kEntityNameLength);
        return nullptr;
    }
    // Holds its own characters, so the spawn call does not depend on how long the container's
    // pointer stays valid.
    const FixedString<59> copyName(name);
    BaseEntity* spawned = m_prototypeDefName.IsEmpty()
                              ? nullptr
                              : container->SpawnEntityByDefName(m_prototypeDefName.CStr(), copyName.CStr());
    BaseMonster* copy = BaseMonster::Cast(spawned);
    if (!copy) {
        VK2_ERROR("'%s': Can't spawn a copy of def '%s'", GetName(), m_prototypeDefName.CStr());
        // An entity of another kind was still created, so it is removed rather than left in the
        // level.
        if (spawned) spawned->Remove();
        return nullptr;
    }
    const Matrix44& world = GetWorldTransform();
    // Forward is the negated third row, which matches the -z fallback. Flattening again keeps
    // copies upright if the spawner was tilted after the check.
    Vec3 facing = -world.GetRow(2);
    facing.y = 0.0f;
    const float length = facing.Length();
    facing = length > 1e-6f ? facing * (1.0f / length) : Vec3{0.0f, 0.0f, -1.0f};
    copy->SetPositionDirection(facing, world.GetTranslation());
    if (copy->GetModel()) copy->SetSkinIndex(m_skinId);
    copy->ApplyRelationshipGroup(GetRelationshipGroup());
    if (!copy->HasFlag(EntityFlags::kNoPhysics)) copy->CreatePhysics();
    // Runs once place, skin, group and physics are set; the squad and the order follow.
    copy->PostSpawn();
    if (Squad* squad = GetSquad()) squad->AddMember(copy);

    switch (m_commandType) {
        case kRunToTagPoint: {
            TagPoint* points[16] = {};
            const int count = TagPoint::FindNear(GetPos(), kTagPointRadius, 16, points, m_goalEntity.CStr());
            TagPoint* nearest = nullptr;
            float best = 0.0f;
            for (int i = 0; i < count; ++i) {
                const float d = (points[i]->GetPos() - GetPos()).LengthSq();
                // Squared distances order the same as real ones, so 9 beats 16 as 3 beats 4. The
                // null test accepts the first point, since best starts at 0. If no point is found,
                // the copy gets no order.
                if (!nearest || d < best) nearest = points[i], best = d;
            }
            if (nearest) copy->ScriptRunTo(nearest->GetName(), copy, this, m_forceRunTo);
            break;
        }
        case kRunToGoal:
            copy->ScriptRunTo(m_goalEntity.CStr(), copy, this, m_forceRunTo);
            break;
        case kPatrol:
            copy->ScriptPatrol(m_goalEntity.CStr());
            break;
        default:
            break;
    }
    return copy;
}

void MonsterSpawner::Think() {
    // Covers m_active being cleared without the action: the next think stops the updates.
    if (!m_active) {
        SetUpdating(false);
        return;
    }
    if (!CanSpawn()) return;
    GetWorldTransform();
    BaseMonster* copy = SpawnCopy();
    // A failed copy waits a delay too, so that its error is not logged
    // every frame.
    m_lastSpawnTime = GameClock::gameTime;
    if (!copy) return;
    // Failed copies do not use up the total.
    ++m_spawnCount;
    m_onNpcSpawn.Fire(Variant(), copy, this);
    // With a limit of 3, the third copy fires both events, the ordinary one first, and then the
    // spawner stops.
    if (m_maxSpawnNPC >= 0 && m_spawnCount >= m_maxSpawnNPC) {
        m_allNpcSpawn.Fire(Variant(), copy, this);
        ActionDeactivate(ActionArgs{});
    }
}

}  // namespace vk2::ai
