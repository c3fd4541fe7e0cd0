// BaseCharacter: eyes, aim point and view cone from its def, turning, the
// Die action, the elevator, hit boxes with their damage scales and debug
// boxes, the physics byte of the save image, and the class records.
#include <cmath>
#include <memory>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "actors/timed_debug_boxes.h"
#include "app/devtools/debug_draw_queue.h"
#include "character_fixture.h"
#include "core/console/cvar_table.h"
#include "entity/game_commands.h"
#include "entity/melee_attack.h"
#include "entity/save_game.h"
#include "level/level_hooks.h"

namespace vk2::ai::test {
namespace {

// Runs the character code against small spawned worlds and compares exact numbers: headings in
// degrees, scaled damage, stored bytes, class indices. Two helpers turn headings into directions
// and back for the turning tests. The hit box tests share a fixture that gives one character two
// physics bodies with different damage scales. Clocks, hooks, console switches and the debug queue
// are global state, so tests set the values they depend on before the call under test.
constexpr float kPi = 3.14159265f;

// Heading 0 looks down -z and positive angles turn toward +x. The result of atan2 stays within
// -180 to 180, so a facing of 190 reads as -170.
float HeadingOf(BaseEntity* e) {
    const Vec3 d = e->GetDirection();
    return std::atan2(d.x, -d.z) * 180.0f / kPi;
}

// The inverse of HeadingOf, a level unit vector: 90 gives (1, 0, 0).
Vec3 AtHeading(float degrees) {
    const float a = degrees * kPi / 180.0f;
    return Vec3{std::sin(a), 0.0f, -std::cos(a)};
}

using BaseCharacterTest = CharacterTest;

TEST_F(BaseCharacterTest, EyesAimPointAndViewConeComeFromTheDef) {
    MakeModel({{-1, {}, {}}, {0, {0, 1.7f, 0.1f}, {}}}, "m");
    ASSERT_TRUE(CharacterDefs(R"(
        tall = { class = 'TestCharacter', eye_offset = 1.8 },
        wide = { class = 'TestCharacter', view_segment = 360 },
        eyed = { class = 'TestCharacter', model = 'm', eye_bone = 'B1' },
        blind = { class = 'TestCharacter', model = 'm', eye_bone = 'nose' },
    )"));
    // The human hull's defaults: the eyes at its height, the controller
    // 0.75 + 0.15 below the centre.
    TestCharacter* plain = Hero({0, 0, 0});
    EXPECT_FLOAT_EQ(plain->m_eyeOffset, 1.5f);
    EXPECT_NEAR(plain->m_compensationalTranslationDown.y, -0.9f, 1e-6f);
    // The cosine of half the default 180 degree segment, cos 90.
    EXPECT_NEAR(plain->m_halfAngleCos, 0.0f, 1e-6f);
    EXPECT_EQ(plain->m_eyeBone, -1);

    TestCharacter* tall = Hero({0, 10, 0}, "tall");
    EXPECT_NEAR(tall->GetCenter().y, 11.44f, 1e-4f);
    // The eye position is worked out for the point passed in, not for where the character stands:
    // 1 + 1.8.
    EXPECT_NEAR(tall->EyePositionAt({3, 1, 0}).y, 2.8f, 1e-5f);

    // 360 degrees: everything but straight behind; 180: the front half.
    TestCharacter* wide = Hero({0, 0, 0}, "wide");
    EXPECT_FLOAT_EQ(wide->m_halfAngleCos, -1.0f);
    // Just off the line straight behind, which even the full circle might leave out through
    // rounding.
    BaseEntity* behind = Place("floor", {0.2f, 0, 5});
    // About 72 degrees to the side on the ground plan, so inside a half angle of 90.
    BaseEntity* ahead = Place("floor", {3, 0, -1});
    EXPECT_TRUE(BaseCharacter::IsInViewCone(wide, behind));
    EXPECT_TRUE(BaseCharacter::IsInViewCone(plain, ahead));
    EXPECT_FALSE(BaseCharacter::IsInViewCone(plain, behind));

    // The eye bone by name, case aside; a name the model lacks: none.
    TestCharacter* eyed = Hero({0, 0, 0}, "eyed");
    EXPECT_EQ(eyed->m_eyeBone, 1);
    const Vec3 eye = eyed->GetEyePosition();
    EXPECT_NEAR(eye.y, 1.7f, 1e-5f);
    // The hero stands at the origin, so its eye position is also the bone's offset, and moving the
    // point by 5 moves the eye by 5.
    EXPECT_NEAR(eyed->EyePositionAt({5, 0, 0}).x, 5.0f + eye.x, 1e-5f);
    TestCharacter* blind = Hero({0, 0, 0}, "blind");
    EXPECT_EQ(blind->m_eyeBone, -1);
    // Without the bone the eyes fall back to the default offset of 1.5.
    EXPECT_NEAR(blind->GetEyePosition().y, 1.5f, 1e-6f);
}

TEST_F(BaseCharacterTest, TurnsTowardDirections) {
    ASSERT_TRUE(CharacterDefs());
    TestCharacter* hero = Hero({1, 2, 3});
    // The turning calls take no frame time as an argument, so the expected angles below all rest
    // on this value.
    GameClock::delta = 0.02f;
    ASSERT_NEAR(HeadingOf(hero), 0.0f, 1e-4f);

    // A time at or below the frame time turns all the way at once.
    hero->RotateToDirectionSmooth(AtHeading(90), 0.02f);
    EXPECT_NEAR(HeadingOf(hero), 90.0f, 1e-3f);
    // Otherwise the part of the way that the frame is of the time.
    hero->RotateToDirectionSmooth(AtHeading(0), 0.2f);
    // 0.02 of 0.2 is a tenth of the way: 90 - 9 = 81.
    EXPECT_NEAR(HeadingOf(hero), 81.0f, 1e-3f);
    hero->FaceDirection(AtHeading(0));
    EXPECT_NEAR(HeadingOf(hero), 0.0f, 1e-4f);

    // 190 degrees round is 170 the other way.
    hero->RotateToDirectionSmooth(AtHeading(190), 0.01f);
    EXPECT_NEAR(HeadingOf(hero), -170.0f, 1e-3f);
    hero->FaceDirection(AtHeading(0));

    // At a rate: 90 degrees a second for 0.02 s is 1.8 degrees, either way.
    hero->RotateToDirection(AtHeading(90), 90.0f);
    EXPECT_NEAR(HeadingOf(hero), 1.8f, 1e-3f);
    hero->FaceDirection(AtHeading(0));
    hero->RotateToDirection(AtHeading(190), 90.0f);
    // The short way to 190 runs through negative headings, so the step of 1.8 has its sign turned.
    EXPECT_NEAR(HeadingOf(hero), -1.8f, 1e-3f);
    // The position stays through every turn.
    const Vec3 p = hero->GetPos();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
}

TEST_F(BaseCharacterTest, DirectionsWithoutAHeadingKeepTheFacing) {
    ASSERT_TRUE(CharacterDefs());
    TestCharacter* hero = Hero({0, 0, 0});
    hero->FaceDirection(AtHeading(30));
    const Matrix44 before = hero->GetWorldTransform();
    // No length, not a number, and infinite: none of them can be normalised to a heading.
    const Vec3 broken[] = {{0, 0, 0}, {NAN, 0, 1}, {0, INFINITY, 0}};
    for (const Vec3& d : broken) {
        hero->FaceDirection(d);
        hero->RotateToDirectionSmooth(d, 0.5f);
        hero->RotateToDirection(d, 90.0f);
    }
    // A target straight above or below has no heading to turn to.
    hero->RotateToDirectionSmooth({0, 1, 0}, 0.0f);
    hero->RotateToDirection({0, -1, 0}, 90.0f);
    const Matrix44& after = hero->GetWorldTransform();
    // The whole matrix is compared, so a NaN in any axis or in the position fails too.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(after.m[r][c], before.m[r][c]) << r << "," << c;

    // A look from the eye at the eye itself has no direction either.
    Vec3 look{7, 7, 7};
    EXPECT_FALSE(BaseCharacter::LookDirection({1, 2, 3}, {1, 2, 3}, look));
    EXPECT_FALSE(BaseCharacter::LookDirection({1, 2, 3}, {NAN, 2, 3}, look));
    EXPECT_FLOAT_EQ(look.x, 7.0f);
    ASSERT_TRUE(BaseCharacter::LookDirection({1, 2, 3}, {1, 2, 7}, look));
    // The offset (0, 0, 4) comes back at unit length.
    EXPECT_FLOAT_EQ(look.z, 1.0f);
}

TEST_F(BaseCharacterTest, DieKillsOnceAlongTheBackAxis) {
    ASSERT_TRUE(CharacterDefs());
    TestCharacter* hero = Hero({0, 0, 0});
    // Turned away from the start so that a direction fixed in world space would fail: facing +x,
    // the back axis is -x.
    hero->FaceDirection(AtHeading(90));
    ASSERT_TRUE(hero->AcceptEvent("Die", nullptr, nullptr, Variant{}));
    // The second event must add no further kill.
    hero->AcceptEvent("Die", nullptr, nullptr, Variant{});
    ASSERT_EQ(hero->kills.size(), 1u);
    const DamageInfo& info = hero->kills[0];
    EXPECT_FLOAT_EQ(info.amount, 100.0f);
    EXPECT_EQ(info.type, DamageType::kGeneric);
    EXPECT_EQ(info.attacker, nullptr);
    EXPECT_EQ(info.inflictor, nullptr);
    EXPECT_EQ(info.body, nullptr);
    const Vec3 back = hero->GetWorldTransform().GetRow(2);
    EXPECT_NEAR(info.direction.x, back.x, 1e-6f);
    EXPECT_NEAR(info.direction.z, back.z, 1e-6f);
    EXPECT_TRUE(hero->HasFlag(EntityFlags::kDead));
}

TEST_F(BaseCharacterTest, OnlyAnElevatorIsKeptAsOneAndLendsItsVelocity) {
    ASSERT_TRUE(CharacterDefs());
    TestCharacter* hero = Hero({0, 0, 0});
    BaseEntity* floor = Place("floor", {0, -1, 0});
    auto* lift = static_cast<FakeElevator*>(m_container->SpawnEntityByDefName("elevator", "lift"));
    ASSERT_NE(lift, nullptr);

    // An entity of another class is not stored, and the handle stays empty.
    hero->SetElevator(floor, {0, 1, 0}, 0);
    EXPECT_EQ(hero->m_elevator, kNoEntity);
    hero->SetElevator(lift, {0, 1, 0}, 0);
    EXPECT_EQ(hero->m_elevator, lift->GetHandle());

    // Without the elevators' hook nothing is lent.
    hero->m_elevMemory = {9, 9, 9};
    hero->UpdateElevatorVelocity();
    EXPECT_FLOAT_EQ(hero->m_elevMemory.y, 0.0f);
    lift->velocity = {0, 2, 0};
    // The hook stands in for the elevator code and reads the fake's velocity field.
    SetElevatorVelocityHook([](BaseEntity* e) { return static_cast<FakeElevator*>(e)->velocity; });
    hero->UpdateElevatorVelocity();
    EXPECT_FLOAT_EQ(hero->m_elevMemory.y, 2.0f);
    // A handle that no longer names the elevator: zero.
    lift->Remove();
    m_container->DeleteRemovedEntities();
    hero->UpdateElevatorVelocity();
    EXPECT_FLOAT_EQ(hero->m_elevMemory.y, 0.0f);
    hero->SetElevator(nullptr, {}, 0);
    EXPECT_EQ(hero->m_elevator, kNoEntity);
}

// A character with two hit boxes: bodies[0] belongs to Body with scale 1, bodies[1] to Head with
// scale 2.5. The model is made before the def and the character that name it, and the bodies
// before they are attached.
class HitBoxTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        AnimModel& model = MakeModel({{-1, {}, {}}, {0, {0, 1.6f, 0}, {}}}, "m");
        model.model.hitBoxCount = 2;
        model.model.hitBoxes[0].bone = 0;
        model.model.hitBoxes[0].boneName = "Body";
        model.model.hitBoxes[1].bone = 1;
        model.model.hitBoxes[1].boneName = "Head";
        model.model.hitBoxes[1].halfExtents[0] = model.model.hitBoxes[1].halfExtents[1] =
            model.model.hitBoxes[1].halfExtents[2] = 0.2f;
        ASSERT_TRUE(CharacterDefs("modelled = { class = 'TestCharacter', model = 'm' },"));
        hero = Hero({0, 0, 0}, "modelled");
        ASSERT_NE(hero, nullptr);
        PhysicsBodyParams params;
        for (int i = 0; i < 2; ++i) {
            // The spheres sit at x 0 and x 3, 5 up and clear of the hero. The melee test aims at
            // the second one by this position. Both start in collision group 7.
            bodies[i] = PhysicsWorld::CreateSphere(Matrix44{}, {float(i) * 3, 5, 0}, 0.2f, 7, params);
            ASSERT_NE(bodies[i], nullptr);
        }
        ASSERT_TRUE(hero->AddHitBox(bodies[0], 0, 1.0f));
        ASSERT_TRUE(hero->AddHitBox(bodies[1], 1, 2.5f));
        // The timed boxes are a global list, so leftovers of another test would upset the counts.
        ClearTimedDebugBoxes();
    }
    void TearDown() override {
        cvars::ai_debugHitBoxes.SetInt(0);
        ClearTimedDebugBoxes();
        // The queue that a test installs is a local of that test and is gone by now, so the global
        // pointer is dropped before the base class tears down.
        DebugDraw::Set(nullptr);
        CharacterTest::TearDown();
    }
    // The amount of 10 makes the scale easy to read from the result: a scale of 2.5 gives 25. Init
    // takes no body, so it is set afterwards.
    static DamageInfo Hit(PhysicsObject* body, uint32_t type = DamageType::kBullet) {
        DamageInfo info;
        info.Init(nullptr, nullptr, 10.0f, type);
        info.body = body;
        return info;
    }
    TestCharacter* hero = nullptr;
    PhysicsObject* bodies[2] = {};
};

TEST_F(HitBoxTest, TheBodyStruckScalesTheDamage) {
    DamageInfo head = Hit(bodies[1]);
    // The return value is the index of the hit box struck, -1 when no scaling took place. The
    // amount is changed in place.
    EXPECT_EQ(hero->ScaleDamageByHitBox(head), 1);
    EXPECT_FLOAT_EQ(head.amount, 25.0f);

    struct Case {
        const char* name;
        PhysicsObject* body;
        uint32_t type;
    };
    PhysicsBodyParams params;
    // Same size and group as the hero's own bodies, so only its identity can tell it apart.
    PhysicsObject* foreign = PhysicsWorld::CreateSphere(Matrix44{}, {9, 5, 0}, 0.2f, 7, params);
    const Case unscaled[] = {
        {"ignores the scale", bodies[1], DamageType::kBullet | DamageType::kIgnoreDamageScale},
        {"names no body", nullptr, DamageType::kBullet},
        {"names another body", foreign, DamageType::kBullet},
    };
    for (const Case& c : unscaled) {
        DamageInfo info = Hit(c.body, c.type);
        EXPECT_EQ(hero->ScaleDamageByHitBox(info), -1) << c.name;
        EXPECT_FLOAT_EQ(info.amount, 10.0f) << c.name;
    }
}

TEST_F(HitBoxTest, TheDebugSwitchPrintsAndShowsTheBoxForAFifthOfASecond) {
    cvars::ai_debugHitBoxes.SetInt(1);
    LogCapture log;
    // The box is recorded at 4.0 and lasts 0.2 s: still drawn at 4.1, gone at 4.21.
    GameClock::gameTime = 4.0f;
    DamageInfo head = Hit(bodies[1]);
    hero->ScaleDamageByHitBox(head);
    ASSERT_EQ(log.Console().size(), 1u);
    EXPECT_EQ(log.Console()[0], "HitBox: Head, Damage scale: 2.500");

    auto queue = std::make_unique<DebugDraw>();
    DebugDraw::Set(queue.get());
    GameClock::gameTime = 4.1f;
    DrawTimedDebugBoxes();
    ASSERT_EQ(queue->Count(), 1);
    EXPECT_EQ(queue->At(0).colour, 0xff00ff00u);
    EXPECT_EQ(queue->At(0).kind, kDebugBox);
    // Placed at the head bone, of the record's size.
    EXPECT_NEAR(queue->At(0).shape[7], 1.6f, 1e-5f);
    EXPECT_NEAR(queue->At(0).shape[9], 0.2f, 1e-5f);
    // Emptied so that a count of 0 after the next draw means that nothing was added.
    queue->Clear();
    GameClock::gameTime = 4.21f;
    DrawTimedDebugBoxes();
    EXPECT_EQ(queue->Count(), 0);
    // The expired box has left the list, not merely been skipped by the drawing.
    EXPECT_EQ(TimedDebugBoxCount(), 0);
}

// Set by the pre-step hook below: the character whose boxes it switches.
BaseCharacter* g_switchedInStep = nullptr;
// Counts the hook's calls. Without it, unchanged groups could also mean that the hook never ran.
int g_preSteps = 0;

TEST_F(HitBoxTest, SwitchingGroupsKeepsGravityAndWaitsOutTheStep) {
    // A value of its own for one body. Bullet's addRigidBody gives a dynamic body the world's
    // gravity, so a group switch that takes the body out and adds it again would lose the -3
    // unless it is put back.
    bodies[1]->GetBody()->setGravity(btVector3(0, -3, 0));
    hero->SetHitBoxesEnabled(false);
    // Disabled bodies move to group 2, and enabling returns them to group 7 with that group's
    // mask. GetGroup gives the bit, not the number.
    for (PhysicsObject* body : bodies) EXPECT_EQ(body->GetGroup(), 1u << 2);
    EXPECT_FLOAT_EQ(bodies[1]->GetBody()->getGravity().y(), -3.0f);
    hero->SetHitBoxesEnabled(true);
    for (PhysicsObject* body : bodies) {
        EXPECT_EQ(body->GetGroup(), 1u << 7);
        EXPECT_EQ(body->GetMask(), PhysicsWorld::GetCollisionGroupMask(7));
    }
    EXPECT_FLOAT_EQ(bodies[1]->GetBody()->getGravity().y(), -3.0f);

    // Inside the simulation step the call does nothing.
    g_switchedInStep = hero;
    // Starts from the hooks in place and replaces only the pre-step one. The lambda captures
    // nothing, which is why it works through the two globals above.
    PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
    hooks.preStep = [] {
        ++g_preSteps;
        g_switchedInStep->SetHitBoxesEnabled(false);
    };
    PhysicsWorld::SetHooks(hooks);
    PhysicsWorld::Step(PhysicsWorld::kSubStep);
    PhysicsWorld::FetchResult();
    // Back to empty hooks, so later steps no longer touch this hero through the global pointer.
    PhysicsWorld::SetHooks(PhysicsWorldHooks{});
    EXPECT_GT(g_preSteps, 0);
    // Still group 7 after the step: the request made inside it was dropped, not put off until the
    // end.
    for (PhysicsObject* body : bodies) EXPECT_EQ(body->GetGroup(), 1u << 7);

    // Removed, the boxes leave the count.
    hero->RemoveHitBoxes();
    EXPECT_EQ(hero->GetHitBoxCount(), 0u);
    DamageInfo head = Hit(bodies[1]);
    // The body itself still exists, but the hero no longer knows it and treats it like a foreign
    // one.
    EXPECT_EQ(hero->ScaleDamageByHitBox(head), -1);
}

// The player character as the melee code reaches it.
class PlayerHooks : public PlayerCharacterHooks {
public:
    // Keeps a plain pointer that it does not own. Only Entity matters to the test; the other
    // answers are inert.
    explicit PlayerHooks(BaseEntity* player) : m_player(player) {}
    BaseEntity* Entity() override { return m_player; }
    bool IsDead() override { return false; }
    bool HasMeleeWeapon() override { return false; }
    bool HasRangedWeapon() override { return false; }
    void GiveWeapon(const char*) override {}
    void FillAmmo() override {}
    float Energy() override { return 0.0f; }
    float MaxEnergy() override { return 0.0f; }
    void SetEnergy(float) override {}
    void AddGrenades(int) override {}
    void SetAbility(int, bool) override {}

private:
    BaseEntity* m_player;
};

TEST_F(HitBoxTest, AMeleeStrikeNamesTheBodyItStruck) {
    hero->SetHealth(100.0f);
    hero->SetFlag(EntityFlags::kDamageable, true);
    // The owner links the struck body to the entity that takes the damage.
    bodies[1]->m_owner = hero;
    BaseEntity* attacker = Place("floor", {0, -5, 0});
    MeleeAttack swing;
    swing.owner = attacker;
    swing.damage = 4.0f;
    swing.SetBox({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
    // The swing starts with its box spanning z 1.5 to 2.5, clear of the sphere of radius 0.2 at z
    // 0. The update moves it onto the sphere, so the hit comes from the motion.
    swing.Start(1.0f, Matrix44::FromTranslation({3, 5, 2}));
    EXPECT_EQ(swing.Update(Matrix44::FromTranslation({3, 5, 0}), 0.05f, DamageType::kSword, "sword", 1.0f, attacker),
              1);
    ASSERT_EQ(hero->damage.size(), 1u);
    EXPECT_EQ(hero->damage[0].body, bodies[1]);
    // Scaled on a copy, leaving the recorded damage alone: 4 times 2.5 is 10.
    DamageInfo scaled = hero->damage[0];
    EXPECT_EQ(hero->ScaleDamageByHitBox(scaled), 1);
    EXPECT_FLOAT_EQ(scaled.amount, 10.0f);

    // The player is whom the player's hooks name: struck once a swing,
    // whatever the hit list holds.
    MeleeAttack other;
    other.playerStruck = true;
    // No hooks name a player yet, so the hero counts as an ordinary entity and is looked up in the
    // hit list, which is empty.
    EXPECT_FALSE(other.WasHit(hero));
    PlayerHooks player(hero);
    SetPlayerCharacterHooks(&player);
    EXPECT_TRUE(other.WasHit(hero));
    // The hooks object is local to this test, so the global pointer to it must not outlive it.
    SetPlayerCharacterHooks(nullptr);
    bodies[1]->m_owner = nullptr;
}

TEST_F(BaseCharacterTest, WithoutAControllerThePhysicsStateIsOneZeroByte) {
    ASSERT_TRUE(CharacterDefs());
    TestCharacter* hero = Hero({0, 0, 0});
    SaveGame save;
    hero->SavePhysicsState(save);
    // A marker behind the state: one byte and a four-byte integer make the size of 5.
    save.WriteInt(77);
    ASSERT_EQ(save.Size(), 5u);
    EXPECT_EQ(save.Bytes()[0], 0u);
    save.SetReadPos(0);
    hero->LoadPhysicsState(save);
    // Loading must use up exactly the byte that saving wrote, or the marker and whatever follows
    // in an image would be read out of step.
    EXPECT_EQ(save.ReadPos(), 1u);
    int32_t next = 0;
    EXPECT_TRUE(save.ReadInt(next));
    EXPECT_EQ(next, 77);
    // An image that ends before the byte is left alone.
    SaveGame empty;
    empty.SetReadPos(0);
    hero->LoadPhysicsState(empty);
    EXPECT_EQ(empty.ReadPos(), 0u);
}

TEST_F(BaseCharacterTest, TheLevelsAskTheCharacterType) {
    ASSERT_TRUE(CharacterDefs());
    TestCharacter* hero = Hero({0, 0, 0});
    BaseEntity* floor = Place("floor", {0, -1, 0});
    EXPECT_EQ(LevelCharacterType(hero), 1);
    EXPECT_EQ(LevelCharacterType(floor), -1);
    // Null gets the same answer as an entity that is no character.
    EXPECT_EQ(LevelCharacterType(nullptr), -1);
    EXPECT_FLOAT_EQ(hero->GetVisibilityScale(), 1.0f);
    // The descriptor: twelve saved members and the action.
    EXPECT_EQ(BaseCharacter::StaticClassDesc().count, 13);
    EXPECT_NE(FindDescEntry(&BaseCharacter::StaticClassDesc(), "Die"), nullptr);
}

// A class the fixed table lacks.
ClassInfo g_appended("AppendedCharacterState", 0, nullptr, &DestroyClassInstance, &BaseEntity::s_classInfo);

TEST_F(BaseCharacterTest, AppendedRecordsComeAfterTheFixedOnesAndSurviveAReset) {
    // Noted before the append, to show later that a rebuilt table gives the fixed classes the same
    // indices.
    const int firstIndex = EntityClassAt(0)->classIndex;
    const int lastIndex = EntityClassAt(kEntityClassCount - 1)->classIndex;
    ASSERT_TRUE(AppendEntityClassRecord(g_appended));
    EXPECT_GT(g_appended.classIndex, lastIndex);
    EXPECT_EQ(FindClassInfo("AppendedCharacterState"), &g_appended);
    // Again: the same record, the same index.
    const int index = g_appended.classIndex;
    EXPECT_TRUE(AppendEntityClassRecord(g_appended));
    EXPECT_EQ(g_appended.classIndex, index);

    ResetClassRegistry();
    // A negative index marks a record as not registered.
    EXPECT_LT(g_appended.classIndex, 0);
    RegisterEntityClasses();
    EXPECT_EQ(EntityClassAt(0)->classIndex, firstIndex);
    EXPECT_EQ(EntityClassAt(kEntityClassCount - 1)->classIndex, lastIndex);
    // No second append was made: registering the classes again brings the appended record back by
    // itself, still behind the fixed ones.
    EXPECT_GT(g_appended.classIndex, lastIndex);
    EXPECT_TRUE(vk2::IsKindOf(&g_appended, &BaseEntity::s_classInfo));
}

TEST_F(BaseCharacterTest, ARecordWhoseParentIsMissingIsRefused) {
    // The parent has a registered parent of its own but is never appended, so the child's chain
    // breaks one step up.
    ClassInfo parent("UnregisteredParent", 0, nullptr, &DestroyClassInstance, &BaseEntity::s_classInfo);
    ClassInfo child("ChildOfUnregistered", 0, nullptr, &DestroyClassInstance, &parent);
    LogCapture log;
    EXPECT_FALSE(AppendEntityClassRecord(child));
    EXPECT_LT(child.classIndex, 0);
    // Must hold before back() is called, which an empty list does not allow.
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().back().find("ChildOfUnregistered"), std::string::npos);
}

}  // namespace
}  // namespace vk2::ai::test
