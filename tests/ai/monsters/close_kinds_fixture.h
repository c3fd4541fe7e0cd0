// The monster tests' world with the Kamikadze, the Hunter and the
// Terminator: their models (short sequences of the activities they play),
// their defs, a floor and the chain gun.
#pragma once

#include <string>

#include "ai/monster_fixture.h"
#include "ai/monsters/hunter.h"
#include "ai/monsters/kamikadze.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/terminator.h"
#include "platform/random.h"

namespace vk2::ai::test {

// Gives tests the three kinds at a chosen place and drives one of them by hand. SetUp registers
// the classes first, then builds the models, then loads the defs that name both. Kind spawns,
// places and post-spawns a monster; Run and RunUntil then advance the shared game clock and call
// Think on that one entity, so the others stand still unless a test steps them too.
class CloseKindsTest : public MonsterTest {
protected:
    // The bone keys name entries of SetUp's bone list, b1 to b3. The bare terminator leaves out
    // the weapon, pain, restore and reach keys, so the class's own defaults apply to it.
    static constexpr const char* kKindDefs = R"(
        floor = { class = 'BaseEntity', physics = { solid_type = 2, static = true } },
        kami = { class = 'Kamikadze', model = 'kami_model', health = 10, damageable = true, relationship_group = 1, blast_distance = 2,
                 damage = 5, blood_splat = { { decal = 'blood_a', size = 1 } } },
        hunter = { class = 'Hunter', model = 'hunter_model', health = 50, damageable = true, relationship_group = 1, damage = 7,
                   right_claw = 'b1', left_claw = 'b2', tongue = 'b3', chest_bone = 'b1' },
        corpse = { class = 'RecordingMonster', model = 'beast', health = 10, damageable = true, relationship_group = 2, chest_bone = 'b1' },
        chaingun = { class = 'WeaponChainGun', model = 'gun_model', fire_rate = 600 },
        terminator = { class = 'Terminator', model = 'term_model', health = 100, damageable = true, relationship_group = 1,
                       ranged_weapon = 'chaingun', pain_time = 1, restore_health = 150, attack_dist = 3 },
        bare_terminator = { class = 'Terminator', model = 'term_model', health = 100, damageable = true, relationship_group = 1 },
    )";

    void SetUp() override {
        MonsterTest::SetUp();
        RegisterMonsterKindClasses();
        const std::vector<BoneShape> bones = {
            {-1, {}, {}}, {0, {0.2f, 0.5f, -0.3f}, {}}, {0, {-0.2f, 0.5f, -0.3f}, {}}, {0, {0, 0.4f, -0.5f}, {}}};
        AnimModel& kami = MakeModel(bones, "kami_model");
        // Each sequence is named by a letter and its activity id, so k14 plays activity 14. An
        // activity a state plays needs its id here to have a sequence.
        for (int a : {1, 14, 20, 22, 24, 55, 56, 58, 135, 146, 176, 9, 10, 12, 13})
            kami.Add({"k" + std::to_string(a), a, 0.2f});
        AnimModel& hunter = MakeModel(bones, "hunter_model");
        for (int a : {1, 9, 10, 12, 13, 20, 22, 24, 26, 27, 28, 45, 46, 141, 145, 146, 174, 183, 210, 211})
            hunter.Add({"h" + std::to_string(a), a, 0.2f});
        MakeModel({{-1, {}, {}}}, "gun_model");
        AnimModel& term = MakeModel(bones, "term_model");
        for (int a : {1, 9, 10, 12, 13, 30, 31, 32, 33, 34, 132, 133, 134, 186, 172, 173})
            term.Add({"t" + std::to_string(a), a, 0.2f});
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kKindDefs));
        plat::SeedRandom(7);
    }
    void TearDown() override {
        // The variable is global and outlives the test, so a test that turned it off would
        // otherwise change the next one.
        cvars::game_stepOnKamikadze.SetInt(1);
        MonsterTest::TearDown();
    }

    template <typename T>
    T* Kind(const char* def, const Vec3& at, const char* name = nullptr) {
        // The cast is unchecked: T must be the class the def names. A null spawn passes through it
        // and skips the placing below.
        auto* m = static_cast<T*>(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(m, nullptr) << def;
        if (m) {
            m->SetPosition(at);
            m->PostSpawn();
        }
        return m;
    }
    BaseEntity* Floor() { return Place("floor", {0, -0.5f, 0}, {30, 0.5f, 30}); }

    // Frames of the monster's think, the game clock advancing.
    static void Run(BaseEntity* e, float seconds, float dt = 0.02f) {
        GameClock::delta = dt;
        // The added half rounds to the nearest frame: a quotient of 9.9999 from 0.2 / 0.02 still
        // gives 10 frames, not 9.
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames && !e->IsRemoved(); ++i) {
            GameClock::gameTime += dt;
            e->Think();
        }
    }
    // Runs until the condition holds or the time is up; true when it held.
    template <typename F>
    static bool RunUntil(BaseEntity* e, float seconds, F done, float dt = 0.02f) {
        GameClock::delta = dt;
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            // The condition is tested before removal, so a test may wait for the removal itself,
            // and one that already holds costs no frame.
            if (done()) return true;
            if (e->IsRemoved()) return false;
            GameClock::gameTime += dt;
            e->Think();
        }
        // Catches a condition that the last frame brought about.
        return done();
    }
};

}  // namespace vk2::ai::test
