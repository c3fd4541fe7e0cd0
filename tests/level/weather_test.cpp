// The tornado (its radius, list, path, catching, states and forces), the
// snowstorm (its registration, bursts and push) and lightning (its strike
// points, the shock on vehicles and its timing), with the forces stepped in
// a small physics world.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/effect_entity.h"
#include "entity/save_game.h"
#include "level/tag_point.h"
#include "level/weather_fixture.h"
#include "platform/random.h"

namespace vk2::ai::test {
namespace {

// Most tests here work in two stages. Think moves the tornado and collects the bodies in its
// radius, which enter as pulled; SubStep then runs the force pass, which changes their states and
// pushes them. Forces checked without a Think first would find nothing caught.
class TornadoTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        // In the definition language 0/0 is not a number and math.huge is infinity, so bad_tornado
        // has three fields that are not finite.
        ASSERT_TRUE(Defs(std::string(kWeatherDefs) + R"(
            quick_tornado = { class = 'Tornado', rot_time = 1, drop_time = 0.5 },
            bad_tornado = { class = 'Tornado', radius = 0/0, inner_radius = math.huge, speed = -math.huge },
        )"));
    }
    Tornado* Make(const char* def = "Tornado", const Vec3& at = {}) {
        auto* t = Tornado::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        // A function that returns a value cannot use ASSERT_NE, so a failed spawn is reported here
        // and null goes back to the caller.
        EXPECT_NE(t, nullptr);
        if (t) t->SetPosition(at);
        return t;
    }
    // A box whose centre of mass is at the point.
    BaseEntity* Box(const Vec3& at, const char* def = "box") { return Place(def, at); }
    // Entries are matched by handle, and -1 means the entity is not in the caught list at all.
    static int StateOf(const Tornado* t, const BaseEntity* e) {
        for (int i = 0; i < t->CaughtCount(); ++i)
            if (t->CaughtAt(i).entity == e->GetHandle()) return t->CaughtAt(i).state;
        return -1;
    }
    // One physics sub-step (the passes run before it) at the game delta.
    static void SubStep(float gameDelta = 0.25f) {
        // The physics always advances by kSubStep, while the tornado's state timers advance by
        // this game delta. A test can therefore let 0.25 s of state time pass in one short physics
        // step. The game time itself is not moved.
        GameClock::delta = gameDelta;
        PhysicsWorld::Step(PhysicsWorld::kSubStep);
        PhysicsWorld::FetchResult();
    }
    // Leaves out the vertical part, so that checks see the sideways push alone.
    static Vec3 Horizontal(const Vec3& v) { return {v.x, 0.0f, v.z}; }
    // The velocity a force gives a mass in one sub-step under the default damping.
    static Vec3 Expected(const Vec3& force, float mass) {
        // Force times step over mass gives the speed gained, then damping takes its share: a force
        // of 1000 on a mass of 10 gives 100 × kSubStep, scaled by 0.9 to the power kSubStep.
        return force * (PhysicsWorld::kSubStep / mass * std::pow(0.9f, PhysicsWorld::kSubStep));
    }
};

TEST_F(TornadoTest, CatchRadiusIsAtLeastTenBeyondTheFunnel) {
    // The definition asks for 20 with an inner radius of 15, so the radius is raised to 15 + 10 =
    // 25. The plain one below keeps its 100, which is already above that floor.
    EXPECT_FLOAT_EQ(Make("small_tornado")->m_radius, 25.0f);
    EXPECT_FLOAT_EQ(Make("Tornado")->m_radius, 100.0f);
    EXPECT_TRUE(Make("Tornado")->HasFlag(EntityFlags::kUpdating));
    // Values that are not numbers are logged and the defaults kept.
    LogCapture log;
    Tornado* bad = Make("bad_tornado");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Def 'bad_tornado': bad '"), 3) << log.All();
    // All three fields were rejected, so these are the defaults that other tests build on: radius
    // 100, inner radius 15 and speed 20.
    EXPECT_FLOAT_EQ(bad->m_radius, 100.0f);
    EXPECT_FLOAT_EQ(bad->m_innerRadius, 15.0f);
    EXPECT_FLOAT_EQ(bad->m_speed, 20.0f);
}

TEST_F(TornadoTest, The33rdTornadoIsLoggedAndExertsNoForce) {
    // The listed tornadoes stand 10000 up, out of reach of the box, so any sideways push on it
    // could only come from the extra one at the origin.
    for (int i = 0; i < Tornado::kMaxTornadoes; ++i) Make("Tornado", {0, 10000, float(i) * 300});
    LogCapture log;
    Tornado* extra = Make("Tornado");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Too many Tornado on level (maximum allowed '32')")) << log.All();
    EXPECT_EQ(Tornado::Count(), Tornado::kMaxTornadoes);
    for (int i = 0; i < Tornado::Count(); ++i) EXPECT_NE(Tornado::At(i), extra);
    BaseEntity* b = Box({50, 20, 0});
    Think(0.25f);
    // The extra tornado still collects bodies when it thinks. Not being in the list costs it the
    // force pass, which the next check shows.
    EXPECT_EQ(extra->CaughtCount(), 1);
    SubStep();
    EXPECT_NEAR(Horizontal(Velocity(b)).Length(), 0.0f, 1e-5f);
}

TEST_F(TornadoTest, FollowsItsLoopAtSpeedTimesTheFrameTime) {
    ASSERT_TRUE(ReadLevel(PathNode("loop", {"0 0 0", "10 0 0", "10 0 10", "0 0 10"}) +
                          R"(<Entity Name="twister" Def="Tornado" Pos="0 0 0" path_name="loop"/>)"));
    Tornado* t = Named<Tornado>("twister");
    ASSERT_NE(t, nullptr);
    struct Case {
        // The index is the point being headed for, not the one last passed. On reaching (10, 0, 0)
        // it moves from 1 to 2, and past the last point it wraps to 0.
        Vec3 at;
        int index;
    };
    // 20 units a second, 0.25 s a think: 5 units each, round the corners.
    const Case cases[] = {{{5, 0, 0}, 1},  {{10, 0, 0}, 2}, {{10, 0, 5}, 2}, {{10, 0, 10}, 3},
                          {{5, 0, 10}, 3}, {{0, 0, 10}, 0}, {{0, 0, 5}, 0},  {{0, 0, 0}, 1}};
    for (const Case& c : cases) {
        Think(0.25f);
        EXPECT_TRUE(Near3(t->GetPos(), c.at)) << c.at.x << " " << c.at.z << " got " << t->GetPos().x << " "
                                                << t->GetPos().z;
        EXPECT_EQ(t->PathIndex(), c.index);
    }
    // An empty text stops it where it is.
    Variant none;
    none.SetString("");
    ASSERT_TRUE(t->AcceptEvent("SetPath", nullptr, nullptr, none));
    const Vec3 stop = t->GetPos();
    Think(0.25f);
    EXPECT_TRUE(Near3(t->GetPos(), stop));
}

TEST_F(TornadoTest, PathFaults) {
    ASSERT_TRUE(ReadLevel(PathNode("one", {"5 0 5"}) + PathNode("same", {"3 0 3", "3 0 3", "3 0 3"}) +
                          PathNode("loop", {"0 0 0", "10 0 0"}) +
                          R"(<Entity Name="lone" Def="Tornado" Pos="1 0 1" path_name="one"/>)"
                          R"(<Entity Name="stuck" Def="Tornado" Pos="0 0 0" path_name="same"/>)"
                          R"(<Entity Name="rider" Def="Tornado" Pos="0 0 0" path_name="loop"/>)"));
    // The step is 5 units, but the coinciding points lie only about 4.24 from the start. The walk
    // arrives with length to spare and no segment to spend it on, so it has to stop there instead
    // of going round for ever.
    Think(0.25f);
    // Under two points it stands; coinciding points end the walk at them.
    EXPECT_TRUE(Near3(Named("lone")->GetPos(), {1, 0, 1}));
    EXPECT_TRUE(Near3(Named("stuck")->GetPos(), {3, 0, 3}));
    Think(0.25f);
    EXPECT_TRUE(Near3(Named("stuck")->GetPos(), {3, 0, 3}));

    Tornado* rider = Named<Tornado>("rider");
    // Kept to show that a failed lookup leaves both the path and the progress along it as they
    // were.
    const EntityHandle path = rider->m_path;
    const int index = rider->PathIndex();
    LogCapture log;
    Variant name;
    name.SetString("nowhere");
    rider->AcceptEvent("SetPath", nullptr, nullptr, name);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not find path 'nowhere' for tornado 'rider'")) << log.All();
    EXPECT_EQ(rider->m_path, path);
    EXPECT_EQ(rider->PathIndex(), index);
    name.SetString("one");
    rider->AcceptEvent("SetPath", nullptr, nullptr, name);
    // A name that is found replaces the handle and starts at index 0, even when the node has too
    // few points to walk along.
    EXPECT_EQ(rider->m_path, Named("one")->GetHandle());
    EXPECT_EQ(rider->PathIndex(), 0);

    LogCapture missing;
    // The same missing name is harsher at load time: PostSpawn fails and with it the whole read,
    // whereas the SetPath event only logs and carries on.
    EXPECT_FALSE(ReadLevel(R"(<Entity Name="lost" Def="Tornado" Pos="0 0 0" path_name="gone"/>)"));
    EXPECT_TRUE(missing.Has(LogLevel::ERROR, "Can not find path 'gone' for tornado 'lost'")) << missing.All();
}

TEST_F(TornadoTest, AnnouncesOnceAndOnRemoval) {
    Tornado* t = Make();
    // Several thinks, because the message must go out on one of them and not be repeated on the
    // others.
    for (int i = 0; i < 3; ++i) Think(0.25f);
    ASSERT_EQ(m_bus.Count(kMsgTornadoCreated), 1);
    EXPECT_EQ(m_bus.messages[0].a, static_cast<int32_t>(t->GetHandle()));
    EXPECT_EQ(m_bus.messages[0].b, 6);
    // The removal message is sent by Remove itself, before the container deletes anything, so the
    // pointer can still be read for its handle below.
    t->Remove();
    ASSERT_EQ(m_bus.Count(kMsgTornadoRemoved), 1);
    EXPECT_EQ(m_bus.messages.back().a, static_cast<int32_t>(t->GetHandle()));
    EXPECT_EQ(m_bus.messages.back().b, 0);
}

TEST_F(TornadoTest, CandidatesAreDynamicForeignAndAtMost64) {
    // It is dynamic and only 30 away, well inside the radius of 100, so the binding is what keeps
    // it out of the list.
    BaseEntity* parent = Box({0, -30, 0});
    Tornado* t = Make("Tornado");
    BaseEntity::BindToBone(0, t, parent);
    // Set again after the binding, so that the distances below are measured from the origin.
    t->SetPosition({0, 0, 0});
    BaseEntity* dynamic = Box({10, 0, 0});
    BaseEntity* still = Box({-10, 0, 0}, "still_box");
    BaseEntity* wall = Box({0, 0, 10}, "wall");
    Think(0.25f);
    EXPECT_EQ(t->CaughtCount(), 1);
    EXPECT_EQ(StateOf(t, dynamic), Tornado::kPulled);
    EXPECT_EQ(StateOf(t, parent), -1);
    EXPECT_EQ(StateOf(t, still), -1);
    EXPECT_EQ(StateOf(t, wall), -1);
    // Leaving the radius erases the entry.
    dynamic->GetPhysicsObject()->Teleport(Vec3{300, 0, 0});
    // The list is brought up to date by the think, so the teleport alone would not remove the
    // entry.
    Think(0.25f);
    EXPECT_EQ(t->CaughtCount(), 0);

    // The 70 boxes form a grid from -15 to 12 in x and -10 to 8 in z, all inside the radius, so
    // only the limit of 64 can hold the count down.
    for (int i = 0; i < 70; ++i) Box({float(i % 10) * 3 - 15, 5, float(i / 10) * 3 - 10});
    Think(0.25f);
    EXPECT_EQ(t->CaughtCount(), Tornado::kMaxCaught);
}

TEST_F(TornadoTest, PullWhirlAndTheirForces) {
    // Both boxes sit at the height of the funnel centre, so the vectors to it are horizontal. One
    // is exactly on the border of 45, which counts as whirling, and the other is one unit beyond
    // it.
    Tornado* t = Make("Tornado");
    // The funnel centre is 20 up; the whirl begins at 3 × 15 horizontally.
    BaseEntity* edge = Box({45, 20, 0});
    BaseEntity* outside = Box({46, 20, 0});
    Think(0.25f);
    SubStep();
    EXPECT_EQ(StateOf(t, edge), Tornado::kWhirling);
    EXPECT_EQ(StateOf(t, outside), Tornado::kPulled);
    // Whirling: toward the centre, (e^(0.8 × 15 / 45) − 0.99) / 45 × 100 × m.
    const Vec3 d{-45, 0, 0};
    // With |D| = 45 the factor is e^0.267 − 0.99, about 0.316, which makes a force of about 316 on
    // the mass of 10.
    const Vec3 whirl = d * ((std::exp(0.8f * 15 / 45) - 0.99f) / 45 * 100 * 10);
    EXPECT_NEAR(Velocity(edge).x, Expected(whirl, 10).x, 0.01f);
    // There is no sideways part once a body whirls, unlike the pull below.
    EXPECT_NEAR(Velocity(edge).z, 0.0f, 1e-4f);
    // Pulled: toward the axis plus a tangential part of 15.
    const Vec3 v{-46, 0, 15};
    // Here |v| is about 48.4 and the factor about 0.291, so the force is about 204: some 194
    // toward the axis and 63 along z.
    const Vec3 pull = v * ((std::exp(0.8f * 15 / v.Length()) - 0.99f) / v.Length() * 70 * 10);
    EXPECT_NEAR(Velocity(outside).x, Expected(pull, 10).x, 0.01f);
    EXPECT_NEAR(Velocity(outside).z, Expected(pull, 10).z, 0.01f);
}

TEST_F(TornadoTest, StatesTable) {
    // Each row: the tornado's def, where the body goes once it whirls, and
    // the state after one more sub-step.
    struct Case {
        const char* def;
        float flungTo;
        int state;
    };
    // The two distances lie either side of 6 × 15 = 90. A body is dropped only when it is beyond
    // that and has also whirled for 20 % of the rot time, so three of the four rows keep whirling.
    for (const Case& c : {Case{"Tornado", 95, Tornado::kWhirling},  // before 20 % of rot time: holds
                          Case{"Tornado", 80, Tornado::kWhirling},  // within 6 × inner radius
                          Case{"quick_tornado", 95, Tornado::kDropped}, Case{"quick_tornado", 80, Tornado::kWhirling}}) {
        SCOPED_TRACE(std::string(c.def) + " " + std::to_string(c.flungTo));
        Tornado* t = Make(c.def);
        BaseEntity* b = Box({40, 20, 0});
        Think(0.25f);
        // The box at 40 is inside 45 and starts to whirl here. The small delta uses up little of
        // the 0.2 s that quick_tornado needs.
        SubStep(0.05f);
        ASSERT_EQ(StateOf(t, b), Tornado::kWhirling);
        b->GetPhysicsObject()->Teleport(Vec3{c.flungTo, 20, 0});
        // Gives the throw a direction. The speed of 10 does not survive it: the body leaves at 40.
        b->GetPhysicsObject()->SetLinearVelocity(Vec3{0, 0, 10});
        SubStep(0.2f);
        EXPECT_EQ(StateOf(t, b), c.state);
        if (c.state == Tornado::kDropped) {
            // Thrown along its motion at the drop speed, 0.3 of it upward.
            EXPECT_NEAR(Horizontal(Velocity(b)).Length(), 40.0f * std::pow(0.9f, PhysicsWorld::kSubStep), 0.05f);
            // 0.3 of the drop speed of 40 is 12.
            EXPECT_NEAR(Velocity(b).y, 12.0f, 0.5f);
            // After the drop time (0.5 s of game time) it is pulled again.
            SubStep(0.25f);
            SubStep(0.25f);
            // Two sub-steps of 0.25 add up to exactly the drop time, and the body is still
            // dropped; it takes the third to bring it back to pulled.
            EXPECT_EQ(StateOf(t, b), Tornado::kDropped);
            SubStep(0.25f);
            EXPECT_EQ(StateOf(t, b), Tornado::kPulled);
        }
        // Both must be gone before the next row, or this tornado would act on the next box as
        // well.
        t->Remove();
        b->Remove();
        m_container->DeleteRemovedEntities();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(TornadoTest, EditModeAndForcesThatAreNotFinite) {
    Tornado* t = Make("Tornado");
    // The distance to the centre is zero here, so a direction found by dividing by it is not a
    // number.
    BaseEntity* axis = Box({0, 20, 0});        // at the funnel centre
    BaseEntity* near = Box({0.001f, 20, 3});   // e^(0.8 × 15 / |D|) overflows
    BaseEntity* pulled = Box({60, 20, 0});
    Think(0.25f);
    GetEntityViewWorld().SetEditor(true);
    // The body is already caught, so it is the editor flag that holds the force back.
    SubStep();
    EXPECT_NEAR(Horizontal(Velocity(pulled)).Length(), 0.0f, 1e-6f);
    GetEntityViewWorld().SetEditor(false);
    LogCapture log;
    SubStep();
    SubStep();
    EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 0) << log.All();
    // Shows that the pass went on to the ordinary body and did not give up at the awkward ones.
    EXPECT_GT(Horizontal(Velocity(pulled)).Length(), 0.01f);
    for (BaseEntity* e : {axis, near}) {
        const Vec3 v = Velocity(e);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    // A force that cannot be used does not cost the body its place in the list or its state.
    EXPECT_EQ(StateOf(t, axis), Tornado::kWhirling);
    // A body made kinematic after it was caught gets nothing and logs nothing.
    pulled->GetPhysicsObject()->SetKinematic(true);
    // No think has run since the change, so the list still holds the body from when it was
    // dynamic.
    SubStep();
    EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 0) << log.All();
}

// --- Snowstorm.

class SnowstormTest : public TornadoTest {
protected:
    Snowstorm* Storm(const char* name = nullptr) {
        return Snowstorm::Cast(m_container->SpawnEntityByDefName("Snowstorm", name));
    }
};

TEST_F(SnowstormTest, OnlyOnePerLevelAndOnlyItsOwnDestructorUnregisters) {
    Snowstorm* first = Storm("first");
    ASSERT_NE(first, nullptr);
    // It does not think; its bursts and its push are driven by the physics pass through
    // ApplyForces.
    EXPECT_FALSE(first->HasFlag(EntityFlags::kUpdating));
    LogCapture log;
    Snowstorm* second = Storm("second");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Only one Snowstorm entity allowed on level")) << log.All();
    EXPECT_EQ(Snowstorm::Registered(), first);
    // The second storm never took the registration, so its destructor must leave the first one's
    // alone. Destruction happens in the container's deletion calls, not in Remove.
    second->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    EXPECT_EQ(Snowstorm::Registered(), first);
}

TEST_F(SnowstormTest, BurstsSwitchOnSeededTimes) {
    GameClock::gameTime = 0.0f;
    // The same seed is played twice: first to draw the expected times, then for the storm. This
    // holds only while the storm draws in this order, calm, burst, calm, with no other random draw
    // in between.
    plat::SeedRandom(5);
    const float calm = RandomInRange(7, 12);
    const float burst = RandomInRange(2, 3);
    const float calmAgain = RandomInRange(7, 12);
    plat::SeedRandom(5);
    Snowstorm* s = Storm();
    EXPECT_FLOAT_EQ(s->NextSwitch(), calm);
    // ApplyForces is called directly, so no physics step is needed. Just before the time nothing
    // changes; at exactly the time, below, it switches.
    GameClock::gameTime = calm - 0.01f;
    s->ApplyForces();
    EXPECT_FALSE(s->Bursting());
    GameClock::gameTime = calm;
    s->ApplyForces();
    EXPECT_TRUE(s->Bursting());
    EXPECT_FLOAT_EQ(s->NextSwitch(), calm + burst);
    GameClock::gameTime = calm + burst;
    s->ApplyForces();
    EXPECT_FALSE(s->Bursting());
    // The times add up from one switch to the next, so the value is an absolute game time and not
    // the length of the current spell.
    EXPECT_FLOAT_EQ(s->NextSwitch(), calm + burst + calmAgain);
}

TEST_F(SnowstormTest, PushAlongItsFacingNearThePlayers) {
    GameClock::gameTime = 0.0f;
    Snowstorm* s = Storm();
    BaseEntity* player = Box({0, 50, 0});
    // The push reaches bodies near an entity held in a player slot, so without this nothing would
    // move. The box at 400 is too far from it.
    m_logic->playerSlots[3].entity = player->GetHandle();
    BaseEntity* rest = Box({10, 50, 0});
    BaseEntity* fast = Box({-10, 50, 0});
    BaseEntity* far = Box({400, 50, 0});
    // W is the facing direction, -z; 44.45 along it is past the cut.
    fast->GetPhysicsObject()->SetLinearVelocity(Vec3{0, 0, -44.45f});
    const float damp = std::pow(0.9f, PhysicsWorld::kSubStep);
    SubStep();
    // The calm push speeds a body up by 5 a second for each second, here for one sub-step and then
    // damped.
    EXPECT_NEAR(Velocity(rest).z, -5.0f * PhysicsWorld::kSubStep * damp, 1e-3f);
    // Already moving with the wind at the cut-off speed, it gets no push and only loses speed to
    // damping.
    EXPECT_NEAR(Velocity(fast).z, -44.45f * damp, 1e-3f);
    EXPECT_NEAR(Velocity(far).z, 0.0f, 1e-6f);
    // In a burst three times as much.
    rest->GetPhysicsObject()->SetLinearVelocity(Vec3{});
    // With the clock on the switch time, the pass in the next sub-step both starts the burst and
    // pushes with it: 3 × 5 = 15.
    GameClock::gameTime = s->NextSwitch();
    SubStep();
    ASSERT_TRUE(s->Bursting());
    EXPECT_NEAR(Velocity(rest).z, -15.0f * PhysicsWorld::kSubStep * damp, 1e-3f);
    // Nothing in the editor.
    rest->GetPhysicsObject()->SetLinearVelocity(Vec3{});
    GetEntityViewWorld().SetEditor(true);
    SubStep();
    EXPECT_NEAR(Velocity(rest).z, 0.0f, 1e-6f);
}

// --- Lightning.

class LightningTest : public TornadoTest {
protected:
    ShockTestVehicle* Vehicle(const Vec3& at) {
        auto* v = static_cast<ShockTestVehicle*>(Place("vehicle", at));
        // A definition without a physics block has no object to put in the group, hence the check.
        if (v && v->GetPhysicsObject()) v->GetPhysicsObject()->SetCollisionGroup(13);
        return v;
    }
};

TEST_F(LightningTest, UnknownPrefixIsLoggedAndTheLightningStrikesItself) {
    // Three units from the lightning itself and inside its shock radius of 10, so it is hit only
    // if the strike falls back to the lightning's own place.
    ShockTestVehicle* v = Vehicle({3, 0, 0});
    LogCapture log;
    // Unlike a missing tornado path, an unknown prefix does not fail the read; it is logged and
    // cleared.
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="bolt" Def="Lightning" Pos="0 0 0" tag_prefix="nowhere"/>)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "bolt. Not found tag point with prefix 'nowhere'")) << log.All();
    auto* bolt = Named<Lightning>("bolt");
    EXPECT_TRUE(bolt->m_tagPrefix.IsEmpty());
    bolt->Strike();
    ASSERT_EQ(v->shocks.size(), 1u);
    EXPECT_TRUE(Near3(v->shocks[0].centre, {0, 0, 0}));
}

TEST_F(LightningTest, ShockPushesParalysesAndDamagesTheVehiclesNearTheStrike) {
    // A time other than zero shows that paralysis and the next strike are counted from now.
    GameClock::gameTime = 20.0f;
    ShockTestVehicle* v = Vehicle({50, 0, 0});
    ShockTestVehicle* longer = Vehicle({52, 0, 0});
    // Already paralysed for longer than the strike would give, so its time must not be cut down to
    // 25.
    longer->paralyzeUntil = 100.0f;
    ShockTestVehicle* away = Vehicle({80, 0, 0});
    BaseEntity* crate = Place("target", {51, 0, 2});
    // The crate is in the same collision group and within the radius, so it must be left out for
    // not being a vehicle.
    crate->GetPhysicsObject()->SetCollisionGroup(13);
    m_logic->playerSlots[m_logic->localSlot].entity = v->GetHandle();
    // The prefix "strike" matches this one tag point, which leaves the choice of point nothing to
    // vary. The lightning stands 50 away, so a hit proves that the tag was used.
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="strike1" Def="TagPoint" Pos="50 0 0"/>)"
                          R"(<Entity Name="bolt" Def="Lightning" Pos="0 0 0" tag_prefix="strike"/>)"));
    auto* bolt = Named<Lightning>("bolt");
    EXPECT_FALSE(bolt->m_tagPrefix.IsEmpty());
    bolt->Strike();
    ASSERT_EQ(v->shocks.size(), 1u);
    EXPECT_TRUE(Near3(v->shocks[0].centre, {50, 0, 0}));
    // Half the diagonal of a box with sides of 1: √3 / 2, about 0.866.
    EXPECT_NEAR(v->shocks[0].halfDiagonal, std::sqrt(3.0f) * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(v->shocks[0].force, 2.0f);
    // 20 now plus a paralyze time of 5.
    EXPECT_FLOAT_EQ(v->paralyzeUntil, 25.0f);
    EXPECT_FLOAT_EQ(longer->paralyzeUntil, 100.0f);
    // 100 less the shock damage of 30, taken once.
    EXPECT_FLOAT_EQ(v->GetHealth(), 70.0f);
    EXPECT_EQ(v->damageTypes, (std::vector<uint32_t>{DamageType::kGeneric}));
    EXPECT_TRUE(away->shocks.empty());
    EXPECT_FLOAT_EQ(away->GetHealth(), 100.0f);
    EXPECT_FLOAT_EQ(crate->GetHealth(), 1000.0f);  // not a vehicle
    // The next strike falls 5 to 10 s later.
    EXPECT_GE(bolt->NextStrike(), 25.0f);
    EXPECT_LE(bolt->NextStrike(), 30.0f);
}

TEST_F(LightningTest, TheLocalPlayersVehicleGetsTheScreenEffect) {
    ASSERT_TRUE(Defs(std::string(kWeatherDefs) + R"(
        shock_bolt = { class = 'Lightning', shock_damage = 1, shock_screen_effect = 'particles/shock' },
    )"));
    ShockTestVehicle* v = Vehicle({0, 0, 0});
    // The effect belongs to the local player's view, so the vehicle has to be the entity in the
    // local slot.
    m_logic->playerSlots[m_logic->localSlot].entity = v->GetHandle();
    auto* bolt = static_cast<Lightning*>(m_container->SpawnEntityByDefName("shock_bolt", "bolt"));
    ASSERT_NE(bolt, nullptr);
    bolt->Strike();
    const EntityId slot0 = GetPlayerView().screenEffects[0];
    ASSERT_NE(slot0, kNoEntityId);
    // A filled slot is not enough; its id must lead to a live effect entity in the container.
    EXPECT_NE(EffectEntity::Cast(m_container->GetEntity(static_cast<EntityHandle>(slot0))), nullptr);
}

TEST_F(LightningTest, StrikesWhenTheTimeComesAndNotInTheEditor) {
    GameClock::gameTime = 0.0f;
    ShockTestVehicle* v = Vehicle({0, 0, 0});
    auto* bolt = static_cast<Lightning*>(m_container->SpawnEntityByDefName("Lightning", "bolt"));
    ASSERT_NE(bolt, nullptr);
    const float first = bolt->NextStrike();
    EXPECT_GE(first, 5.0f);
    EXPECT_LE(first, 10.0f);
    // The clock is set by hand and the container is called directly, because the Think helper
    // would also move the game time on.
    GameClock::gameTime = first - 0.1f;
    ++GameClock::frameCount;
    m_container->Think(0.05f);
    EXPECT_TRUE(v->shocks.empty());
    GameClock::gameTime = first;
    // The strike is due now, but the editor holds it back without using it up: the next think
    // outside the editor, at the same game time, delivers it once.
    GetEntityViewWorld().SetEditor(true);
    ++GameClock::frameCount;
    m_container->Think(0.05f);
    EXPECT_TRUE(v->shocks.empty());
    GetEntityViewWorld().SetEditor(false);
    ++GameClock::frameCount;
    m_container->Think(0.05f);
    EXPECT_EQ(v->shocks.size(), 1u);
}

// --- Save images: the parents' blocks and the descriptor members, nothing more.

TEST_F(TornadoTest, SaveImagesCarryThePathAndThePrefix) {
    ASSERT_TRUE(ReadLevel(PathNode("loop", {"0 0 0", "10 0 0"}) +
                          R"(<Entity Name="twister" Def="Tornado" Pos="0 0 0" path_name="loop"/>)"
                          R"(<Entity Name="s1" Def="TagPoint" Pos="5 0 0"/>)"
                          R"(<Entity Name="bolt" Def="Lightning" Pos="0 0 0" tag_prefix="s"/>)"
                          R"(<Entity Name="sky" Def="SkyDome" Pos="0 0 0"/>)"
                          R"(<Entity Name="storm" Def="Snowstorm" Pos="0 0 0"/>)"));
    for (const char* name : {"twister", "bolt", "sky", "storm"}) {
        SCOPED_TRACE(name);
        BaseEntity* e = Named(name);
        ASSERT_NE(e, nullptr);
        SaveGame save;
        save.Begin();
        e->SaveRuntime(save);
        save.Finish();
        // The copy is made from the definition alone, which holds no path or prefix, so whatever
        // it has of them below was read from the image. For the storm it is a second one, which is
        // logged but still spawned.
        BaseEntity* copy = m_container->SpawnEntityByDefName(e->GetEntityDefName(), nullptr);
        ASSERT_NE(copy, nullptr);
        // The header is checked before loading, in the order the image was written.
        ASSERT_TRUE(save.CheckHeader());
        copy->LoadRuntime(save);
        EXPECT_FALSE(save.Refused());
        // Nothing may be left over: a member that is written but not read, or the other way round,
        // would shift all that follows it.
        EXPECT_EQ(save.Remaining(), 0u);
        if (auto* t = Tornado::Cast(copy)) {
            EXPECT_STREQ(t->m_pathName.CStr(), "loop");
            // The handle is compared as well as the name, since the tornado follows the handle.
            EXPECT_EQ(t->m_path, Named("loop")->GetHandle());
        }
        if (e->GetClassInfo() == Lightning::s_record)
            EXPECT_STREQ(static_cast<Lightning*>(copy)->m_tagPrefix.CStr(), "s");
    }
}

}  // namespace
}  // namespace vk2::ai::test
