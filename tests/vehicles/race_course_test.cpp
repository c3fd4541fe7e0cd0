// The race course's entities: the checkpoint gate, the bonuses, the
// artifact, the flag, the driver and the HUD portrait.
#include <cmath>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "entity/entity_physics.h"
#include "entity/gameplay_rules.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "physics/physics_world_hooks.h"
#include "render/model/anim_names.h"
#include "render/queue/render_queue.h"
#include "vehicle_fixture.h"
#include "vehicles/race_entities.h"

namespace vk2::ai::test {
namespace {

// Rules that journal the gate calls and answer bonus touches as told.
class CourseRules : public GameplayRules {
public:
    // The rules object is created by a factory, so the journal is static and tests can read it
    // without a pointer to that object.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> c;
        return c;
    }
    // The answer to a bonus touch, shared by the bonus, dropped bonus and artifact tests. SetUp
    // puts it back to true, since it outlasts a test.
    static bool& Accept() {
        static bool a = true;
        return a;
    }
    void OnEnterCheckPoint(BaseEntity* gate, BaseEntity* vehicle) override {
        Calls().push_back(std::string("enter ") + gate->GetName() + " " + vehicle->GetName());
    }
    void OnLeaveCheckPoint(BaseEntity* gate, BaseEntity* vehicle) override {
        Calls().push_back(std::string("leave ") + gate->GetName() + " " + vehicle->GetName());
    }
    // The call is journalled before it is answered, so a refused touch appears too. It is listed
    // by def name, unlike the gate calls, which use entity names.
    bool OnTouchBonus(BaseEntity*, BaseEntity* bonus) override {
        Calls().push_back(std::string("bonus ") + bonus->GetEntityDefName());
        return Accept();
    }
};

class RaceCourseTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        GetMessageBus()->Subscribe(m_slot, kMsgMinimapHide);
        // The journal and the answer are static and would otherwise carry over from the previous
        // test.
        CourseRules::Calls().clear();
        CourseRules::Accept() = true;
        // The factory has to be in place before CreateGameplayRules, which is what makes the
        // CourseRules object.
        SetMissionRulesFactory([]() -> GameplayRules* { return new CourseRules; });
        ASSERT_TRUE(CreateGameplayRules("track"));
        PhysicsWorldHooks hooks;
        // The hooks collect touches and contacts while the world steps; Step then hands them out
        // through ProcessTouchEvents.
        hooks.collectTouches = &RecordTouches;
        hooks.collectContacts = &RecordContacts;
        PhysicsWorld::SetHooks(hooks);
        m_savedTime = GameClock::gameTime;
        // The start time matters to the artifact tests: one taken now with a respawn time of 10 is
        // due at 60.
        GameClock::gameTime = 50.0f;
        GameClock::delta = 0.05f;
        // A gate with lights 01 to 03 and 05, 10 wide.
        NamedModel("gate", {"root", "Light_01", "light_02", "Light_03", "Light_05"}, 0, {-5, 0, -1}, {5, 5, 1});
        NamedModel("flag", {"root"}, 3, {-1, 0, -1}, {1, 3, 1}).Add({"idle", 1});
        AnimModel& driver = NamedModel("driver", {"root", "Head"}, 0, {-1, 0, -1}, {1, 2, 1});
        driver.Add({"idle", 1});
        // These two are the activities the portrait and driver tests ask for by name; "idle" above
        // has activity 1.
        for (const char* name : {"ROT_LEFT", "PAIN"}) driver.Add({name, rend::GetActivityId(name), 0.5f});
        // Several defs are odd on purpose: a trigger box with swapped corners, a signal_def that
        // names no def, a colour of two numbers, a flare_def that names a bonus, and probabilities
        // outside 0 to 1. The tests below check how each is handled, so keep them as they are.
        AddDefs(R"(
            Def.signal = { class = 'Flare', base_size = 0.5, vis_angle = 80, texture = 'textures/flare' }
            Def.gate = { class = 'CheckpointGate', model = 'gate', signal_def = 'signal',
                         trigger_box_min = Vec3(3, 0, 3), trigger_box_max = Vec3(-3, 4, -3) }
            Def.dark_gate = { class = 'CheckpointGate', model = 'gate', signal_def = 'nobody' }
            Def.bonus = { class = 'Bonus', trigger_size = 2, respawn_rate = 10, bonus_type = 'nitro',
                          expire_time = 5, attach_effect = 'default_effect' }
            Def.bot_bonus = { class = 'Bonus', trigger_size = 2, player_only = false, respawn_rate = 0 }
            Def.drop = { class = 'PhysBonus', minimap_color = '12 34', flare_def = 'bonus' }
            Def.named_drop = { class = 'PhysBonus', gps_name = 'Crate', minimap_color = '255 0 0 255' }
            Def.artifact = { class = 'Artifact', trigger_size = 2 }
            Def.AnimatedEntity = { class = 'AnimatedEntity' }
            Def.flag = { class = 'GameFlag', model = 'flag', onboard_model = 'part' }
            Def.bare_flag = { class = 'GameFlag', model = 'part', gps_name = 'Home' }
            Def.real_driver = { class = 'VehicleDriver', model = 'driver' }
            Def.ghost_driver = { class = 'VehicleDriver' }
            Def.portrait = { class = 'HudPortrait', model = 'driver', uiObjectIdx = 4,
                             damage_taken_probability = 1.7, bonus_probability = -0.3 }
        )");
    }
    // The entities are cleared while the rules still exist, so whatever they report on their way
    // out has a receiver. The game time goes back to its value before the test.
    void TearDown() override {
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        m_container->Clear();
        DestroyGameplayRules();
        SetMissionRulesFactory(nullptr);
        GameClock::gameTime = m_savedTime;
        VehicleWorldTest::TearDown();
    }

    // Builds a model whose bones all hang from the first one and stores it under its name,
    // replacing a model already stored there. lo and hi become the six bounds, minimum first.
    AnimModel& NamedModel(const char* name, const std::vector<const char*>& bones, int skins, Vec3 lo, Vec3 hi) {
        std::vector<BoneShape> shapes(bones.size());
        // Starts at 1, so that the root keeps its default parent.
        for (size_t i = 1; i < shapes.size(); ++i) shapes[i].parent = 0;
        auto model = std::make_unique<AnimModel>(name, shapes, skins);
        for (size_t i = 0; i < bones.size(); ++i)
            std::snprintf(model->model.skeleton.bones[i].name, sizeof model->model.skeleton.bones[i].name, "%s",
                          bones[i]);
        const float bounds[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(model->model.bounds, bounds, sizeof bounds);
        // Taken before the move, which leaves the local pointer empty. The model itself stays
        // where it is, so the reference holds until the entry is replaced.
        AnimModel& out = *model;
        Models()[name] = std::move(model);
        return out;
    }

    // Spawns a def under its own name, which is why the journal reads "enter gate". T has to be
    // the class the def names, as the cast is not checked. The result can be null or an entity
    // already removed.
    template <typename T>
    T* Spawn(const char* def, const Vec3& at = Vec3()) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, def);
        // An entity that was refused while spawning gets neither a position nor a body. The
        // position is set first, so that the body is created in the right place.
        if (e && !e->IsRemoved()) {
            e->SetPosition(at);
            e->CreatePhysics();
        }
        return static_cast<T*>(e);
    }

    // Results have to be fetched before the touches are processed, since a substep is finished by
    // FetchResult.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            PhysicsWorld::Step(PhysicsWorld::kSubStep);
            PhysicsWorld::FetchResult();
            ProcessTouchEvents();
        }
    }

    // Puts the entity into the local player's slot, which is what separates the player's vehicle
    // from a bot's for a player-only bonus.
    void MakeLocalPlayer(BaseEntity* e) { m_logic->playerSlots[m_logic->localSlot].entity = e->GetHandle(); }

    // The show and hide messages in the order they were sent, without the rest of the bus traffic.
    // It is a copy, so it does not follow later messages.
    std::vector<BusMessage> Minimap() const {
        std::vector<BusMessage> out;
        for (const BusMessage& m : m_bus.messages)
            if (m.id == kMsgMinimapShow || m.id == kMsgMinimapHide) out.push_back(m);
        return out;
    }

    float m_savedTime = 0.0f;
};

// The tests expect a show message to carry the kind of thing shown, and a hide message to carry 0.
bool Same(const BusMessage& m, int32_t id, EntityHandle h, int32_t kind) { return m.id == id && m.a == h && m.b == kind; }

// --- Checkpoint gate.

TEST_F(RaceCourseTest, GateLightsStopAtTheFirstMissingBoneAndFollowTheSignalDef) {
    auto* gate = Spawn<CheckpointGate>("gate");
    ASSERT_NE(gate, nullptr);
    // "light_02" is found whatever its case; Light_04 is missing, so 05 is not reached.
    ASSERT_EQ(gate->lightCount, 3);
    // The last light found and its second flare, to show that the setup reaches both ends. Flare 1
    // belongs to view 1.
    const LensFlare& f = gate->lights[2].flares[1];
    // Bones count from the root at 0, so Light_03 is bone 3.
    EXPECT_EQ(gate->lights[2].bone, 3);
    EXPECT_FLOAT_EQ(f.baseSize, 0.5f);
    // The signal def names neither this value nor the occluder size; it gives the base size, the
    // angle and the texture.
    EXPECT_FLOAT_EQ(f.sizeWarp, 0.2f);
    EXPECT_FLOAT_EQ(f.occluderSize, 0.3f);
    // The 80 degrees of vis_angle are kept as a cosine, about 0.174.
    EXPECT_NEAR(f.visCone, std::cos(80.0 * M_PI / 180.0), 1e-5);
    EXPECT_EQ(f.view, 1);
    EXPECT_EQ(f.colour, cvars::cl_gateGreenColor.GetUInt());
    // A signal def that cannot be found costs the gate its lights, not its existence.
    EXPECT_EQ(Spawn<CheckpointGate>("dark_gate")->lightCount, 0);
    // The swapped def box is sorted per axis.
    EXPECT_EQ(gate->triggerMin, Vec3(-3, 0, -3));
    EXPECT_EQ(gate->triggerMax, Vec3(3, 4, 3));
    ASSERT_NE(gate->trigger, nullptr);
    EXPECT_EQ(gate->trigger->GetCollisionGroup(), kRaceTriggerGroup);
    // Without a contact response a car is noticed by the trigger but drives through it.
    EXPECT_TRUE(gate->trigger->IsNoContactResponse());
    // Without a def box, 0.8 of the model's box.
    EXPECT_EQ(Spawn<CheckpointGate>("dark_gate")->triggerMax, Vec3(4, 4, 0.8f));
}

TEST_F(RaceCourseTest, AVehicleInTheGateFiresEnterAndLeaveOnceAndTellsTheRules) {
    auto* gate = Spawn<CheckpointGate>("gate", Vec3(0, 0, 0));
    Vehicle* car = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_NE(car, nullptr);
    // The car has to have a body, since the touches below come from the physics step and not from
    // direct calls. At height 1 it is inside the box, which reaches from 0 to 4.
    ASSERT_TRUE(car->CreatePhysics());
    BaseEntity* walker = m_container->SpawnEntityByDefName("not_a_part", "walker");
    CourseRules::Calls().clear();
    // Anything but a vehicle is ignored.
    gate->StartTouch(walker);
    gate->EndTouch(walker);
    gate->StartTouch(nullptr);
    EXPECT_TRUE(CourseRules::Calls().empty());
    const std::string who = car->GetName();
    Step(3);
    // Three steps with the car inside give a single entry: a lasting overlap is not reported
    // again.
    EXPECT_EQ(CourseRules::Calls(), (std::vector<std::string>{"enter gate " + who}));
    car->SetPosition(Vec3(40, 1, 0));
    // SetPosition moves the entity; this moves the body after it, and the trigger sees the body.
    // At x = 40 it is well outside the box, which ends at 3.
    car->TeleportPhysics();
    Step(3);
    EXPECT_EQ(CourseRules::Calls(), (std::vector<std::string>{"enter gate " + who, "leave gate " + who}));
}

TEST_F(RaceCourseTest, RedThenGreenInOneFrameLeavesTheLightsGreen) {
    auto* gate = Spawn<CheckpointGate>("gate");
    lua_State* L = g_scriptServer.GetState();
    // Makes the gate a script global, so the colours are changed through the same methods a
    // mission script would call.
    PushScriptObject(L, gate);
    lua_setglobal(L, "gate");
    ASSERT_TRUE(Run("gate:SetRedColor()"));
    // Read before any Think: the red reaches the flares within the call itself, which makes the
    // later green a real change.
    EXPECT_EQ(gate->lights[0].flares[0].colour, cvars::cl_gateRedColor.GetUInt());
    ASSERT_TRUE(Run("gate:SetGreenColor()"));
    gate->Think();
    const uint32_t green = cvars::cl_gateGreenColor.GetUInt();
    // Both flares of each light are checked, as the two views have their own.
    for (int i = 0; i < gate->lightCount; ++i) {
        EXPECT_EQ(gate->lights[i].flares[0].colour, green);
        EXPECT_EQ(gate->lights[i].flares[1].colour, green);
    }
    EXPECT_EQ(gate->displayedColour[0], green);
}

TEST_F(RaceCourseTest, GateMinimapFollowsTheViewedRacersMode) {
    auto* gate = Spawn<CheckpointGate>("gate");
    const uint32_t green = cvars::cl_gateGreenColor.GetUInt();
    gate->SetAllColours(green);
    // Mode 0: the colour without alpha, not always visible, priority 0.
    EXPECT_EQ(gate->GetMinimapColor(0), green & 0x00FFFFFFu);
    EXPECT_FALSE(gate->IsAlwaysVisibleOnMinimap(0));
    EXPECT_EQ(gate->GetMinimapPriority(0), 0);
    // Drops what was sent while spawning, so the two messages counted at the end stem from the
    // mode changes alone.
    m_bus.messages.clear();
    // Mode 2 shows the colour with its alpha, keeps the gate visible on the minimap and doubles as
    // the priority.
    gate->minimapMode[0] = 2;
    gate->Think();
    EXPECT_EQ(gate->GetMinimapColor(0), green);
    EXPECT_TRUE(gate->IsAlwaysVisibleOnMinimap(0));
    EXPECT_EQ(gate->GetMinimapPriority(0), 2);
    // A view other than 0 and 1 has nothing to show.
    EXPECT_EQ(gate->GetMinimapColor(2), 0u);
    EXPECT_FALSE(gate->IsAlwaysVisibleOnMinimap(7));
    EXPECT_EQ(gate->GetMinimapPriority(2), 0);
    // The mode goes 0, 2, 1, 0. Leaving 0 sends the show and returning to 0 the hide; the change
    // from 2 to 1 sends nothing, hence two messages.
    gate->minimapMode[0] = 1;
    gate->Think();
    gate->minimapMode[0] = 0;
    gate->Think();
    const std::vector<BusMessage> m = Minimap();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_TRUE(Same(m[0], kMsgMinimapShow, gate->GetHandle(), kMinimapKindGate));
    EXPECT_TRUE(Same(m[1], kMsgMinimapHide, gate->GetHandle(), 0));
}

TEST_F(RaceCourseTest, AGateWithoutAWorldLogsItsTriggerFault) {
    auto* gate = Spawn<CheckpointGate>("gate");
    gate->DestroyPhysics();
    EXPECT_EQ(gate->trigger, nullptr);
    // With the world gone the trigger cannot be created, so CreatePhysics has to return false and
    // log one error.
    PhysicsWorld::DestroyWorld();
    m_log.Clear();
    EXPECT_FALSE(gate->CreatePhysics());
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Can't create CheckPointGate trigger physics"), 1) << m_log.All();
    // The world is made again, so that the fixture is torn down with one in place.
    ASSERT_TRUE(PhysicsWorld::CreateWorld());
}

TEST_F(RaceCourseTest, AGateWithOnlyItsTriggerGetsItBackFromASave) {
    auto* gate = Spawn<CheckpointGate>("gate");
    // The gate has no body of its own, just the trigger. Saving therefore cannot go by the physics
    // object alone, or the trigger would be lost on loading.
    ASSERT_EQ(gate->GetPhysicsObject(), nullptr);
    SaveGame save;
    gate->SavePhysicsState(save);
    gate->DestroyPhysics();
    // Back to the start, to read what was just written to the same save.
    save.SetReadPos(0);
    gate->LoadPhysicsState(save);
    EXPECT_NE(gate->trigger, nullptr);
}

// --- Bonus and PhysBonus.

TEST_F(RaceCourseTest, ThePlayersVehicleTakesTheBonusWhichComesBackAfterItsRate) {
    auto* bonus = Spawn<Bonus>("bonus");
    // Both cars stand 20 units away from the bonus, so the touches in this test are the direct
    // calls and no others.
    Vehicle* bot = SpawnVehicle("car", Vec3(20, 1, 0));
    Vehicle* mine = SpawnVehicle("car", Vec3(-20, 1, 0));
    MakeLocalPlayer(mine);
    ASSERT_TRUE(Same(Minimap().at(0), kMsgMinimapShow, bonus->GetHandle(), kMinimapKindBonus));
    // While it waits to be taken there is nothing to count down, so it does not think.
    EXPECT_FALSE(bonus->HasFlag(EntityFlags::kUpdating));
    m_bus.messages.clear();
    // Player only: a bot drives through.
    bonus->StartTouch(bot);
    EXPECT_TRUE(bonus->available);
    EXPECT_TRUE(CourseRules::Calls().empty());
    // The rules refuse: still there, nothing played.
    CourseRules::Accept() = false;
    bonus->StartTouch(mine);
    EXPECT_TRUE(bonus->available);
    EXPECT_EQ(mine->timedEffectCount, 0);
    CourseRules::Accept() = true;
    bonus->StartTouch(mine);
    EXPECT_FALSE(bonus->available);
    EXPECT_EQ(bonus->lastToucher, mine->GetHandle());
    EXPECT_TRUE(bonus->HasFlag(EntityFlags::kUpdating));
    // With its collisions off, a taken bonus cannot be touched until it comes back.
    EXPECT_TRUE(bonus->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    // "expire_time" 5: the vehicle carries the effect for 5 seconds.
    ASSERT_EQ(mine->timedEffectCount, 1);
    EXPECT_FLOAT_EQ(mine->timedEffects[0].secondsLeft, 5.0f);
    // Two countdowns run from here: 5 seconds for the effect and 10 for the return. Thinking has
    // to go on until the longer one has ended.
    EXPECT_FLOAT_EQ(bonus->expireCountdown, 5.0f);
    ASSERT_EQ(Minimap().size(), 1u);
    EXPECT_TRUE(Same(Minimap()[0], kMsgMinimapHide, bonus->GetHandle(), 0));
    // Taken bonuses ignore further touches.
    bonus->StartTouch(mine);
    EXPECT_EQ(mine->timedEffectCount, 1);
    // One second a Think: nine leave the bonus away with a second to go, and the tenth brings it
    // back.
    GameClock::delta = 1.0f;
    for (int i = 0; i < 9; ++i) bonus->Think();
    EXPECT_FALSE(bonus->available);
    bonus->Think();
    EXPECT_TRUE(bonus->available);
    EXPECT_FALSE(bonus->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    EXPECT_TRUE(Same(Minimap().back(), kMsgMinimapShow, bonus->GetHandle(), kMinimapKindBonus));
    // Both countdowns spent: it stops thinking.
    EXPECT_FALSE(bonus->HasFlag(EntityFlags::kUpdating));
}

TEST_F(RaceCourseTest, ABonusWithoutARespawnRateNeverComesBackAndNamesItsType) {
    auto* bonus = Spawn<Bonus>("bot_bonus");
    Vehicle* bot = SpawnVehicle("car", Vec3(20, 1, 0));
    // This def has player_only = false, so a bot may take it.
    bonus->StartTouch(bot);
    EXPECT_FALSE(bonus->available);
    // A rate of 0 starts no countdown, and the def has no expire_time either, so there is no
    // reason to think.
    EXPECT_FALSE(bonus->HasFlag(EntityFlags::kUpdating));
    // The def names no effect and no duration, so the vehicle carries nothing away.
    EXPECT_EQ(bot->timedEffectCount, 0);
    lua_State* L = g_scriptServer.GetState();
    PushScriptObject(L, bonus);
    lua_setglobal(L, "a");
    PushScriptObject(L, Spawn<Bonus>("bonus"));
    lua_setglobal(L, "b");
    ASSERT_TRUE(Run("typeA = a:GetBonusType(); typeB = b:GetBonusType()"));
    ScriptDict globals;
    const char* a = nullptr;
    const char* b = nullptr;
    lua_getglobal(L, "typeA");
    // The text belongs to Lua and is sure to stay valid while its value is on the stack, so both
    // are popped after the comparisons.
    a = lua_tostring(L, -1);
    lua_getglobal(L, "typeB");
    b = lua_tostring(L, -1);
    // The answer for a def without a bonus_type.
    EXPECT_STREQ(a, "unknown");
    EXPECT_STREQ(b, "nitro");
    lua_pop(L, 2);
}

TEST_F(RaceCourseTest, PhysBonusNamesColoursAndIsTakenByAVehicleContact) {
    // The colour error is logged while spawning, so the log has to be cleared before that.
    m_log.Clear();
    auto* drop = Spawn<PhysBonus>("drop");
    ASSERT_NE(drop, nullptr);
    // Without a gps_name the name becomes "Bonus", although Spawn passed "drop".
    EXPECT_STREQ(drop->GetName(), "Bonus");
    // '12 34' has too few numbers for a colour, so the bonus keeps an opaque green and logs one
    // error.
    EXPECT_EQ(drop->GetMinimapColor(0), 0xFF00FF00u);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "'drop': Can't read color"), 1) << m_log.All();
    // A flare def that is no flare is dropped again.
    EXPECT_EQ(drop->flare, kNoEntity);
    EXPECT_EQ(drop->GetMinimapPriority(0), 2);
    EXPECT_TRUE(drop->IsAlwaysVisibleOnMinimap(0));
    auto* named = Spawn<PhysBonus>("named_drop");
    EXPECT_STREQ(named->GetName(), "Crate");
    // The def lists red, green, blue and alpha; the packed value has alpha in the top byte and red
    // below it, so '255 0 0 255' becomes 0xFFFF0000.
    EXPECT_EQ(named->GetMinimapColor(0), 0xFFFF0000u);

    Vehicle* car = SpawnVehicle("car", Vec3(20, 1, 0));
    BaseEntity* crate = m_container->SpawnEntityByDefName("not_a_part", "crate");
    m_bus.messages.clear();
    ContactEvent ev;
    ev.a = named;
    ev.b = crate;
    // The second argument tells which side of the event the bonus is: 0 for a, as here, and 1 for
    // b, as in the last call. The other side is the one that touched it. A crate is no vehicle, so
    // nothing happens.
    named->OnContact(&ev, 0);
    EXPECT_FALSE(named->IsRemoved());
    CourseRules::Accept() = false;
    ev.b = car;
    named->OnContact(&ev, 0);
    EXPECT_FALSE(named->IsRemoved());
    CourseRules::Accept() = true;
    ev.a = car;
    ev.b = named;
    named->OnContact(&ev, 1);
    EXPECT_TRUE(named->IsRemoved());
    ASSERT_FALSE(Minimap().empty());
    EXPECT_TRUE(Same(Minimap()[0], kMsgMinimapHide, named->GetHandle(), 0));
}

// --- Artifact.

TEST_F(RaceCourseTest, AnArtifactWithARespawnTimeWorksAgainThatLongAfterItWasTaken) {
    auto* artifact = Spawn<Artifact>("artifact");
    // Set after the body was created; it still counts, as the test shows, when the artifact is
    // taken.
    ASSERT_TRUE(artifact->SetProperty("respawn_time", "10"));
    Vehicle* car = SpawnVehicle("car", Vec3(30, 1, 0));
    EXPECT_TRUE(artifact->IsWorking());
    ASSERT_TRUE(Same(Minimap().at(0), kMsgMinimapShow, artifact->GetHandle(), kMinimapKindArtifact));
    // Refused by the rules: nothing changes.
    CourseRules::Accept() = false;
    artifact->StartTouch(car);
    EXPECT_TRUE(artifact->IsWorking());
    CourseRules::Accept() = true;
    artifact->StartTouch(car);
    EXPECT_FALSE(artifact->IsWorking());
    EXPECT_TRUE(artifact->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    EXPECT_TRUE(Same(Minimap().back(), kMsgMinimapHide, artifact->GetHandle(), 0));
    // Taken at 50, so due at 60. The artifact compares game time, where the bonus sums up frame
    // deltas; the time is therefore moved directly and one Think is enough.
    GameClock::gameTime = 59.9f;
    artifact->Think();
    EXPECT_FALSE(artifact->IsWorking());
    // The due time itself already counts.
    GameClock::gameTime = 60.0f;
    artifact->Think();
    EXPECT_TRUE(artifact->IsWorking());
    EXPECT_FALSE(artifact->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    EXPECT_TRUE(Same(Minimap().back(), kMsgMinimapShow, artifact->GetHandle(), kMinimapKindArtifact));
}

TEST_F(RaceCourseTest, AnArtifactWithoutARespawnTimeIsOffUntilAScriptSwitchesItOn) {
    auto* artifact = Spawn<Artifact>("artifact");
    Vehicle* car = SpawnVehicle("car", Vec3(30, 1, 0));
    artifact->StartTouch(car);
    EXPECT_FALSE(artifact->IsWorking());
    // With no return to wait for, it stops thinking. Think is called by hand below to show that
    // even then a late game time does not bring it back.
    EXPECT_FALSE(artifact->HasFlag(EntityFlags::kUpdating));
    GameClock::gameTime = 500.0f;
    artifact->Think();
    EXPECT_FALSE(artifact->IsWorking());
    lua_State* L = g_scriptServer.GetState();
    PushScriptObject(L, artifact);
    lua_setglobal(L, "art");
    // The state is read before and after within one script, so the switch takes effect at once and
    // not at the next Think.
    ASSERT_TRUE(Run("before = art:IsWorking(); art:SetActive(true); after = art:IsWorking()"));
    lua_getglobal(L, "before");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_getglobal(L, "after");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 2);
    // Switched off: hidden and off the minimap.
    artifact->SetActive(false);
    EXPECT_FALSE(artifact->IsWorking());
    EXPECT_FALSE(artifact->onMinimap);
    EXPECT_TRUE(Same(Minimap().back(), kMsgMinimapHide, artifact->GetHandle(), 0));
}

TEST_F(RaceCourseTest, AnArtifactStartedOffIsHiddenAndSilentUntilSwitchedOn) {
    auto* artifact = Spawn<Artifact>("artifact");
    ASSERT_TRUE(artifact->SetProperty("start_active", "false"));
    // Spawn has already created a body with the artifact switched on. start_active is applied when
    // a body is created, so the body is made anew after the property is set.
    artifact->DestroyPhysics();
    m_bus.messages.clear();
    ASSERT_TRUE(artifact->CreatePhysics());
    EXPECT_FALSE(artifact->IsWorking());
    EXPECT_FALSE(artifact->onMinimap);
    EXPECT_FALSE(artifact->HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(artifact->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    // It was on the minimap from its first body: only taken off.
    ASSERT_EQ(Minimap().size(), 1u);
    EXPECT_TRUE(Same(Minimap()[0], kMsgMinimapHide, artifact->GetHandle(), 0));
    // Switching on undoes all of it: the artifact works and thinks again, and a single show
    // message follows the hide.
    artifact->SetActive(true);
    EXPECT_TRUE(artifact->IsWorking());
    EXPECT_TRUE(artifact->HasFlag(EntityFlags::kUpdating));
    ASSERT_EQ(Minimap().size(), 2u);
    EXPECT_TRUE(Same(Minimap()[1], kMsgMinimapShow, artifact->GetHandle(), kMinimapKindArtifact));
}

TEST_F(RaceCourseTest, AVehicleParkedInTheArtifactTakesItWhenItComesBack) {
    auto* artifact = Spawn<Artifact>("artifact", Vec3(0, 0.5f, 0));
    ASSERT_TRUE(artifact->SetProperty("respawn_time", "10"));
    artifact->DestroyPhysics();
    ASSERT_TRUE(artifact->CreatePhysics());
    // Stands on the artifact, so the touch comes from the physics step and not from a direct call.
    Vehicle* car = SpawnVehicle("car", Vec3(0, 1, 0));
    ASSERT_TRUE(car->CreatePhysics());
    Step(3);
    ASSERT_EQ(CourseRules::Calls(), (std::vector<std::string>{"bonus artifact"}));
    EXPECT_FALSE(artifact->IsWorking());
    // The car stays put (and may fall asleep) while the artifact is away.
    Step(20);
    // One second past the due time of 60, as the artifact was taken at 50.
    GameClock::gameTime = 61.0f;
    artifact->Think();
    EXPECT_TRUE(artifact->IsWorking());
    // The car has not left, so this relies on the overlap being reported as a new touch once the
    // collisions are back on. If it were treated as still going on, the second "bonus artifact"
    // would be missing.
    Step(3);
    EXPECT_EQ(CourseRules::Calls(), (std::vector<std::string>{"bonus artifact", "bonus artifact"}));
    EXPECT_FALSE(artifact->IsWorking());
    (void)car;
}

// --- Flag, driver, portrait.

TEST_F(RaceCourseTest, AFlagHasARandomSkinAHiddenOnboardCopyAndItsGpsName) {
    auto* flag = Spawn<GameFlag>("flag");
    ASSERT_NE(flag, nullptr);
    // The name for a def without a gps_name, whatever name was passed to the spawn.
    EXPECT_STREQ(flag->GetName(), "Flag");
    // The model has three skins and the choice is random, so the range 0 to 2 is checked and not a
    // value.
    EXPECT_GE(flag->GetSkinIndex(), 0);
    EXPECT_LT(flag->GetSkinIndex(), 3);
    BaseEntity* copy = GetEntityByHandle(flag->onboardModel);
    ASSERT_NE(copy, nullptr);
    // The copy is a child of the flag, already present but hidden and not thinking.
    EXPECT_EQ(copy->GetParent(), flag);
    EXPECT_TRUE(copy->HasFlag(EntityFlags::kHidden));
    EXPECT_FALSE(copy->HasFlag(EntityFlags::kUpdating));
    EXPECT_STREQ(copy->GetModel()->name.CStr(), "part");
    // Its model has no skins: the skin stays; the onboard model is the same, so no copy.
    auto* bare = Spawn<GameFlag>("bare_flag");
    EXPECT_STREQ(bare->GetName(), "Home");
    EXPECT_EQ(bare->onboardModel, kNoEntity);
    const int skin = bare->GetSkinIndex();
    // PostSpawn is run a second time on its own, to show that a model without skins neither
    // changes the skin nor logs an error.
    m_log.Clear();
    EXPECT_TRUE(bare->PostSpawn());
    EXPECT_EQ(bare->GetSkinIndex(), skin);
    EXPECT_TRUE(Errors().empty()) << m_log.All();
    EXPECT_EQ(bare->GetMinimapPriority(0), 3);
    EXPECT_FALSE(bare->IsAlwaysVisibleOnMinimap(0));
    // The state decides: the same flag was not always visible a moment ago.
    bare->state = 2;
    EXPECT_TRUE(bare->IsAlwaysVisibleOnMinimap(0));
}

TEST_F(RaceCourseTest, TheDriverReadsItsVehiclesActivitiesAndOneWithoutAModelGoes) {
    m_log.Clear();
    BaseEntity* ghost = m_container->SpawnEntityByDefName("ghost_driver", nullptr);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "ghost_driver: Driver has not model"), 1) << m_log.All();
    // A refused spawn may give null or an entity marked as removed; both are accepted.
    EXPECT_TRUE(!ghost || ghost->IsRemoved());
    auto* driver = Spawn<VehicleDriver>("real_driver");
    ASSERT_NE(driver, nullptr);
    // "Head" is the second bone of the driver model, after the root.
    EXPECT_EQ(driver->headBone, 1);
    EXPECT_EQ(driver->GetCurrentActivity(), 1);
    ASSERT_TRUE(Run("T = { driver_act_idle = 'ROT_LEFT', driver_act_look_back = '', "
                    "driver_act_gearshift = 'PAIN' }"));
    ScriptDict t;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(t, "T"));
    // The table holds activity names; the driver ends up with the matching ids.
    ReadDriverActivities(driver, t);
    EXPECT_EQ(driver->idleActivity, rend::GetActivityId("ROT_LEFT"));
    EXPECT_EQ(driver->lookBackActivity, 1);
    EXPECT_EQ(driver->gearShiftActivity, rend::GetActivityId("PAIN"));
}

TEST_F(RaceCourseTest, PortraitProbabilitiesAreClampedAndReactionsFollowTheBits) {
    auto* head = Spawn<HudPortrait>("portrait");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->uiObjectIndex, 4);
    EXPECT_FLOAT_EQ(head->damageTakenProbability, 1.0f);
    EXPECT_FLOAT_EQ(head->bonusProbability, 0.0f);
    // The def does not mention this probability, so 1 is what a portrait has by default.
    EXPECT_FLOAT_EQ(head->critDoneProbability, 1.0f);
    // Turning wins; the pain request is cleared unplayed, the turn stays.
    head->events = PortraitEvents::kRotLeft | PortraitEvents::kDamageTaken;
    // Of the two requests only the pain is used up: a turn bit stays set after the Think, while a
    // reaction bit is cleared whether or not it was played.
    head->Think();
    EXPECT_EQ(head->GetCurrentActivity(), rend::GetActivityId("ROT_LEFT"));
    EXPECT_EQ(head->events, PortraitEvents::kRotLeft);
    // A reaction whose chance is 0 plays nothing and is cleared.
    head->events = PortraitEvents::kBonus;
    // Starts as true, so that the last check shows ChooseReaction setting it to false for the pain
    // reaction.
    bool looped = true;
    EXPECT_EQ(head->ChooseReaction(looped), 0);
    head->damageTakenProbability = 0.0f;
    head->events = PortraitEvents::kDamageTaken;
    head->Think();
    EXPECT_EQ(head->events, 0u);
    // A probability of 1 makes the reaction certain, as 0 ruled it out above, so the test does not
    // depend on chance.
    head->damageTakenProbability = 1.0f;
    head->events = PortraitEvents::kDamageTaken;
    EXPECT_EQ(head->ChooseReaction(looped), rend::GetActivityId("PAIN"));
    EXPECT_FALSE(looped);
}

TEST_F(RaceCourseTest, PortraitSpeechWaitsFiveSecondsAndInfoTextGoesToTheUi) {
    auto* head = Spawn<HudPortrait>("portrait");
    // Stands in for the UI table and collects the ids it is asked to show, in order.
    ASSERT_TRUE(Run("shown = {}; UI = { ShowInfoTextById = function(t) shown[#shown + 1] = t end }"));
    rend::FrameCommand speech;
    speech.command = 1;
    GameClock::gameTime = 10.0f;
    head->HandleFrameCommand(speech, 0.0f);
    EXPECT_FLOAT_EQ(head->lastSpeechTime, 10.0f);
    // Four seconds after the last speech is too soon. The refused attempt must not move
    // lastSpeechTime, or the one at 15 would be a second late and not five.
    GameClock::gameTime = 14.0f;
    head->HandleFrameCommand(speech, 0.0f);
    EXPECT_FLOAT_EQ(head->lastSpeechTime, 10.0f);
    // Exactly five seconds is enough.
    GameClock::gameTime = 15.0f;
    head->HandleFrameCommand(speech, 0.0f);
    EXPECT_FLOAT_EQ(head->lastSpeechTime, 15.0f);
    rend::FrameCommand info;
    info.command = 40;
    info.text = "txt_bonus";
    head->HandleFrameCommand(info, 0.0f);
    info.text = "";
    // A command without text must not reach the UI, which is why the count below is 1 and not 2.
    head->HandleFrameCommand(info, 0.0f);
    ASSERT_TRUE(Run("count = #shown; first = shown[1]"));
    lua_State* L = g_scriptServer.GetState();
    lua_getglobal(L, "count");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_getglobal(L, "first");
    EXPECT_STREQ(lua_tostring(L, -1), "txt_bonus");
    lua_pop(L, 2);
    ASSERT_TRUE(Run("UI = nil"));
}

TEST_F(RaceCourseTest, APhantomDrawsIntoItsUiObjectsSubQueue) {
    // Static, because the draw hook is a lambda without captures and cannot reach a local
    // variable. It is cleared in case the test runs more than once.
    static std::vector<uint32_t> seen;
    seen.clear();
    EntityRenderHooks hooks;
    // The render object is a plain int, just enough for the hooks to have something to create and
    // release. Both have to agree on its type.
    hooks.create = []() -> void* { return new int(0); };
    hooks.release = [](void* p) { delete static_cast<int*>(p); };
    // Notes the sub-queue that is set at the moment of drawing, as it is already reset when
    // PrepareRender returns.
    hooks.draw = [](void*, const Matrix44*, uint16_t, bool) { seen.push_back(rend::RenderQueueCubeFaceOffset()); };
    SetEntityRenderHooks(hooks);
    const EntitySceneHooks saved = GetEntitySceneHooks();
    // Starts from a copy of the current scene hooks, so that just drawnThisFrame changes, and the
    // saved set goes back right after the draw.
    EntitySceneHooks scene = saved;
    scene.drawnThisFrame = [](uint16_t, uint32_t) { return true; };
    SetEntitySceneHooks(scene);
    auto* head = Spawn<HudPortrait>("portrait");
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->HasFlag(EntityFlags::kAlwaysVisible));
    head->PrepareRender();
    SetEntitySceneHooks(saved);
    // Its draw went to sub-queue 4; the index is back at 0 after it.
    EXPECT_EQ(seen, (std::vector<uint32_t>{4u}));
    EXPECT_EQ(rend::RenderQueueCubeFaceOffset(), 0u);
}

}  // namespace
}  // namespace vk2::ai::test
