#pragma once
// A placed source of monsters: it names a prototype monster of the level,
// the squad its copies join and an order for them, and limits the delay
// between copies, their count and how near the viewer may be. At level
// start it checks this and takes the prototype's hull, def, skin and
// relationship group; while active it thinks, and each think a copy may
// appear at its place.
#include <cstdint>

#include "core/text/fixed_string.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class BaseMonster;
class Squad;

class MonsterSpawner : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kMaxActive = 16;
    // A prototype name shorter than this gets the copies' suffix.
    static constexpr uint32_t kMaxSuffixedName = 54;
    // How far the tag points of command types 1 and 4 may lie.
    static constexpr float kTagPointRadius = 100.0f;

    // The orders of the copies.
    enum Command : int32_t {
        kNoCommand = 0,
        kRunToTagPoint = 1,  // to the nearest tag point of the named type
        kRunToGoal = 2,      // to the goal entity
        kPatrol = 4,         // patrols the named tag points
    };

    MonsterSpawner();
    ~MonsterSpawner() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;
    bool PostSpawn() override;
    bool SetProperty(const char* key, const char* text) override;

    void ActionActivate(const ActionArgs& args);
    void ActionDeactivate(const ActionArgs& args);

    static MonsterSpawner* Cast(BaseEntity* entity);

    // Whether the spawn test passes now (delay, squad room, viewer).
    bool CanSpawn();
    // Makes one copy (ERROR and null when it cannot).
    BaseMonster* SpawnCopy();
    // The bounds of the hull scaled by 1.2.
    void SetHull(int hull);

    FixedString<59> m_prototypeNpcName;
    FixedString<59> m_squadName;
    FixedString<59> m_goalEntity;
    int32_t m_commandType = kNoCommand;
    bool m_active = false;
    float m_spawnDelay = 5.0f;
    int32_t m_maxActiveNPC = 3;
    int32_t m_maxSpawnNPC = -1;
    float m_minDistance = 10.0f;
    float m_maxDistance = 30.0f;
    bool m_forceRunTo = false;
    FixedString<59> m_prototypeDefName;
    int32_t m_skinId = 0;
    EntityHandle m_squad = kNoEntity;
    float m_lastSpawnTime = 0.0f;
    int32_t m_hullType = 0;
    // Copies made so far.
    int32_t m_spawnCount = 0;
    ActionList m_onNpcSpawn;
    ActionList m_allNpcSpawn;

private:
    bool CheckConfiguration();
    Squad* GetSquad() const;
};

}  // namespace vk2::ai
