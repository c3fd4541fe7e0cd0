// The player with a model of the combat animations (blows, kick, block,
// throw, roll, shots, harvest, a fatality), a monster of the tests that
// answers the corpse and fatality questions, and whole frames of the
// player's think.
#pragma once

#include <string>
#include <vector>

#include "actors/monster_link.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/damage_info.h"
#include "player_fixture.h"
#include "render/camera/active_camera.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {

// Looks the id up by name, so the model built in SetUp and the tests' expectations meet on the
// same activity without sharing constants.
inline int Act(const char* name) { return rend::GetActivityId(name); }

// A monster of the tests: its record's parent is "BaseMonster".
class CombatMonster : public BaseCharacter, public MonsterLink {
public:
    static ClassInfo s_classInfo;
    // Runs after the base constructors, so this record is the one the instance ends up with.
    CombatMonster() { SetClassInfo(&s_classInfo); }
    float GetCorpseCharge() override { return charge; }
    bool GetCorpseChestPosition(Vec3& out) override {
        // Without a chest, `out` is left as the caller had it, so callers must check the result
        // before using it.
        if (!hasChest) return false;
        out = chest;
        return true;
    }
    EntityHandle GetCorpseUser() override { return user; }
    void SetCorpseUser(EntityHandle u) override { user = u; }
    void OnHarvested(BaseEntity*) override { ++harvested; }
    int GetCorpseGenes() override { return genes; }
    int GetFatalityActivity() override { return fatality; }
    void OnFatalityStart(BaseEntity*) override { ++fatalityStarts; }
    void OnFatalityEnd(BaseEntity*) override { ++fatalityEnds; }
    bool CanDoFatality(BaseEntity*) override { return canDo; }
    float GetAutoFatalityProb() override { return autoProb; }
    int GetCurrentStateId() override { return stateId; }
    // Records the hit without passing it to the base class, so blows on this monster show up in
    // `damage` and do not lower its health here.
    void TakeDamage(const DamageInfo& info) override { damage.push_back(info); }

    float charge = 0.0f;
    bool hasChest = false;
    Vec3 chest;
    EntityHandle user = kNoEntity;
    int harvested = 0, genes = 0, fatality = 0, fatalityStarts = 0, fatalityEnds = 0, stateId = 0;
    bool canDo = true;
    float autoProb = 0.0f;
    std::vector<DamageInfo> damage;
};
// The parent stays null here because it is found by name at run time; SetUp fills it in before
// registering the record.
inline ClassInfo CombatMonster::s_classInfo("CombatMonster", sizeof(CombatMonster),
                                            &CreateClassInstance<CombatMonster>, &DestroyClassInstance, nullptr);

class CombatTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Order matters: the parent is set before the record is registered, and both come before
        // the defs below, which name this class.
        CombatMonster::s_classInfo.parent = FindClassInfo("BaseMonster");
        RegisterClassInfo(CombatMonster::s_classInfo);
        // Must run before PlayerDefs, because a derived test may fill m_ownDefs in this hook and
        // that text is joined to the defs below.
        RegisterOwnClasses();
        // Bones b0 (root), b1 (hips), b2 (right hand), b3 (left hand).
        const std::vector<BoneShape> bones = {
            {-1, {}, {}}, {0, {0, 0.9f, 0}, {}}, {1, {0.3f, 0.5f, 0}, {}}, {1, {-0.3f, 0.5f, 0}, {}}};
        // Both ends of the slide are the hips' rest position, so an animation plays without moving
        // the body.
        const auto held = std::vector<rend::writer::Track>{Slide(1, {0, 0.9f, 0}, {0, 0.9f, 0})};
        AnimModel& model = MakeModel(bones, "fighter");
        // The name serves both as the animation's name and as its activity, which is why Act with
        // the same string finds it in the tests.
        for (const char* a : {"IDLE", "STAND_AIM", "RUN", "RUN_AIM", "ATTACK_STEP1", "ATTACK_STEP2", "ATTACK_STEP3",
                              "ATTACK_STEP4", "ATTACK_STEP5", "ATTACK_KICK", "STAND_BLOCK", "WALK_BLOCK", "THROW",
                              "ROLL", "STAND_AIM_FIRE", "STAND_AIM_FIRE_CYCLE", "HARVEST_START", "HARVEST_WAIT",
                              "HARVEST_LEAVE", "HUNTER_FATALITY", "HEADLIGHT", "THREAT"})
            model.Add({a, Act(a), 0.3f, held});
        m_model = &model;
        // The four melee entries follow the slot order the tests use: slots 1 to 3 are hands, and
        // slot 4, on b1, is the kick.
        ASSERT_TRUE(PlayerDefs(std::string(R"(
            Fighter = { class = 'PlayerCharacter', model = 'fighter', health = 100, damageable = true,
                        use_melee_weapon = false, use_ranged_weapon = true,
                        melee = { { joint = 'b2' }, { joint = 'b3' }, { joint = 'b2' }, { joint = 'b1', kick = true } },
                        max_energy = { 100, 120, 140, 160, 180, 200 },
                        harvest_soul_scale = { 1.5 }, health_regenerate_rate = { 5 } },
            CombatMonster = { class = 'CombatMonster', health = 50, damageable = true },
            HandGrenade = { class = 'HandGrenade' },
            RollingGrenade = { class = 'RollingGrenade' },
            rifle = { class = 'WeaponAKM', fire_rate = 600, clip_size = 30 },
            pistol = { class = 'WeaponPM', clip_size = 8 },
        )") + m_ownDefs));
        Floor(0.0f);
        // The clock is static and outlives a test, so each SetUp puts it back to known values.
        // With a delta of 0.05, twenty frames make one second.
        GameClock::timeFactor = 1.0f;
        GameClock::delta = 0.05f;
        GameClock::gameTime = 10.0f;
        rend::PublishActiveCamera(nullptr);
        m_player = SpawnPlayer("Fighter");
        ASSERT_NE(m_player, nullptr);
        // The player is placed just above the floor at height 0 before the physics body is
        // created.
        m_player->SetPosition({0, 0.05f, 0});
        ASSERT_TRUE(m_player->CreatePhysics());
    }
    // Classes of a test's own, registered before the defs load.
    virtual void RegisterOwnClasses() {}
    void TearDown() override {
        GameClock::timeFactor = 1.0f;
        // The entities go before the base fixture is torn down.
        m_container->Clear();
        PlayerTest::TearDown();
    }
    // Whole frames of the player's think.
    void Frames(int n) {
        // s_player is checked again before every frame, so the loop stops once it is null instead
        // of thinking through m_player.
        for (int i = 0; i < n && PlayerCharacter::s_player; ++i) {
            GameClock::gameTime += GameClock::delta;
            m_player->Think();
        }
    }
    // Frames until the player is back in Idle (at most n), recording each
    // activity it starts; false when it is not back.
    bool UntilIdle(int n, std::vector<std::string>* played = nullptr) {
        // IDLE is not recorded but still updates `last`, so the same blow played again after an
        // idle frame counts as a second start. The state is checked after the think, so at least
        // one frame runs, and a request raised just before the call can leave Idle first.
        int last = -1;
        for (int i = 0; i < n; ++i) {
            GameClock::gameTime += GameClock::delta;
            m_player->Think();
            const int now = m_player->GetCurrentActivity();
            if (played && now != last && now != Act("IDLE")) played->push_back(rend::GetActivityName(now));
            last = now;
            if (m_player->CurrentStateId() == PlayerState::kIdle) return true;
        }
        return false;
    }
    CombatMonster* Monster(const Vec3& at) {
        auto* m = static_cast<CombatMonster*>(m_container->SpawnEntityByDefName("CombatMonster", nullptr));
        if (!m) return nullptr;
        m->SetPosition(at);
        // An enemy of the player's.
        m->ApplyRelationshipGroup(3);
        // The relation is set once for each direction, so the hostility is mutual. Tests that need
        // a friend move the monster into the player's group afterwards.
        m_table->Set(m_player->GetRelationshipGroup(), 3, 2);
        m_table->Set(3, m_player->GetRelationshipGroup(), 2);
        return m;
    }
    int State() const { return m_player->CurrentStateId(); }

    std::string m_ownDefs;
    AnimModel* m_model = nullptr;
    PlayerCharacter* m_player = nullptr;
};

}  // namespace vk2::ai::test
