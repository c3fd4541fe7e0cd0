// The monster world with the soldier's class, a relationship table in which
// the soldiers (group 1) and the hero (group 2) are foes, a rifle def and a
// squad, and helpers that give a soldier an enemy and run its states.
#pragma once

#include <string>

#include "actors/weapons/weapon_base.h"
#include "ai/monster_world_fixture.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/soldier.h"
#include "core/registry/global_objects.h"
#include "entity/relationship_table.h"
#include "entity/state_thread.h"
#include "platform/random.h"

namespace vk2::ai::test {

// Prepares a world in which a soldier's state handlers can be called by hand, one stage at a time.
// SetUp adds the relationship table, the defs, a model with a chosen set of activities, a fixed
// random seed and a fixed clock. A test then spawns with MakeSoldier and Character, sets the
// soldier's view of its foe through GiveEnemy and steps a handler through Run, which carries the
// stage from call to call. The table is a global object owned by the fixture, so entities are
// cleared before it goes.
class SoldierTest : public MonsterWorldTest {
protected:
    // The variants isolate one matter each: an empty weapon name, a weapon name this block does
    // not define, an aim sector narrower than the face sector (40 against 60) and one wider (120
    // against 45). The two weapons differ in range, 300 against 50.
    static constexpr const char* kSoldierDefs = R"(
        soldier = { class = 'Soldier', health = 100, relationship_group = 1, ranged_weapon = 'rifle', model = 'soldier_model' },
        bare_soldier = { class = 'Soldier', health = 100, relationship_group = 1, ranged_weapon = '' },
        lost_soldier = { class = 'Soldier', health = 100, relationship_group = 1, ranged_weapon = 'no_such_weapon' },
        narrow_soldier = { class = 'Soldier', health = 100, relationship_group = 1, ranged_weapon = '',
                           sector_to_aim = 40, sector_to_face = 60 },
        wide_soldier = { class = 'Soldier', health = 100, relationship_group = 1, ranged_weapon = '',
                         sector_to_aim = 120, sector_to_face = 45 },
        pistol_soldier = { class = 'Soldier', health = 100, relationship_group = 1, ranged_weapon = 'pistol' },
        rifle = { class = 'WeaponAKM', fire_rate = 600, clip_size = 30, fire_range = 300 },
        pistol = { class = 'WeaponPM', fire_rate = 120, clip_size = 10, fire_range = 50 },
        beast = { class = 'TestMonster', health = 100, relationship_group = 2, model = 'monster_model' },
        foe = { class = 'TestCharacter', health = 100, relationship_group = 2 },
        mate = { class = 'TestCharacter', health = 100, relationship_group = 1, physics = { solid_type = 2, kinematic = true } },
    )";

    void SetUp() override {
        MonsterWorldTest::SetUp();
        RegisterMonsterKindClasses();
        // Made through the class record, so TearDown has to give it back through the same record
        // and not with delete.
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        // Each call takes the two groups in order; writing both orders gives each side its view of
        // the other.
        m_table->Set(1, 2, 2);
        m_table->Set(2, 1, 2);
        // The aiming and moving activities; the one-shot ones (reload, evade,
        // strike, throw) are left out so that they end at once.
        AnimModel& model = MakeModel({{-1, {}, {}}}, "soldier_model");
        for (const char* name : {"IDLE", "WALK", "RUN", "WALK_AIM", "RUN_AIM", "RUN_AIM_FIRE", "STAND_AIM",
                                 "STAND_AIM_FIRE", "AIM_ROT_LEFT", "AIM_ROT_RIGHT", "AIM_LOOKING", "ROT_LEFT",
                                 "ROT_RIGHT"})
            model.Add({name, rend::GetActivityId(name)});
        // A failure here ends SetUp before the seed and the clock are set; the test body is then
        // skipped, but TearDown still runs.
        ASSERT_TRUE(MonsterDefs(kSoldierDefs));
        plat::SeedRandom(7);
        // Starting well above zero leaves a timer that still holds 0 in the past.
        GameClock::gameTime = 100.0f;
    }
    void TearDown() override {
        // Entities go first, while the table is still registered, so that none is torn down
        // against a destroyed table.
        m_container->Clear();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        MonsterWorldTest::TearDown();
    }

    Soldier* MakeSoldier(const Vec3& at, const char* name = "s", const char* def = "soldier") {
        auto* s = Soldier::Cast(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(s, nullptr) << def;
        if (s) {
            // The place is set before PostSpawn, so whatever that reads of the position is final.
            s->SetPosition(at);
            s->PostSpawn();
        }
        return s;
    }
    BaseCharacter* Character(const char* def, const Vec3& at, const char* name = nullptr) {
        // The cast is unchecked: the def must name a class derived from BaseCharacter. PostSpawn
        // is not called here, unlike in MakeSoldier.
        auto* c = static_cast<BaseCharacter*>(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(c, nullptr) << def;
        if (c) c->SetPosition(at);
        return c;
    }
    // The enemy as the soldier's current one, seen and measured.
    static void GiveEnemy(Soldier& s, BaseEntity& enemy, bool seen = true) {
        // A snapshot written straight into the fields: after either side moves, call this again or
        // the distances and the yaw are stale.
        s.m_enemy = enemy.GetHandle();
        s.m_enemyLastKnownPos = enemy.GetPos();
        const Vec3 d = enemy.GetPos() - s.GetPos();
        s.m_distToEnemy = d.Length();
        // Height is left out: an offset of (3, 4, 0) gives 5 above and 3 here.
        s.m_distToEnemy2d = std::sqrt(d.x * d.x + d.z * d.z);
        s.m_yawToEnemy = s.GetYawTo(enemy.GetPos());
        // Passing false sets no flag but clears none either, and the memory entry below is made in
        // both cases.
        if (seen) s.m_flagsC |= MonsterFlagC::kEnemySeen | MonsterFlagC::kEnemyVisible;
        s.m_targetMemory.Remember(enemy.GetPos(), &enemy, true, false);
    }
    // Runs one state handler call the way the thread would.
    template <typename Handler>
    static int Run(Soldier& s, Handler handler, int& stage) {
        const int result = (s.*handler)(stage);
        // A result of kContinueAt + 2 makes the next call start at stage 2; a smaller result
        // leaves the stage as it was.
        if (result >= StageResult::kContinueAt) stage = result - StageResult::kContinueAt;
        return result;
    }
    static int QueuedState(Soldier& s) { return s.GetCurrentStateId(); }

    RelationshipTable* m_table = nullptr;
};

}  // namespace vk2::ai::test
