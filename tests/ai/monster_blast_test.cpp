// A grenade's blast on monsters: it reaches them through their hit-box
// bodies, kills one at low health within its radius, finishes a downed
// Terminator, hurts the player standing by and is still stopped by a wall.
#include <gtest/gtest.h>

#include "ai/monsters/close_kinds_fixture.h"
#include "level/blast_wave.h"

namespace vk2::ai::test {
namespace {

class MonsterBlastTest : public CloseKindsTest {
protected:
    void SetUp() override {
        CloseKindsTest::SetUp();
        MakeBoxedModel();
        // The hand grenade's explosion as the game's defs give it.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kKindDefs + kBoxedDef + R"(
            grenade_blast = { class = 'PhysExplosion', blast_radius = 6, intensity = 400, damage_intensity = 120,
                              apply_shake = false },
        )"));
    }
    // A monster of the def standing at the point with its hit boxes built.
    template <typename T>
    T* Standing(const char* def, const Vec3& at, float health) {
        T* m = Kind<T>(def, at);
        if (!m) return nullptr;
        m->m_ignoreDormant = true;
        // Without a hit-box table the body is one box of the bounds.
        if (!m->GetModel() || m->GetModel()->hitBoxCount == 0) m->SetLocalBounds({-0.4f, 0, -0.4f}, {0.4f, 1.8f, 0.4f});
        EXPECT_TRUE(m->CreatePhysics()) << def;
        EXPECT_GT(m->GetHitBoxCount(), 0u) << def;
        StepPhysics(1);
        m->SetHealth(health);
        return m;
    }
    // The grenade's explosion set off at the point, as a grenade does it.
    void Explode(const Vec3& at) {
        PhysExplosion* blast = SpawnPhysExplosion("grenade_blast", at);
        ASSERT_NE(blast, nullptr);
        blast->Explode(nullptr);
        blast->Think();
    }
    // A floor that blocks sight as the level's geometry does (group 1).
    void Ground() {
        BaseEntity* floor = Floor();
        ASSERT_NE(floor->GetPhysicsObject(), nullptr);
        floor->GetPhysicsObject()->SetCollisionGroup(1);
    }
    static bool Dead(BaseEntity* e) { return e->IsRemoved() || e->HasFlag(EntityFlags::kDead); }
};

TEST_F(MonsterBlastTest, AGrenadeWithinItsRadiusKillsAMonsterAtLowHealth) {
    Ground();
    struct Case {
        const char* def;  // boxed: the model's hit boxes; monster: one box of its bounds
        float distance;
        float height;  // of the blast: 0 on the ground itself
        bool dead;
    };
    for (const Case& c : {Case{"boxed", 0.2f, 0.1f, true}, Case{"boxed", 3, 0.1f, true}, Case{"boxed", 5, 0.1f, true},
                          Case{"boxed", 1, 0, true}, Case{"monster", 0.2f, 0.1f, true}, Case{"monster", 4, 0, true},
                          Case{"boxed", 7, 0.1f, false}}) {
        SCOPED_TRACE(std::string(c.def) + " at " + std::to_string(c.distance) + ", " + std::to_string(c.height));
        RecordingMonster* m = Standing<RecordingMonster>(c.def, {0, 0, 0}, 5);
        ASSERT_NE(m, nullptr);
        Explode({c.distance, c.height, 0});
        EXPECT_EQ(Dead(m), c.dead);
        if (!c.dead) {
            EXPECT_FLOAT_EQ(m->GetHealth(), 5.0f);
        }
        if (!m->IsRemoved()) m->Remove();
        m_container->DeleteRemovedEntities();
        PhysicsWorld::DeletePendingObjects();
    }
}

TEST_F(MonsterBlastTest, AGrenadeAtADownedTerminatorsFeetFinishesIt) {
    Ground();
    Terminator* standing = Standing<Terminator>("terminator", {0, 0, 0}, 100);
    ASSERT_NE(standing, nullptr);
    // Standing, a lethal blast only brings it to its knees.
    standing->SetHealth(50);
    Explode({0.3f, 0.1f, 0});
    ASSERT_FALSE(Dead(standing));
    EXPECT_FLOAT_EQ(standing->GetHealth(), 1.0f);
    EXPECT_TRUE(standing->m_pain);
    // Down, the next blast kills it.
    Explode({0.3f, 0.1f, 0.2f});
    EXPECT_TRUE(Dead(standing));
}

TEST_F(MonsterBlastTest, AWallBetweenTheBlastAndTheMonsterShieldsIt) {
    // The sideways detour cannot pass beneath the wall: the ground blocks.
    Ground();
    RecordingMonster* hidden = Standing<RecordingMonster>("boxed", {3, 0, 0}, 5);
    RecordingMonster* open = Standing<RecordingMonster>("boxed", {-3, 0, 0}, 5);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(open, nullptr);
    Wall({1.5f, 1.5f, 0}, {0.1f, 1.5f, 3});
    StepPhysics(1);
    // The player's body is reached as the monsters' boxes are.
    PlayerCharacter* player = PlayerAt({0, 0, -3});
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->CreatePhysics());
    StepPhysics(1);
    const float before = player->GetHealth();
    Explode({0, 0.1f, 0});
    EXPECT_FALSE(Dead(hidden));
    EXPECT_FLOAT_EQ(hidden->GetHealth(), 5.0f);
    EXPECT_TRUE(Dead(open));
    EXPECT_LT(player->GetHealth(), before);
}

}  // namespace
}  // namespace vk2::ai::test
