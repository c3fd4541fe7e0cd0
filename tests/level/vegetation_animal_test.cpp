// Plants and animals: the plant's scale and flags, its trunk bodies and its
// bending under a vehicle; the animal's states, waypoints, ramming, the
// threat a contact sets, its steering around obstacle boxes and the torques
// that stand it up.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "entity/entity_physics.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "entity/save_game.h"
#include "level/animal.h"
#include "level/blast_fixture.h"
#include "level/vegetation.h"
#include "physics/physics_object.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Radians in one degree: multiplying by it turns degrees into radians, dividing turns them back.
constexpr float kDegrees = 0.017453292f;

// A vehicle of the tests: its record's parent is "Vehicle".
class TestVehicle : public BaseEntity {
public:
    // The record is a function-local static, built on the first call, and the parent is looked up
    // at that moment. The class Vehicle therefore has to be registered before anything calls this.
    static ClassInfo& Record() {
        static ClassInfo info("EnvTestVehicle", sizeof(TestVehicle), &CreateClassInstance<TestVehicle>,
                              &DestroyClassInstance, FindClassInfo("Vehicle"));
        return info;
    }
    // Stamping the record here makes every instance count as a vehicle wherever the class record
    // and its parents are checked.
    TestVehicle() { SetClassInfo(&Record()); }
};

// The scene hook reads this on each call, so a test hides or shows the plants by assigning it,
// without installing the hook again.
bool g_drawn = true;

// Fixture with two small models, a set of entity definitions and a scene hook that answers from
// g_drawn. The helpers place entities and run their PostSpawn, and Tick drives a single animal by
// hand.
class PlantAnimalTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        // This comes after the base SetUp, and has to precede Defs, whose vehicle entry names the
        // class.
        RegisterClassInfo(TestVehicle::Record());
        AnimModel& plant = MakeModel({{}, {0, {0, 1, 0}, {}}}, "plant");
        // This sequence is what makes plants with this model flexible by default. The rock model
        // below has none.
        plant.Add({"fall", Vegetation::kActivityFall, 0.5f, {Turn(1, Quat::FromAxisAngle({1, 0, 0}, 1.2f))}});
        // The plant is 1 wide and 3 high with its foot at zero. The scale tests measure against
        // these numbers.
        const float b[6] = {-0.5f, 0.0f, -0.5f, 0.5f, 3.0f, 0.5f};
        std::memcpy(plant.model.bounds, b, sizeof b);
        MakeModel({{}, {0, {0, 1, 0}, {}}}, "rock");
        AnimModel& beast = MakeModel({{}}, "beast");
        // One sequence for each activity that the states may ask for, so that an expected activity
        // is never missing from the model.
        for (int activity : {1, Animal::kActivityWalk, Animal::kActivityRotLeft, Animal::kActivityRotRight,
                             Animal::kActivityStandAttack, Animal::kActivityAggressiveIdle})
            beast.Add({"a" + std::to_string(activity), activity, 1.0f});
        // The plant entries differ in one respect each: flexible by its model, switched off by the
        // def, made solid, without a fall sequence, and with both flags forced on.
        ASSERT_TRUE(Defs(R"(
            plant = { class = 'Vegetation', model = 'plant', trunk_radius = 0.25, trunk_len = 3 },
            stiff_plant = { class = 'Vegetation', model = 'plant', flexible = false },
            hard_plant = { class = 'Vegetation', model = 'plant', hard_physic = true, trunk_radius = 0.5 },
            rock_plant = { class = 'Vegetation', model = 'rock' },
            torn_plant = { class = 'Vegetation', model = 'rock', hard_physic = true, flexible = true },
            vehicle = { class = 'EnvTestVehicle', physics = { solid_type = 2, mass = 100 } },
            animal = { class = 'Animal', model = 'beast', physics = { mass = 200 },
                       phys_box_min = { -1, 0, -2 }, phys_box_max = { 1, 1.5, 2 } },
        )"));
        EntitySceneHooks scene;
        scene.drawnThisFrame = [](uint16_t, uint32_t) { return g_drawn; };
        SetEntitySceneHooks(scene);
        g_drawn = true;
        GetEntityViewWorld().SetEditor(false);
    }
    void TearDown() override {
        // The entities go while the hooks and the world of the base fixture still exist, and only
        // then are those reset.
        m_container->Clear();
        SetEntitySceneHooks({});
        LevelWorldTest::TearDown();
    }
    Vegetation* Plant(const char* def, const Vec3& at = {}) {
        auto* p = SpawnAs<Vegetation>(def);
        // ASSERT macros need a function returning void, so this helper expects and then returns
        // null by hand.
        EXPECT_NE(p, nullptr) << def;
        if (!p) return nullptr;
        p->SetPosition(at);
        EXPECT_TRUE(p->PostSpawn());
        return p;
    }
    TestVehicle* Vehicle(const Vec3& at) {
        // The cast relies on the vehicle entry in SetUp naming the class of TestVehicle.
        auto* v = static_cast<TestVehicle*>(Place("vehicle", at, {1, 0.5f, 2}));
        return v;
    }
    // An animal at the origin facing -z, its local bounds 2 x 4 across.
    Animal* Beast(const Vec3& at = {}) {
        auto* a = SpawnAs<Animal>("animal");
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        a->SetPosition(at);
        // These bounds equal the physics box in the definition, and they are set before PostSpawn
        // runs.
        a->SetLocalBounds({-1, 0, -2}, {1, 1.5f, 2});
        EXPECT_TRUE(a->PostSpawn());
        return a;
    }
    static int State(const Animal* a) {
        // The head of the queue is the running state. An animal that has not thought yet may have
        // none, which reads as -1.
        const auto* head = a->m_stateThread.QueueHead();
        return head ? head->stateId : -1;
    }
    static void Tick(Animal* a, float dt = 0.05f) {
        // The clock moves before Think, because the animal's timers are absolute game times. Only
        // this one animal is updated.
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        a->Think();
    }
};

TEST_F(PlantAnimalTest, ScaleIsClampedAndScalesTheBounds) {
    Vegetation* plant = Plant("plant");
    struct Case {
        const char* text;
        float stored;
    };
    // The scale is held between 0.1 and 128. The same plant runs through all cases, so the bounds
    // must start from the model each time: after 128 the scale 0.1 has to give a height of 0.3,
    // not a tenth of the previous height.
    for (const Case& c : {Case{"200", 128.0f}, Case{"0", 0.1f}, Case{"-3", 0.1f}, Case{"2", 2.0f}}) {
        ASSERT_TRUE(plant->SetProperty("scale", c.text));
        EXPECT_FLOAT_EQ(plant->m_scale, c.stored) << c.text;
        Vec3 lo, hi;
        plant->GetLocalBounds(lo, hi);
        EXPECT_FLOAT_EQ(hi.y, 3.0f * c.stored) << c.text;
        EXPECT_FLOAT_EQ(lo.x, -0.5f * c.stored) << c.text;
    }
}

TEST_F(PlantAnimalTest, FlagsFollowTheDefAndTheFallSequence) {
    struct Case {
        const char* def;
        bool flexible, hard;
    };
    const Case cases[] = {
        {"plant", true, false},        // a FALL sequence makes it flexible
        {"stiff_plant", false, false},  // unless the def says otherwise
        {"hard_plant", false, true},
        {"rock_plant", false, false},  // no FALL sequence
    };
    // The capture opens before the first plant is made, because the flags are judged while the
    // plants spawn.
    LogCapture log;
    // The vegetation's own messages (the test models have no skins).
    const auto errors = [&log] {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines(LogLevel::ERROR))
            if (line.find("Vegetation") != std::string::npos) out.push_back(line);
        return out;
    };
    for (const Case& c : cases) {
        Vegetation* p = Plant(c.def);
        EXPECT_EQ(p->IsFlexible(), c.flexible) << c.def;
        EXPECT_EQ(p->IsHardPhysic(), c.hard) << c.def;
    }
    // The four valid plants are silent, so the single message expected below belongs to
    // torn_plant.
    EXPECT_TRUE(errors().empty());
    Vegetation* torn = Plant("torn_plant");
    // The conflict is only reported. Both flags stay set, so later code may meet a plant that is
    // flexible and hard at once.
    EXPECT_TRUE(torn->IsFlexible());
    EXPECT_TRUE(torn->IsHardPhysic());
    EXPECT_EQ(errors(),
              (std::vector<std::string>{
                  "'torn_plant' Vegetation can not have both flags 'flexible' and 'hard_physic' at the same time"}));
}

TEST_F(PlantAnimalTest, FlexibleTrunkIsATouchOnlyCapsuleAndAHardOneSolid) {
    Vegetation* soft = Plant("plant", {2, 0, 0});
    ASSERT_TRUE(soft->CreatePhysics());
    PhysicsObject* body = soft->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    // The soft trunk has its own collision group and no contact response, so a vehicle is noticed
    // but not stopped by it. The hard trunk below uses another group and does respond.
    EXPECT_EQ(body->GetCollisionGroup(), Vegetation::kFlexibleGroup);
    EXPECT_TRUE(body->IsNoContactResponse());
    Vec3 centre;
    body->GetPosition(centre);
    EXPECT_TRUE(Near(centre, {2, 1.5f, 0}, 1e-4f));  // half the trunk above the plant

    Vegetation* hard = Plant("hard_plant");
    ASSERT_TRUE(hard->CreatePhysics());
    ASSERT_NE(hard->GetPhysicsObject(), nullptr);
    EXPECT_EQ(hard->GetPhysicsObject()->GetCollisionGroup(), Vegetation::kHardGroup);
    EXPECT_FALSE(hard->GetPhysicsObject()->IsNoContactResponse());

    Vegetation* rock = Plant("stiff_plant");
    // A plant that is neither flexible nor hard needs no trunk: the call succeeds and there is
    // still no body. A caller must not take success as proof that there is one.
    EXPECT_TRUE(rock->CreatePhysics());
    EXPECT_EQ(rock->GetPhysicsObject(), nullptr);
}

TEST_F(PlantAnimalTest, VehicleBendsADrawnPlantOnceAndItLeavesTheUpdateList) {
    Vegetation* plant = Plant("plant");
    EXPECT_FALSE(plant->HasFlag(EntityFlags::kUpdating));
    TestVehicle* car = Vehicle({-5, 0, 0});
    BaseEntity* box = Place("box", {0, 0, -5});

    // A touch while the plant is not drawn has no effect, and it does not use up the one bend
    // either: the same car bends the plant further down.
    g_drawn = false;
    plant->StartTouch(car);
    EXPECT_FALSE(plant->IsBent());
    EXPECT_EQ(plant->GetCurrentActivity(), kActivityNone);

    g_drawn = true;
    plant->StartTouch(box);  // not a vehicle
    EXPECT_FALSE(plant->IsBent());
    plant->StartTouch(car);
    EXPECT_TRUE(plant->IsBent());
    EXPECT_EQ(plant->GetCurrentActivity(), Vegetation::kActivityFall);
    // The plant joins the update list only now, since the fall sequence has to be advanced frame
    // by frame.
    EXPECT_TRUE(plant->HasFlag(EntityFlags::kUpdating));
    // Away from the car (+x) against the facing (-z): a quarter turn.
    EXPECT_NEAR(std::fabs(plant->m_poseParameters[rend::kPoseMoveYaw]), 90.0f, 1e-3f);
    // At most 40 frames of 0.05, or 2 seconds, are run. A plant that never finished would fail the
    // next check instead of looping for ever.
    for (int i = 0; i < 40 && plant->HasFlag(EntityFlags::kUpdating); ++i) Frame(0.05f);
    EXPECT_FALSE(plant->HasFlag(EntityFlags::kUpdating));
    // The fall activity is kept after the updates stop, so the plant stays down in its last pose.
    EXPECT_EQ(plant->GetCurrentActivity(), Vegetation::kActivityFall);
    EXPECT_TRUE(plant->IsActivityDone());
    // Never again.
    plant->StartTouch(car);
    EXPECT_FALSE(plant->HasFlag(EntityFlags::kUpdating));
}

TEST_F(PlantAnimalTest, LoadedPlantTakesItsScaleAgain) {
    Vegetation* saved = Plant("plant");
    ASSERT_TRUE(saved->SetProperty("scale", "3"));
    SaveGame save;
    save.Begin();
    saved->SaveRuntime(save);
    Vegetation* loaded = Plant("plant");
    // Wrong bounds are put in before loading. The height of 9 found afterwards, 3 of the model
    // times the scale 3, shows that LoadRuntime works the bounds out again.
    loaded->SetLocalBounds({-1, -1, -1}, {1, 1, 1});
    // The buffer is read back directly from just behind the header, so this test needs neither
    // Finish nor CheckHeader.
    save.SetReadPos(SaveGame::kHeaderSize);
    loaded->LoadRuntime(save);
    EXPECT_FLOAT_EQ(loaded->m_scale, 3.0f);
    Vec3 lo, hi;
    loaded->GetLocalBounds(lo, hi);
    EXPECT_FLOAT_EQ(hi.y, 9.0f);
}

TEST_F(PlantAnimalTest, IdleLastsThreeToFiveSecondsAndAnEmptyPatrolReturnsAtOnce) {
    // Fixed seeds vary the random wait and still give the same waits on every run.
    for (uint32_t seed : {1u, 7u, 99u}) {
        plat::SeedRandom(seed);
        Animal* a = Beast();
        Tick(a);
        ASSERT_EQ(State(a), Animal::kStateIdle);
        EXPECT_EQ(a->GetCurrentActivity(), kActivityIdle);
        // The timer holds the game time at which the wait ends, so the length is what remains
        // after the tick that started it.
        const float wait = a->m_decisionTimer - GameClock::gameTime;
        EXPECT_GE(wait, 3.0f);
        EXPECT_LE(wait, 5.0f);
        // Past the timer: Patrol, whose empty path sends it back at once.
        GameClock::gameTime = a->m_decisionTimer;
        // One Think has to carry the animal through Patrol and back. A fresh wait of at least 3
        // seconds shows that Idle was entered anew and did not just go on with the old timer.
        Tick(a);
        EXPECT_EQ(State(a), Animal::kStateIdle);
        EXPECT_GE(a->m_decisionTimer - GameClock::gameTime, 3.0f);
        a->Remove();
    }
}

TEST_F(PlantAnimalTest, PatrolDropsReachedWaypointsAndWalksTowardTheNext) {
    Animal* a = Beast();
    NavPath& path = a->m_path;
    // The path is stored backwards: the goal is at index 0 and the next waypoint at count - 1, so
    // reaching a waypoint shortens the array from its end.
    path.count = 3;
    path.points[0] = NavPoint{0, 0, -30, -1, 30, 0};  // the goal
    path.points[1] = NavPoint{0, 0, -1.5f, 12, 1.5f, 0};
    // This point is about 0.71 away, the root of 0.5 x 0.5 + 0.5 x 0.5. It comes last in the array
    // and is dropped first.
    path.points[2] = NavPoint{0.5f, 0, 0.5f, 11, 2.0f, 0};  // reached: within 1 of the animal
    Tick(a);
    GameClock::gameTime = a->m_decisionTimer;
    Tick(a);
    // Both near points are dropped, the last passed node is the later one.
    EXPECT_EQ(State(a), Animal::kStatePatrol);
    EXPECT_EQ(path.count, 1u);
    // Node 11 is popped before node 12, so 12 remains as the last one passed, and the goal is the
    // only point left.
    EXPECT_EQ(path.lastPassedNode, 12);
    EXPECT_EQ(a->GetCurrentActivity(), Animal::kActivityWalk);
    EXPECT_TRUE(Near(a->m_steerDirection, {0, 0, -1}, 1e-4f));

    // A waypoint far to the left: it turns on the spot.
    path.points[0] = NavPoint{-30, 0, 0, -1, 30, 0};
    // The goal now lies a quarter turn from the facing, too far to turn while walking. The
    // mirrored goal below has to give the opposite rotation.
    Tick(a);
    EXPECT_EQ(a->GetCurrentActivity(), Animal::kActivityRotLeft);
    path.points[0] = NavPoint{30, 0, 0, -1, 30, 0};
    Tick(a);
    EXPECT_EQ(a->GetCurrentActivity(), Animal::kActivityRotRight);
    // 10 degrees to the left: it walks and turns by at most 45 a second.
    path.points[0] = NavPoint{-30 * std::sin(10 * kDegrees), 0, -30 * std::cos(10 * kDegrees), -1, 30, 0};
    const Vec3 before = a->GetDirection();
    Tick(a, 0.1f);
    EXPECT_EQ(a->GetCurrentActivity(), Animal::kActivityWalk);
    // Rounding can push the dot product of two unit vectors just above 1, where acos gives NaN, so
    // it is clamped first.
    const float turned = std::acos(std::clamp(before.Dot(a->GetDirection()), -1.0f, 1.0f)) / kDegrees;
    // At 45 degrees a second a tick of 0.1 allows 4.5 degrees, less than the 10 asked for, so the
    // limit decides the result.
    EXPECT_NEAR(turned, 4.5f, 0.05f);
}

TEST_F(PlantAnimalTest, AVehicleNineDegreesOffIsRammedAtElevenItTurns) {
    // R = 1.1 x 2 + (2 + 4) / 4 = 3.7.
    struct Case {
        float degrees;
        int activity;
    };
    for (const Case& c : {Case{9.0f, Animal::kActivityStandAttack}, Case{-9.0f, Animal::kActivityStandAttack},
                          Case{11.0f, Animal::kActivityRotLeft}, Case{-11.0f, Animal::kActivityRotRight}}) {
        Animal* a = Beast();
        const float r = c.degrees * kDegrees;
        // The car is 3.5 away, inside the reach of 3.7, so only the angle decides between ramming
        // and turning. Positive degrees put it at negative x, to the left of the animal.
        TestVehicle* car = Vehicle({-3.5f * std::sin(r), 0, -3.5f * std::cos(r)});
        a->m_threat = car->GetHandle();
        // The first tick only moves the animal into RamAttack. The activity is chosen on the
        // second, so two are needed before it is checked.
        Tick(a);
        EXPECT_EQ(State(a), Animal::kStateRamAttack) << c.degrees;
        Tick(a);
        EXPECT_EQ(a->GetCurrentActivity(), c.activity) << c.degrees;
        // Both are removed, so that the next case does not meet the car or the animal of this one.
        a->Remove();
        car->Remove();
    }
}

TEST_F(PlantAnimalTest, RamAttackEndsInIdleAfterAggressiveIdling) {
    Animal* a = Beast();
    TestVehicle* car = Vehicle({0, 0, -20});  // ahead, out of reach
    a->m_threat = car->GetHandle();
    Tick(a);
    Tick(a);
    ASSERT_EQ(State(a), Animal::kStateRamAttack);
    EXPECT_EQ(a->GetCurrentActivity(), Animal::kActivityAggressiveIdle);
    const float until = a->m_decisionTimer;
    // The timer was set one tick before this reading, so up to 0.05 of the shortest wait has gone
    // already. The allowance of 0.06 covers that and some rounding.
    EXPECT_GE(until - GameClock::gameTime, 3.0f - 0.06f);
    EXPECT_LE(until - GameClock::gameTime, 5.0f);
    Tick(a);
    EXPECT_EQ(State(a), Animal::kStateRamAttack);
    // Moving the clock to the end of the timer ends the state on the next tick without running
    // seconds of frames.
    GameClock::gameTime = until;
    Tick(a);
    EXPECT_EQ(State(a), Animal::kStateIdle);
    // The threat is dropped when the attack ends. If it stayed, the animal would go from Idle
    // straight back to ramming the same car.
    EXPECT_EQ(a->m_threat, kNoEntity);
}

TEST_F(PlantAnimalTest, AVehicleContactSetsTheThreatOnce) {
    Animal* a = Beast();
    TestVehicle* first = Vehicle({0, 0, -5});
    TestVehicle* second = Vehicle({0, 0, 5});
    BaseEntity* box = Place("box", {5, 0, 0});
    ContactEvent ev;
    ev.state = PairState::kContactBegin;
    ev.a = a;
    ev.b = box;
    // The second argument says which side of the event the animal is on: 0 when it is ev.a, 1 when
    // it is ev.b. The other side is the entity it met, and a plain box is no threat.
    a->OnContact(&ev, 0);
    EXPECT_EQ(a->m_threat, kNoEntity);
    ev.b = first;
    a->OnContact(&ev, 0);
    EXPECT_EQ(a->m_threat, first->GetHandle());
    ev.a = second;
    ev.b = a;
    // The animal is now the second party, and the other vehicle is new. A threat that is already
    // set is kept, so further contacts do not change the target in mid attack.
    a->OnContact(&ev, 1);
    EXPECT_EQ(a->m_threat, first->GetHandle());
    Tick(a);
    EXPECT_EQ(State(a), Animal::kStateRamAttack);
}

TEST_F(PlantAnimalTest, AnUnknownStateIsLogged) {
    Animal* a = Beast();
    LogCapture log;
    // No handler exists for this id. The switch has to fail with one message and must not run a
    // null handler.
    EXPECT_EQ(a->m_stateThread.SwitchStateById(9), StageResult::kFailed);
    const std::vector<std::string> errors = log.Lines(LogLevel::ERROR);
    // The size is asserted, not just expected, because the lines below index the first entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Could not find state '", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("for entity '"), std::string::npos) << errors[0];
    EXPECT_EQ(a->GetStateHandler(9), nullptr);
}

TEST_F(PlantAnimalTest, SectorsWrapModulo32AsNonNegativeIndices) {
    constexpr float kPi = 3.14159265f;
    // The full circle has 32 sectors of 11.25 degrees each, and the angle 0 falls on index 16.
    constexpr float kSector = kPi / 16.0f;
    struct Case {
        float angle;
        int floor, ceil;
    };
    // The index is the angle in sectors plus 16, rounded down or up and wrapped to 0 to 31. Half a
    // sector gives 16.5, so 16 and 17. Half a sector below -pi gives -0.5, so -1 and 0, which wrap
    // to 31 and 0; the plain % of C++ would leave the -1 negative. 3 pi gives 48 + 16 = 64, which
    // wraps to 0.
    const Case cases[] = {
        {0.0f, 16, 16},
        {0.5f * kSector, 16, 17},
        {-0.5f * kSector, 15, 16},
        {kPi - 0.5f * kSector, 31, 0},   // across the back: 31 then 0
        {-kPi + 0.5f * kSector, 0, 1},
        {-kPi - 0.5f * kSector, 31, 0},  // below -pi still non-negative
        {3.0f * kPi, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SteeringSectorFloor(c.angle), c.floor) << c.angle;
        EXPECT_EQ(SteeringSectorCeil(c.angle), c.ceil) << c.angle;
    }
}

TEST_F(PlantAnimalTest, SteeringTurnsToTheFirstClearSector) {
    const Vec3 origin{0, 0, 0};
    const Vec3 target{0, 0, -20};
    const Vec3 ahead{0, 0, -1};
    // Zero is along -z, the way the animal faces, and the sign matches the sector tests in that
    // left is positive. Clear directions come in steps of 11.25 degrees, so 22.5 is two sectors.
    const auto yaw = [](const Vec3& d) { return std::atan2(-d.x, -d.z) / kDegrees; };  // positive to the left
    const ObstacleBox small{{-0.3f, 0, -0.3f}, {0.3f, 1, 0.3f}, 0};
    const ObstacleBox wide{{-2.5f, 0, -0.3f}, {2.5f, 1, 0.3f}, 0};
    struct Case {
        const char* what;
        Vec3 at;
        ObstacleBox box;
        Vec3 previous;
        float expectedYaw;
    };
    const Case cases[] = {
        // Dead ahead: sectors 15..17 fill, both sides of i = 2 are clear and
        // equally near the previous direction; the negative side wins.
        {"small ahead", {0, 0, -10}, small, ahead, -22.5f},
        // The previous direction to the left picks the left.
        {"small ahead, came from the left", {0, 0, -10}, small, Vec3{-1, 0, -1}.GetNormalized(), 22.5f},
        // Off to the right: straight ahead is blocked, only the left is clear.
        {"wide to the right", {1.5f, 0, -5}, wide, ahead, 0.0f},
        {"beyond the target", {0, 0, -25}, small, ahead, 0.0f},
        {"behind", {0, 0, 10}, wide, ahead, 0.0f},
    };
    for (const Case& c : cases) {
        SteeringObstacle ob;
        ob.world = Matrix44::FromTranslation(c.at);
        // The obstacle points at the box inside the case and does not own it. The array of cases
        // lives longer than the call.
        ob.boxes = &c.box;
        ob.count = 1;
        const Vec3 d = SteerAround(origin, target, c.previous, &ob, 1);
        EXPECT_NEAR(d.Length(), 1.0f, 1e-4f) << c.what;
        // This case does not use its expectedYaw. It asks only for a turn to the left by a whole
        // number of sectors, however many the wide box takes up.
        if (std::string(c.what) == "wide to the right") {
            EXPECT_GT(yaw(d), 0.0f) << c.what;  // turned left, away from it
            // The small amount added before fmod keeps a yaw just under a multiple from failing:
            // 22.4995 becomes 22.5005 and leaves 0.0005, where without it the remainder would be
            // almost 11.25.
            EXPECT_EQ(std::fmod(yaw(d) + 1e-3f, 11.25f) < 2e-3f, true) << c.what << " " << yaw(d);
        } else {
            EXPECT_NEAR(yaw(d), c.expectedYaw, 1e-3f) << c.what;
        }
    }
    // Without obstacles: straight to the target.
    EXPECT_TRUE(Near(SteerAround(origin, target, ahead, nullptr, 0), ahead, 1e-5f));
}

TEST_F(PlantAnimalTest, RightingTorquesStandATippedBodyUp) {
    Animal* a = Beast({0, 10, 0});
    ASSERT_TRUE(a->CreatePhysics());
    PhysicsObject* body = a->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    Matrix44 tipped = Matrix44::FromQuat(Quat::FromAxisAngle({0, 0, 1}, 0.7f));
    tipped.SetTranslation({0, 10, 0});
    // The entity and its body are both tipped, so they agree before the first torque is worked
    // out.
    a->SetTransform(tipped);
    body->Teleport(tipped);
    const auto upY = [&] {
        Matrix44 m;
        body->GetTransform(m);
        // This is the vertical part of the body's up axis: 1 when it stands upright, and about
        // 0.76 for the tilt of 0.7 radians it starts with.
        return m.GetRow(1).y;
    };
    const float start = upY();
    float best = start;
    for (int i = 0; i < 20; ++i) {
        // The torques are applied again before each step, as they depend on how the body stands at
        // that moment.
        a->ApplyRightingTorques();
        StepPhysics(1);
        // The best value over the 20 steps counts, so a body that swings past upright and tips
        // back still passes.
        best = std::max(best, upY());
    }
    EXPECT_GT(best, start + 0.05f) << start;
}

// A light animal (a bird's body) spinning: the drag stops the spin and
// never turns it round into a growing one.
TEST_F(PlantAnimalTest, ALightSpinningAnimalStaysFinite) {
    // The same animal with a mass of 2 instead of 200. A drag that is harmless on the heavy body
    // can overshoot on this one, reverse the spin and make it grow at each step.
    ASSERT_TRUE(Defs(R"(
        bird = { class = 'Animal', model = 'beast', physics = { mass = 2 } },
    )"));
    auto* a = SpawnAs<Animal>("bird");
    ASSERT_NE(a, nullptr);
    a->SetPosition({0, 10, 0});
    a->SetLocalBounds({-0.2f, 0, -0.45f}, {0.2f, 0.65f, 0.45f});
    ASSERT_TRUE(a->CreatePhysics());
    PhysicsObject* body = a->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    body->SetAngularVelocity({3, 1, -2});
    float fastest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        a->ApplyRightingTorques();
        StepPhysics(1);
        const Vec3 w = body->GetAngularVelocity();
        // One test covers all three components, because a NaN or an infinity in any of them makes
        // the sum non-finite.
        ASSERT_TRUE(std::isfinite(w.x + w.y + w.z)) << "step " << i;
        fastest = std::max(fastest, w.Length());
    }
    // The spin starts at about 3.7, the root of 9 + 1 + 4. The limit leaves room for a short rise
    // but not for steady growth, and fastest holds the peak of all steps, not just the last value.
    EXPECT_LT(fastest, 10.0f);
}

TEST_F(PlantAnimalTest, BadTrunksAndBoxesBuildNoBody) {
    // One plant has a trunk without radius, and the box of one animal has its minimum above its
    // maximum. Each has to be refused where its body is built.
    ASSERT_TRUE(Defs(R"(
        flat_plant = { class = 'Vegetation', model = 'rock', hard_physic = true, trunk_radius = 0, trunk_len = 3 },
        inside_out = { class = 'Animal', model = 'beast', phys_box_min = { 1, 1, 1 }, phys_box_max = { -1, 0, -1 } },
    )"));
    LogCapture log;
    Vegetation* plant = Plant("flat_plant");
    // Unlike a plant that needs no trunk, this one asked for a body and cannot have it, so the
    // call returns false.
    EXPECT_FALSE(plant->CreatePhysics());
    EXPECT_EQ(plant->GetPhysicsObject(), nullptr);
    // The number is beyond the range of a float, which ends near 3.4e38. It still has to end at
    // the upper limit of 128 and not as infinity in the bounds.
    ASSERT_TRUE(plant->SetProperty("scale", "1e39"));
    EXPECT_FLOAT_EQ(plant->m_scale, 128.0f);
    auto* animal = SpawnAs<Animal>("inside_out");
    EXPECT_FALSE(animal->CreatePhysics());
    EXPECT_EQ(animal->GetPhysicsObject(), nullptr);
    // Only the messages about a missing body are counted, one for the plant and one for the
    // animal, since the test models cause other errors in the same log.
    int bodyErrors = 0;
    for (const std::string& line : log.Lines(LogLevel::ERROR))
        if (line.find("no body") != std::string::npos) ++bodyErrors;
    EXPECT_EQ(bodyErrors, 2);
}

TEST_F(PlantAnimalTest, PoppingAFreePointKeepsTheLastPassedNode) {
    NavPath path;
    EXPECT_EQ(path.lastPassedNode, -1);
    // Popping an empty path must leave the count at 0, because a step below it would make the next
    // access leave the array.
    path.PopPoint();  // empty: nothing
    EXPECT_EQ(path.count, 0u);
    path.count = 2;
    path.points[0] = NavPoint{0, 0, 0, -1, 0, 0};
    path.points[1] = NavPoint{1, 0, 0, 5, 1, 0};
    path.PopPoint();
    EXPECT_EQ(path.lastPassedNode, 5);
    // The goal is a free point with node -1. Popping it shortens the path but does not overwrite
    // node 5, so the animal still knows the last real node it passed.
    path.PopPoint();
    EXPECT_EQ(path.count, 0u);
    EXPECT_EQ(path.lastPassedNode, 5);
}

}  // namespace
}  // namespace vk2::ai::test
