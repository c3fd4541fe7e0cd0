// A monster's hit-box bodies: built from its model's table (or one box of its
// bounds), at and after its bones, reached by a bullet that scales the damage
// by the box it struck, out of the traces while the monster is deactivated,
// and gone at its death.
#include <gtest/gtest.h>

#include "actors/weapons/hitscan.h"
#include "entity/entity_physics.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "monster_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

constexpr uint32_t kShotMask = 0x10B3;
constexpr int kVehicleGroup = 13;

// Stands in for a vehicle: a body of the vehicles' group that keeps the
// contacts it is handed.
class ContactRecorder : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    ContactRecorder() { SetClassInfo(&s_classInfo); }
    void OnContact(const void* record, int side) override {
        const ContactEvent* ev = static_cast<const ContactEvent*>(record);
        events.push_back(*ev);
        sides.push_back(side);
    }
    std::vector<ContactEvent> events;
    std::vector<int> sides;
};
inline ClassInfo ContactRecorder::s_classInfo("ContactRecorder", sizeof(ContactRecorder),
                                              &CreateClassInstance<ContactRecorder>, &DestroyClassInstance,
                                              &BaseEntity::s_classInfo);

class MonsterHitBoxTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        RegisterClassInfo(ContactRecorder::s_classInfo);
        MakeBoxedModel();
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + kBoxedDef + R"(
            car = { class = 'ContactRecorder' },
        )"));
    }
    RecordingMonster* Boxed(const Vec3& at) {
        RecordingMonster* m = Monster(at, "boxed");
        if (!m) return nullptr;
        m->m_ignoreDormant = true;
        EXPECT_TRUE(m->CreatePhysics());
        StepPhysics(1);
        return m;
    }
    // What a shot's trace from -z to +z at the height over x strikes.
    static TraceResult Across(float x, float y) {
        TraceResult hit;
        TraceLine(nullptr, {x, y, -5}, {x, y, 5}, hit, 3, kShotMask);
        return hit;
    }
    static void Think(BaseMonster* m) {
        GameClock::delta = 0.05f;
        GameClock::gameTime += 0.05f;
        m->Think();
        StepPhysics(1);
    }
};

TEST_F(MonsterHitBoxTest, TheModelsTableGivesKinematicBoxesOfGroupSevenAtTheirBones) {
    RecordingMonster* m = Boxed({2, 0, 0});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetHitBoxCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const CharacterHitBox& box = m->GetHitBox(i);
        ASSERT_NE(box.body, nullptr);
        EXPECT_EQ(box.index, static_cast<int32_t>(i));
        EXPECT_FLOAT_EQ(box.damageScale, 1.0f);
        EXPECT_TRUE(box.body->IsKinematic());
        EXPECT_EQ(box.body->GetCollisionGroup(), kHitBoxGroupEnabled);
        EXPECT_EQ(box.body->m_owner, m);
        EXPECT_EQ(m->GetBoneForBody(box.body), i == 0 ? 0 : 1);
    }
    // The legs' box at 0.5, the chest's at the chest bone (1.3).
    EXPECT_EQ(Across(2, 0.5f).object, m->GetHitBox(0).body);
    EXPECT_EQ(Across(2, 1.4f).object, m->GetHitBox(1).body);
    EXPECT_EQ(Across(2, 1.7f).entity, nullptr);
    // Built once: a second call keeps the set.
    EXPECT_TRUE(m->CreatePhysics());
    EXPECT_EQ(m->GetHitBoxCount(), 2u);
}

TEST_F(MonsterHitBoxTest, TheBoxesFollowTheBonesAfterTheThinkAndAMove) {
    RecordingMonster* m = Boxed({0, 0, 0});
    ASSERT_NE(m, nullptr);
    // The chest bone rises by half a unit: after the think its box is there.
    Matrix44 chest = m->GetBoneTransform(1);
    chest.SetTranslation(chest.GetTranslation() + Vec3{0, 0.5f, 0});
    m->SetBoneTransform(1, chest);
    Think(m);
    EXPECT_EQ(Across(0, 1.9f).object, m->GetHitBox(1).body);
    EXPECT_NE(Across(0, 1.2f).object, m->GetHitBox(1).body);
    // A move carries every box along.
    m->SetPosition({4, 0, 0});
    StepPhysics(1);
    EXPECT_EQ(Across(4, 0.5f).object, m->GetHitBox(0).body);
    EXPECT_EQ(Across(0, 0.5f).entity, nullptr);
}

TEST_F(MonsterHitBoxTest, ABulletAtTheChestDamagesByTheChestBoxsScale) {
    struct Case {
        float height;
        float expectedLoss;
    };
    // The legs keep the damage, the chest's box doubles it.
    for (const Case& c : {Case{0.5f, 10.0f}, Case{1.3f, 20.0f}}) {
        RecordingMonster* m = Boxed({0, 0, 0});
        ASSERT_NE(m, nullptr);
        m->m_hitBoxes[1].damageScale = 2.0f;
        const float before = m->GetHealth();
        VolleyParams v;
        v.origin = {0, c.height, -5};
        v.direction = {0, 0, 1};
        v.tracerStart = v.origin;
        v.range = 10.0f;
        v.damage = 10.0f;
        ShotImpactRecord record;
        FireBullets(record, v);
        EXPECT_FLOAT_EQ(before - m->GetHealth(), c.expectedLoss) << c.height;
        m->Remove();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(MonsterHitBoxTest, ADeactivatedMonstersBoxesLetTheRayThrough) {
    RecordingMonster* m = Boxed({0, 0, 0});
    ASSERT_NE(m, nullptr);
    m->SetActiveState(false);
    StepPhysics(1);
    EXPECT_EQ(m->GetHitBox(0).body->GetCollisionGroup(), kHitBoxGroupDisabled);
    EXPECT_EQ(Across(0, 0.5f).entity, nullptr);
    EXPECT_EQ(Across(0, 1.3f).entity, nullptr);
    m->SetActiveState(true);
    StepPhysics(1);
    EXPECT_EQ(Across(0, 1.3f).entity, m);
}

TEST_F(MonsterHitBoxTest, DeathAndDestroyingThePhysicsRemoveTheBoxes) {
    RecordingMonster* m = Boxed({0, 0, 0});
    ASSERT_NE(m, nullptr);
    m->TakeDamage(Hit(500.0f, DamageType::kBullet));
    ASSERT_TRUE(m->IsDead());
    EXPECT_EQ(m->GetHitBoxCount(), 0u);
    StepPhysics(1);
    EXPECT_EQ(Across(0, 1.3f).entity, nullptr);
    // A dead monster builds none again.
    EXPECT_FALSE(m->CreatePhysics());

    RecordingMonster* other = Boxed({3, 0, 0});
    ASSERT_NE(other, nullptr);
    other->DestroyPhysics();
    EXPECT_EQ(other->GetHitBoxCount(), 0u);
    StepPhysics(1);
    EXPECT_EQ(Across(3, 1.3f).entity, nullptr);
}

TEST_F(MonsterHitBoxTest, AModelWithoutATableGetsOneBoxOfItsBoundsOnTheRoot) {
    // The beast has no hit-box table.
    RecordingMonster* m = Monster({0, 0, 0}, "monster");
    ASSERT_NE(m, nullptr);
    m->SetLocalBounds({-0.4f, 0, -0.4f}, {0.4f, 1.8f, 0.4f});
    ASSERT_TRUE(m->CreatePhysics());
    ASSERT_EQ(m->GetHitBoxCount(), 1u);
    EXPECT_EQ(m->GetHitBox(0).index, -1);
    StepPhysics(1);
    EXPECT_EQ(Across(0, 1.7f).entity, m);
    // A bullet there is unscaled.
    const float before = m->GetHealth();
    DamageInfo info = Hit(7.0f, DamageType::kBullet);
    info.body = m->GetHitBox(0).body;
    m->TakeDamage(info);
    EXPECT_FLOAT_EQ(before - m->GetHealth(), 7.0f);
}

TEST_F(MonsterHitBoxTest, ALoadGivesALivingMonsterItsBoxesAsTheyWereAndACorpseNone) {
    struct Case {
        bool deactivated;
        bool dead;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        RecordingMonster* m = Boxed({0, 0, 0});
        ASSERT_NE(m, nullptr);
        if (c.deactivated) m->SetActiveState(false);
        // A corpse in the image (the test's kind would leave no corpse).
        if (c.dead) m->SetFlag(EntityFlags::kDead, true);
        SaveGame save;
        m->SaveRuntime(save);
        // The save's own monster: spawned bare, then loaded.
        RecordingMonster* copy = Monster({0, 0, 0}, "boxed");
        ASSERT_NE(copy, nullptr);
        save.SetReadPos(0);
        copy->LoadRuntime(save);
        EXPECT_FALSE(save.Refused());
        EXPECT_EQ(copy->GetHitBoxCount(), c.dead ? 0u : 2u) << c.deactivated << c.dead;
        if (!c.dead)
            EXPECT_EQ(copy->GetHitBox(0).body->GetCollisionGroup(),
                      c.deactivated ? kHitBoxGroupDisabled : kHitBoxGroupEnabled);
        // A level's monster, boxed before the load, loses them as a corpse.
        RecordingMonster* level = Boxed({5, 0, 0});
        ASSERT_NE(level, nullptr);
        save.SetReadPos(0);
        level->LoadRuntime(save);
        EXPECT_EQ(level->GetHitBoxCount(), c.dead ? 0u : 2u);
        m_container->Clear();
    }
}

TEST_F(MonsterHitBoxTest, AVehicleTouchingTheBoxesGetsABeginThenOnContactWithTheMonster) {
    RecordingMonster* m = Boxed({0, 0, 0});
    ASSERT_NE(m, nullptr);
    m->SetLocalBounds({-0.3f, 0, -0.3f}, {0.3f, 1.6f, 0.3f});
    auto* car = static_cast<ContactRecorder*>(m_container->SpawnEntityByDefName("car", nullptr));
    ASSERT_NE(car, nullptr);
    car->SetPosition({0, 0.5f, 1.5f});
    PhysicsBodyParams params;
    params.mass = 1000.0f;
    PhysicsObject* body = PhysicsWorld::CreateBox(Matrix44{}, car->GetWorldTransform(), {1.0f, 0.5f, 1.4f},
                                                  kVehicleGroup, params);
    ASSERT_NE(body, nullptr);
    body->m_owner = car;
    // Driving at the monster along -z at 10 units a second, a little sideways.
    body->SetLinearVelocity({1.0f, 0, -10.0f});
    m->ReportVehicleContacts();
    ASSERT_EQ(car->events.size(), 1u);
    const ContactEvent& ev = car->events[0];
    EXPECT_EQ(car->sides[0], 0);
    EXPECT_EQ(ev.state, PairState::kContactBegin);
    EXPECT_EQ(ev.a, car);
    EXPECT_EQ(ev.b, m);
    EXPECT_EQ(ev.bodyA, body);
    EXPECT_EQ(ev.bodyB, m->GetHitBox(0).body);
    // The part of the velocity that runs into the monster is taken away.
    EXPECT_NEAR((ev.motion[0] - ev.motion[2]).Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(ev.motion[2].x, 1.0f, 1e-3f);
    EXPECT_NEAR(ev.pointNormal.z, -1.0f, 1e-3f);
    // Still touching: on.
    m->ReportVehicleContacts();
    ASSERT_EQ(car->events.size(), 2u);
    EXPECT_EQ(car->events[1].state, PairState::kContactOn);
    // Deactivated or dead, the monster reports nothing.
    m->SetActiveState(false);
    m->ReportVehicleContacts();
    EXPECT_EQ(car->events.size(), 2u);
    m->SetActiveState(true);
    m->ReportVehicleContacts();
    ASSERT_EQ(car->events.size(), 3u);
    EXPECT_EQ(car->events[2].state, PairState::kContactBegin);
    // Out of reach: nothing.
    body->Teleport(Matrix44::FromTranslation({0, 0.5f, 8.0f}));
    m->ReportVehicleContacts();
    EXPECT_EQ(car->events.size(), 3u);
    PhysicsWorld::RemoveObject(body);
}

}  // namespace
}  // namespace vk2::ai::test
