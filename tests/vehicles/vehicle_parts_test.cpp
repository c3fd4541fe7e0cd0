// The vehicle part, road train and cabin classes: hit volumes, dirt and
// light parameters, the launch as debris and the cabin's headlight event.
#include "vehicle_fixture.h"
#include "entity/entity_list.h"
#include "vehicles/vehicle_parts.h"

namespace vk2::ai::test {
namespace {

// Keeps the slot and value pairs in call order, repeats included, so a test can compare a whole
// sequence. The hook set in SetUp captures nothing and reaches the one shared instance through
// Get().
struct LightParams {
    std::vector<std::pair<int, float>> set;
    static LightParams& Get() {
        static LightParams p;
        return p;
    }
};

class VehiclePartsTest : public VehicleWorldTest {
protected:
    // The base SetUp runs first because the models, defs and hook below are added to the world it
    // prepares. Nothing is spawned here; a test spawns what it needs by def name.
    void SetUp() override {
        VehicleWorldTest::SetUp();
        // The arguments are half extents, so the cube is 0.5 on a side and the plank 2 x 0.5 x
        // 0.5. Their defs share solid type and mass, which leaves size as the difference that the
        // launch test relies on.
        MakeBoxModel("cube", Vec3(0.25f, 0.25f, 0.25f));
        MakeBoxModel("plank", Vec3(1.0f, 0.25f, 0.25f));
        // p_half names one corner of the hit box, p_box both corners and a radius. p_scale gives a
        // factor per axis and p_number a single factor for the three axes. p_plain has no physics
        // table, which the launch test uses for the case without a body.
        AddDefs(R"(
            Def.p_plain = { class = 'VehiclePart', model = 'part' }
            Def.p_half = { class = 'VehiclePart', model = 'part', hit_box_min = Vec3(-1, -1, -1) }
            Def.p_box = { class = 'VehiclePart', model = 'part', hit_box_min = Vec3(-1, -2, -3), hit_box_max = Vec3(1, 2, 3),
                          hit_radius = 0.5 }
            Def.p_scale = { class = 'VehiclePart', model = 'part', hit_box_scale = Vec3(1, 2, 1) }
            Def.p_number = { class = 'VehiclePart', model = 'part', hit_box_scale = 2 }
            Def.p_cube = { class = 'VehiclePart', model = 'cube', physics = { solid_type = 2, mass = 5 } }
            Def.p_plank = { class = 'VehiclePart', model = 'plank', physics = { solid_type = 2, mass = 5 } }
            Def.p_plank_debris = { class = 'VehiclePart', model = 'plank', debris = true,
                                   physics = { solid_type = 2, mass = 5 } }
            Def.p_cube_solid = { class = 'VehiclePart', model = 'cube', debris = false,
                                 physics = { solid_type = 2, mass = 5 } }
            Def.real_cabin = { class = 'Cabin', model = 'part', wrap_world_transform = true }
            Def.train = { class = 'RoadTrain', model = 'part', work_sound = 'train_work' }
            Def.real_wheel = { class = 'VehiclePart', model = 'part', damageable = true, health = 40,
                               physics = { solid_type = 4, mass = 10 } }
            Def.real_door = { class = 'VehiclePart', model = 'cube', damageable = true, health = 40,
                              physics = { solid_type = 2, mass = 10 } }
        )");
        // The recorder is static and outlives a test, so pairs left by an earlier one are dropped
        // here.
        LightParams::Get() = LightParams{};
        // The current hooks are read, one is replaced and the set is written back, which leaves
        // the other hooks as they were.
        EntityRenderHooks hooks = GetEntityRenderHooks();
        hooks.setMaterialParam = [](void*, int slot, float value) { LightParams::Get().set.push_back({slot, value}); };
        SetEntityRenderHooks(hooks);
    }
    void TearDown() override {
        // The launch test switches to Server, and a failing ASSERT there would return before it
        // switches back. Resetting the role here keeps it from reaching the next test.
        SetNetworkRole(NetworkRole::SinglePlayer);
        VehicleWorldTest::TearDown();
    }
    void MakeBoxModel(const char* name, const Vec3& half) {
        AnimModel& m = MakeModel({BoneShape{}}, name);
        // The bounds are six floats, the lower corner first and then the upper. The box is centred
        // on the origin, so the lower corner is the negated half extents.
        const float bounds[6] = {-half.x, -half.y, -half.z, half.x, half.y, half.z};
        std::memcpy(m.model.bounds, bounds, sizeof bounds);
    }
    VehiclePart* Part(const char* def) {
        // Spawns and casts in one step. EXPECT reports a null result but does not stop the test,
        // so a caller that goes on to use the part needs its own ASSERT.
        VehiclePart* p = VehiclePart::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(p, nullptr) << def;
        return p;
    }
};

TEST_F(VehiclePartsTest, TheHitBoxComesFromTheDefOrScalesTheBounds) {
    struct Case {
        const char* def;
        Vec3 min, max;
        float radius;
    } cases[] = {
        // The part model is 0.5 x 0.8 x 0.8.
        {"p_plain", {-0.3f, -0.48f, -0.48f}, {0.3f, 0.48f, 0.48f}, 0.8f},
        {"p_half", {-0.3f, -0.48f, -0.48f}, {0.3f, 0.48f, 0.48f}, 0.8f},  // one of the pair: scaled
        {"p_box", {-1, -2, -3}, {1, 2, 3}, 0.5f},
        {"p_scale", {-0.25f, -0.8f, -0.4f}, {0.25f, 0.8f, 0.4f}, 0.8f},
        {"p_number", {-0.5f, -0.8f, -0.8f}, {0.5f, 0.8f, 0.8f}, 0.8f},
    };
    for (const Case& c : cases) {
        VehiclePart* p = Part(c.def);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Near(p->hitBoxMin, c.min)) << c.def;
        EXPECT_TRUE(Near(p->hitBoxMax, c.max)) << c.def;
        EXPECT_FLOAT_EQ(p->hitRadius, c.radius) << c.def;
        EXPECT_EQ(p->GetPhysicsObject(), nullptr) << c.def;  // no body before a launch
    }
    // The lone hit_box_min of p_half is passed over without an error line.
    EXPECT_TRUE(Errors().empty()) << m_log.All();
}

TEST_F(VehiclePartsTest, DirtIsBoundToTheMaterialAndTheLightsSetItsParameters) {
    // The bindings are recorded during the spawn, so the old ones have to be cleared before the
    // part is made.
    BoundParams::Get() = BoundParams{};
    VehiclePart* p = Part("p_plain");
    ASSERT_NE(p, nullptr);
    std::vector<uint32_t> ids;
    for (const auto& [id, value] : BoundParams::Get().params) {
        ids.push_back(id);
        if (id == 32) {
            // Addresses are compared, not values. The material reads the part's own fields through
            // these pointers, so a later change of dirt shows without a new binding, provided the
            // fields are written in place.
            EXPECT_EQ(value, &p->cleanFactors.x);
        }
        if (id == 34) {
            EXPECT_EQ(value, &p->mudColor.x);
        }
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{32, 33, 34}));
    // The first vector lands in cleanFactors and the second in dustColor.
    p->SetDirt(Vec3(0.5f, 0.6f, 0.7f), Vec3(1, 0, 0), Vec3(0, 1, 0));
    EXPECT_TRUE(Near(p->cleanFactors, Vec3(0.5f, 0.6f, 0.7f)));
    EXPECT_TRUE(Near(p->dustColor, Vec3(1, 0, 0)));
    p->SetLightParam0(true);
    p->SetLightParam1(true);
    p->SetLightParam0(false);
    // The two setters write slots 0 and 1, with true as 1.0 and false as 0.0. The pairs stand in
    // call order, so the last one is slot 0 going back to 0.
    EXPECT_EQ(LightParams::Get().set, (std::vector<std::pair<int, float>>{{0, 1.0f}, {1, 1.0f}, {0, 0.0f}}));
}

// The 0.5 cube becomes debris by its size and the plank, 2 long, does not. The def's debris key
// overrides that either way: it makes the plank debris and keeps the cube solid. On a server the
// plain plank becomes debris as well.
TEST_F(VehiclePartsTest, ALaunchedPartIsDebrisWhenSmallWhenToldOrInMultiplayer) {
    struct Case {
        const char* def;
        NetworkRole role;
        bool debris;
    } cases[] = {
        {"p_cube", NetworkRole::SinglePlayer, true},
        {"p_plank", NetworkRole::SinglePlayer, false},
        {"p_plank_debris", NetworkRole::SinglePlayer, true},
        {"p_cube_solid", NetworkRole::SinglePlayer, false},
        {"p_plank", NetworkRole::Server, true},
    };
    for (const Case& c : cases) {
        // The role is set before the part is spawned and launched, so both steps run under the
        // role of their row.
        SetNetworkRole(c.role);
        VehiclePart* p = Part(c.def);
        ASSERT_NE(p, nullptr);
        p->SetPosition(Vec3(0, 3, 0));
        // Launch takes the linear velocity first and the angular velocity second, and returns the
        // body it made. The checks below find both on that body unchanged.
        PhysicsObject* body = p->Launch(Vec3(0, 2, 5), Vec3(1, 0, 0));
        ASSERT_NE(body, nullptr) << c.def;
        EXPECT_EQ(body->GetCollisionGroup() == kDebrisCollisionGroup, c.debris) << c.def;
        EXPECT_TRUE(Near(body->GetLinearVelocity(), Vec3(0, 2, 5))) << c.def;
        EXPECT_TRUE(Near(body->GetAngularVelocity(), Vec3(1, 0, 0))) << c.def;
        EXPECT_EQ(p->GetPhysicsFlags(), 0u);
    }
    // A part without a shape in its def makes no body.
    SetNetworkRole(NetworkRole::SinglePlayer);
    EXPECT_EQ(Part("p_plain")->Launch(Vec3(), Vec3()), nullptr);
}

TEST_F(VehiclePartsTest, TwoHeadlightEventsOfTheCabinTurnTheLightOnAndOff) {
    Vehicle* car = SpawnVehicle("car");
    ASSERT_NE(car, nullptr);
    auto* cabin = static_cast<Cabin*>(m_container->SpawnEntityByDefName("real_cabin", nullptr));
    ASSERT_NE(cabin, nullptr);
    // The static_cast above checks nothing at run time, so the class is confirmed here before any
    // Cabin member is used.
    ASSERT_TRUE(cabin->IsKindOf(*Cabin::s_record));
    EXPECT_TRUE(cabin->m_wrapWorldTransform);
    EXPECT_TRUE(cabin->HasFlag(EntityFlags::kSpawnedByParent));
    EXPECT_TRUE(cabin->HasFlag(EntityFlags::kNoPhysics));
    // The event reaches the vehicle through this link. The loose cabin further down skips the step
    // and therefore has no light to switch.
    car->AddChild(cabin);
    // The starting state is saved rather than assumed: one event has to flip it and a second has
    // to bring it back.
    const bool before = car->m_headlight;
    rend::FrameCommand event;
    event.command = kCabinHeadlightFrameCommand;
    cabin->HandleFrameCommand(event, 0.0f);
    EXPECT_NE(car->m_headlight, before);
    cabin->HandleFrameCommand(event, 0.0f);
    EXPECT_EQ(car->m_headlight, before);
    // Another kind, or a cabin without a vehicle, changes nothing.
    event.command = kCabinHeadlightFrameCommand - 1;
    cabin->HandleFrameCommand(event, 0.0f);
    EXPECT_EQ(car->m_headlight, before);
    auto* loose = static_cast<Cabin*>(m_container->SpawnEntityByDefName("real_cabin", nullptr));
    event.command = kCabinHeadlightFrameCommand;
    // With no vehicle above it, the cabin has to take the same event without failing and without
    // touching the car that still exists.
    loose->HandleFrameCommand(event, 0.0f);
    EXPECT_EQ(car->m_headlight, before);
}

TEST_F(VehiclePartsTest, ARoadTrainPlaysItsIdleAndThinksQuietlyInTheEditor) {
    auto* train = m_container->SpawnEntityByDefName("train", nullptr);
    ASSERT_NE(train, nullptr);
    ASSERT_TRUE(train->IsKindOf(*RoadTrain::s_record));
    train->Think();
    // The first Think ran as in the game, this flag makes the second one run as in the editor.
    // After it the work sound must not be playing, and neither call may log an error.
    GetEntityViewWorld().SetEditor(true);
    train->Think();
    EXPECT_FALSE(train->IsSoundPlaying(kRoadTrainWorkSoundId));
    EXPECT_TRUE(Errors().empty()) << m_log.All();
}

TEST_F(VehiclePartsTest, ALostWheelLeavesItsSlotFadesOutAndTheRimRunsOnUntilRestore) {
    Vehicle* v = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_NE(v, nullptr);
    // The physics vehicle is fetched after this call, since its wheels are what the test measures.
    ASSERT_TRUE(v->CreatePhysics());
    PhysicsVehicle* pv = v->GetPhysicsVehicle();
    ASSERT_NE(pv, nullptr);
    // Slot 0 gets a part that is damageable with 40 health, and so does slot 4, so the loss of a
    // wheel and of a part that is no wheel can be followed in one update.
    ASSERT_TRUE(v->SetPart(0, "real_wheel", false, false));
    ASSERT_TRUE(v->SetPart(4, "real_door", false, false));
    BaseEntity* wheel = v->GetPart(0);
    BaseEntity* door = v->GetPart(4);
    ASSERT_NE(wheel, nullptr);
    // Taken before the loss, because the wheel's radius is changed by it and the later checks need
    // the starting value.
    const float radius = pv->wheels[0].radius;
    // The health ratio follows the part.
    wheel->SetHealth(10.0f);
    v->UpdateBrokenParts();
    EXPECT_FLOAT_EQ(v->wheels[0].partHealth, 0.25f);
    // At 0 it goes: the slot empties, the part fades, the rim runs on.
    const int fading = GetAutoFadeRemoveList().Count();
    wheel->SetHealth(0.0f);
    door->SetHealth(0.0f);
    v->UpdateBrokenParts();
    EXPECT_EQ(v->GetPart(0), nullptr);
    EXPECT_EQ(v->GetPart(4), nullptr);
    // The pointer is still usable here: the lost part is detached from the vehicle and left to
    // fade, not deleted on the spot.
    EXPECT_NE(wheel->GetParentHandle(), v->GetHandle());
    // An ASSERT, because the At call below needs the entry to exist. Two parts were lost, hence at
    // least two new entries.
    ASSERT_GE(GetAutoFadeRemoveList().Count(), fading + 2);
    const auto& entry = GetAutoFadeRemoveList().At(fading);
    EXPECT_EQ(entry.handle, wheel->GetHandle());
    EXPECT_FLOAT_EQ(entry.hideDelay, 5.0f);
    EXPECT_FLOAT_EQ(entry.fadeTime, 15.0f);
    EXPECT_NE(wheel->GetPhysicsObject(), nullptr);  // thrown off
    EXPECT_TRUE(pv->wheels[0].shrunk);
    // The full radius is kept beside the shrunk one. For a radius of 0.5, savedRadius would hold
    // 0.5 and the running radius 0.05; wheel 1, which lost nothing, keeps its own.
    EXPECT_FLOAT_EQ(pv->wheels[0].savedRadius, radius);
    EXPECT_FLOAT_EQ(pv->wheels[0].radius, 0.1f * radius);
    EXPECT_FLOAT_EQ(pv->wheels[1].radius, radius);
    // Restore gives the radius back and mounts the slots' parts again.
    v->Restore();
    EXPECT_FALSE(pv->wheels[0].shrunk);
    EXPECT_FLOAT_EQ(pv->wheels[0].radius, radius);
    EXPECT_NE(v->GetPart(0), nullptr);
}

TEST_F(VehiclePartsTest, AWheelPartWithoutAMaximumCountsAsWhole) {
    Vehicle* v = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->SetPart(0, "real_wheel", false, false));
    BaseEntity* wheel = v->GetPart(0);
    ASSERT_NE(wheel, nullptr);
    // Health and maximum both zeroed by hand: the ratio stays 1, no NaN.
    wheel->SetHealth(0.0f);
    // The maximum health is out of reach for the test through a BaseEntity, so a derived type
    // provides the access.
    struct Zero : BaseEntity {
        static void Max(BaseEntity* e) { static_cast<Zero*>(e)->m_maxHealth = 0.0f; }
    };
    Zero::Max(wheel);
    wheel->SetHealth(5.0f);
    // The maximum is zeroed once more after SetHealth, so whatever that call does to it, the
    // update meets 5 health over a maximum of 0. Dividing these would give infinity, and 0 over 0
    // would give NaN.
    Zero::Max(wheel);
    v->UpdateBrokenParts();
    EXPECT_FLOAT_EQ(v->wheels[0].partHealth, 1.0f);
    // Health is above 0, so the wheel also stays in its slot.
    EXPECT_EQ(v->GetPart(0), wheel);
}

}  // namespace
}  // namespace vk2::ai::test
