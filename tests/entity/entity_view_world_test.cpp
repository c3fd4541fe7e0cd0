// The cameras' view of the entities, installed by the game logic's start:
// entities by name and handle, bones, aim texts, the local player, traces
// through the physics world, environment effects, action events and effect
// entities, and the empty world again after shutdown.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "entity/effect_entity.h"
#include "entity/entity_view_world.h"
#include "entity/environment_settings.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/particle_effect.h"
#include "base_entity_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;

// A camera entity of the tests: the aim text is its keyed "aimObj" member.
class AimedCamera : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    // The virtual call lets code that holds only a BaseEntity pointer reach this class's table,
    // and through it the keyed member, without knowing the type.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    // Marks the instance with this class's own info, so it is not taken for a plain BaseEntity.
    AimedCamera() { SetClassInfo(&s_classInfo); }
    EntityName m_aimObjName;
};

// The name must match the class string of the camera def, because spawning by def finds the class
// through it. The last argument names the base class. The info takes effect once SetUp registers
// it.
ClassInfo AimedCamera::s_classInfo("AimedCamera", sizeof(AimedCamera), &CreateClassInstance<AimedCamera>,
                                   &DestroyClassInstance, &BaseEntity::s_classInfo);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& AimedCamera::StaticClassDesc() {
    // The class has virtual functions and so is not standard layout; offsetof on it draws the GCC
    // warning that is turned off around this function. The table is static because the description
    // below points at it for the rest of the run.
    static const ClassDescEntry entries[] = {
        DescProperty("m_aimObjName", offsetof(AimedCamera, m_aimObjName), PROP_NAME, DescFlags::kKeyed, "aimObj"),
    };
    // The 1 is the number of entries and has to grow with the table. The last argument chains to
    // the description of BaseEntity, which holds the inherited members.
    static const ClassDesc desc{entries, 1, "AimedCamera", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Particle systems that record what the effect entity asks of them.
std::vector<std::string>& ParticleCalls() {
    // One list shared by all recording systems and kept for the whole process. SetUp empties it,
    // and a test that checks exact calls empties it again just before the step it measures.
    static std::vector<std::string> calls;
    return calls;
}

class RecordingSystems : public ParticleSystems {
public:
    uint32_t GetSystemCount() const override { return 1; }
    uint32_t GetParticleCount() const override { return 3; }
    void Update(ParticleEffectInstance&, float, const Vec3&) override {}
    void Draw(const ParticleEffectInstance&) override {}
    void Teleport(const Matrix44&, const Matrix44&) override {}
    void SetTransform(const Matrix44&, const Matrix44&) override {}
    // These five log their name in call order, so a test can check the order as well as the fact
    // of a call. The other methods stay silent to keep the list short.
    void StartEmitting() override { ParticleCalls().push_back("start"); }
    void PauseEmitting() override { ParticleCalls().push_back("pause"); }
    void StopEmitting() override { ParticleCalls().push_back("stop"); }
    void Restart() override { ParticleCalls().push_back("restart"); }
    void Reset() override { ParticleCalls().push_back("reset"); }
    void Save(SaveGame& save) const override { save.WriteUInt(0); }
    // Accepts just the single zero that Save writes. A failed read or another number returns
    // false, so a save stream that got out of step shows up here.
    bool Load(SaveGame& save) override {
        uint32_t n = 0;
        return save.ReadUInt(n) && n == 0;
    }
};

// Every name is a set of its own; the set is its name.
class NamedSets : public ParticleBackend {
public:
    // The returned pointer is really the address of a string in names. Nodes of a std::set do not
    // move when others are inserted, so it stays good as long as the backend lives, and asking
    // twice for one name gives the same pointer. The name must not be null, since it becomes a
    // std::string.
    const EffectSet* FindEffect(const char* name) override {
        return reinterpret_cast<const EffectSet*>(&*names.insert(name).first);
    }
    const char* GetEffectName(const EffectSet* set) const override {
        // Undoes the cast of FindEffect, so it may be given only pointers that came from there.
        return reinterpret_cast<const std::string*>(set)->c_str();
    }
    void GetEffectBounds(const EffectSet*, Vec3& lo, Vec3& hi) const override {
        lo = Vec3{-1, -1, -1};
        hi = Vec3{1, 1, 1};
    }
    // Each call makes a new object and the backend keeps no pointer to it, so releasing it is up
    // to the caller.
    ParticleSystems* CreateSystems(const EffectSet*, const Matrix44&) override { return new RecordingSystems; }
    void SpawnEffect(const Matrix44&, const char*, float) override {}
    std::set<std::string> names;
};

// File path under the data directory, mapped to its text; SetUp writes them all out before the
// file server starts. Water has a surround_effect but no screen_effect, which the material checks
// use for a found and a missing key. The opening sequence holds one event at time 0, so the first
// update is enough to fire it.
const std::map<std::string, std::string> kFiles = {
    {"scripts/vk2sys.lua", "sys = 1"},
    {"scripts/vk2debug.lua", "dbg = 1"},
    {"scripts/vk2network.lua", "net = 1"},
    {"scripts/AI/main.lua", "ai = {}"},
    {"GameData/materials/main.lua",
     "Materials = { Default = { phys = {} }, Water = { phys = {}, surround_effect = 'fx/splash', depth = 3 } }"},
    {"GameData/def/main.lua",
     "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' }, door = { class = 'Door' },"
     " camera = { class = 'AimedCamera' }, EffectEntity = { class = 'EffectEntity' },"
     " env = { class = 'EnvironmentSettings' } }"},
    {"GameData/Cinematics.lua",
     "Cinematics = { opening = { totalTime = 2,"
     " { type = 'entity_event', time = 0, entity = 'gate', action = 'Open', param = 'slowly' } } }"},
};

class EntityViewWorldTest : public ::testing::Test {
protected:
    // The order matters: the files must be on disk before the file server opens them, the script
    // server must run before the logic loads scripts, and the classes must be registered before
    // defs name them. The container is fetched last, after Init has succeeded.
    void SetUp() override {
        // Cvars are registered once per process, while SetUp runs for each test.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        // The process id and the test name keep test programs that run side by side out of each
        // other's directories.
        m_root = fs::temp_directory_path() / ("vk2_view_world_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that broke off may have left under the same name.
        fs::remove_all(m_root);
        for (const auto& [name, text] : kFiles) {
            const fs::path p = m_root / "data" / name;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
        // The file server is pointed at the data through this list, which holds one directory per
        // line.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        // Starts from an empty registry, so the classes of an earlier test do not remain. Door and
        // AimedCamera are the tests' own classes and are added by hand.
        ResetClassRegistry();
        RegisterEntityClasses();
        RegisterClassInfo(Door::s_classInfo);
        RegisterClassInfo(AimedCamera::s_classInfo);
        FakeScene::Install();
        Journal().clear();
        ParticleCalls().clear();
        logic = CreateGameLogic();
        ASSERT_TRUE(logic->Init());
        container = GetEntityContainer();
    }
    void TearDown() override {
        SetParticleBackend(nullptr);
        // A test may have shut the logic down already, or left it after a failed Init, so Shutdown
        // has to bear being called again.
        if (GameLogic* l = GetGameLogic()) l->Shutdown();
        DestroyGameLogic();
        // Only tests that called StartPhysics have a world. It goes after the logic, so the
        // entities are shut down while their physics world still exists.
        if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
        FakeScene::Uninstall();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
        // Cvars outlive the test. Without this, cam_mode 2 or veh_surroundEffect 1 from the player
        // view test would carry over into the next test in the same process.
        for (CVar* v : {&cvars::cam_mode, &cvars::veh_surroundEffect, &cvars::g_fogColor, &cvars::g_fogNearDist,
                        &cvars::g_fogFarDist, &cvars::g_fogPower, &cvars::g_fogThreshold, &cvars::g_lightDir,
                        &cvars::g_lightDirVert, &cvars::g_sunFlareSize, &cvars::mp_poseWindYaw})
            v->SetString(v->DefaultText());
    }

    // Returns the handle and not the pointer, because the tests go on asking about entities after
    // they are deleted. A failed spawn is reported and gives kNoEntityId without ending the test.
    EntityId Spawn(const char* def, const char* name, const Vec3& at = {}) {
        BaseEntity* e = container->SpawnEntityByDefName(def, name);
        EXPECT_NE(e, nullptr) << def;
        if (!e) return kNoEntityId;
        e->SetPosition(at);
        return e->GetHandle();
    }
    // A physics world with the game materials' physics materials, without
    // the scene's bounding planes.
    void StartPhysics() {
        // The world has to exist before InitPhysics gives the game materials their physics
        // materials, and tests that build boxes from those must call this first. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        GameMaterialManager::Get()->InitPhysics();
    }
    BaseEntity* Get(EntityId id) const { return container->GetEntity(id); }

    GameLogic* logic = nullptr;
    EntityContainer* container = nullptr;
    fs::path m_root;
};

bool Close(const Vec3& a, const Vec3& b) { return Near(a, b, 1e-3f); }

TEST_F(EntityViewWorldTest, InstalledAtStartEmptyAgainAfterShutdown) {
    ViewWorld& world = GetViewWorld();
    // Compares addresses: the view world in use must be the entity one itself, not another that
    // happens to give the same answers.
    EXPECT_EQ(&world, &GetEntityViewWorld());
    const EntityId gate = Spawn("door", "gate", {1, 2, 3});
    EXPECT_EQ(world.FindByName("gate"), gate);

    logic->Shutdown();
    EXPECT_NE(&GetViewWorld(), &GetEntityViewWorld());
    EXPECT_EQ(GetViewWorld().FindByName("gate"), kNoEntityId);
    EXPECT_FALSE(GetViewWorld().IsValid(gate));
    // With the managers gone the entity side answers "none" as well.
    EXPECT_EQ(GetEntityViewWorld().FindByName("gate"), kNoEntityId);
    EXPECT_EQ(GetEntityViewWorld().CreateEffectEntity(), kNoEntityId);
    // With no settings to report, the call must answer false without writing through the null
    // pointer.
    EXPECT_FALSE(GetEntityViewWorld().GetEnvironmentEffects(nullptr));

    // A start that fails half-way leaves the empty world too.
    std::ofstream(m_root / "data/scripts/vk2debug.lua") << "this is not lua";
    // The stream above replaced the script's text with something that is not Lua, so Init gets
    // part of the way and then fails.
    EXPECT_FALSE(logic->Init());
    EXPECT_NE(&GetViewWorld(), &GetEntityViewWorld());
}

TEST_F(EntityViewWorldTest, EntitiesByNameAndHandle) {
    ViewWorld& world = GetViewWorld();
    const EntityId gate = Spawn("door", "gate", {1, 2, 3});
    const Quat turn = Quat::FromAxisAngle(Vec3{0, 1, 0}, 0.5f);
    Get(gate)->SetRotation(turn);

    EXPECT_EQ(world.FindByName("gate"), gate);
    EXPECT_TRUE(world.IsValid(gate));
    EXPECT_STREQ(world.GetName(gate), "gate");
    EXPECT_TRUE(Close(world.GetPos(gate), Vec3{1, 2, 3}));
    const Quat q = world.GetRot(gate);
    // A quaternion and its negative stand for the same turn, so the check takes the absolute value
    // of the dot product, which is 1 for equal turns.
    EXPECT_NEAR(std::fabs(q.x * turn.x + q.y * turn.y + q.z * turn.z + q.w * turn.w), 1.0f, 1e-4f);

    world.SetTransform(gate, Matrix44::FromTranslation({5, 0, 0}));
    EXPECT_TRUE(Close(world.GetPos(gate), Vec3{5, 0, 0}));
    world.MoveTransform(gate, Matrix44::FromTranslation({6, 0, 0}));
    EXPECT_TRUE(Close(world.GetPos(gate), Vec3{6, 0, 0}));
    // The view's flag and the entity's kSpawnedByParent are the same bit under two names. SetFlags
    // adds to the flags already there and does not replace them.
    world.SetFlags(gate, kEntityFlagNotSaved);
    EXPECT_TRUE(Get(gate)->HasFlag(EntityFlags::kSpawnedByParent));
    EXPECT_TRUE(Get(gate)->HasFlag(EntityFlags::kCastShadows));  // other flags stay

    // Remove only marks the entity: it can still be fetched and asked. The handle counts as stale
    // after the two deletion passes below.
    world.Remove(gate);
    EXPECT_TRUE(Get(gate)->IsRemoved());
    container->DeleteRemovedEntities();
    container->DeleteRemovedEntities();
    // Gone, stale, none and unknown all answer "none".
    for (EntityId id : {gate, kNoEntityId, EntityId{12345}}) {
        EXPECT_FALSE(world.IsValid(id)) << id;
        EXPECT_STREQ(world.GetName(id), "") << id;
        EXPECT_TRUE(Close(world.GetPos(id), Vec3{})) << id;
        EXPECT_EQ(world.GetBoneCount(id), 0) << id;
        EXPECT_EQ(world.GetBoneIndex(id, "bone0"), -1) << id;
        EXPECT_STREQ(world.GetAimObject(id), "") << id;
        EXPECT_STREQ(world.GetEffectName(id), "") << id;
        // These two return nothing to check; on a dead handle they simply must do nothing.
        world.Remove(id);
        world.SetTransform(id, Matrix44{});
    }
    // The cast gives the null entry the same type as the two strings; with a bare nullptr the list
    // would have no single element type.
    for (const char* name : {"gate", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(world.FindByName(name), kNoEntityId) << (name ? name : "null");
}

TEST_F(EntityViewWorldTest, BonesOfTheRenderModel) {
    ViewWorld& world = GetViewWorld();
    TestModel model("models/arm", {-1, 0, 1});
    const EntityId arm = Spawn("door", "arm");
    const EntityId plain = Spawn("door", "plain");
    Get(arm)->SetModel(&model.model, 0);
    // Comes after SetModel, which would overwrite the position with the bind pose. With the entity
    // at 10, bone 1 adds 1 and bone 2 adds 2, so bone 2 ends at x = 13.
    Get(arm)->SetPosition({10, 0, 0});

    EXPECT_EQ(world.GetBoneCount(arm), 3);
    EXPECT_EQ(world.GetBoneCount(plain), 1);  // the entity itself
    struct Case {
        EntityId entity;
        const char* joint;
        int index;
    };
    // Covers a found joint, the root, an unknown joint, a null name and an entity without a model.
    // Index 0 is a real bone, so "not found" has to be -1.
    for (const Case& c : {Case{arm, "bone2", 2}, Case{arm, "bone0", 0}, Case{arm, "elbow", -1},
                          Case{arm, nullptr, -1}, Case{plain, "bone1", -1}})
        EXPECT_EQ(world.GetBoneIndex(c.entity, c.joint), c.index) << (c.joint ? c.joint : "null");
    // Bone i sits i units beyond its parent along x.
    EXPECT_TRUE(Close(world.GetBoneTransform(arm, 2).GetTranslation(), Vec3{13, 0, 0}));
    EXPECT_TRUE(Close(world.GetBoneTransform(arm, 0).GetTranslation(), Vec3{10, 0, 0}));
    // The model is a local of this test and the entity lives until TearDown, so the entity has to
    // let go of it here.
    Get(arm)->SetModel(nullptr, 0);
}

TEST_F(EntityViewWorldTest, AimTextOfACameraEntity) {
    ViewWorld& world = GetViewWorld();
    const EntityId cam = Spawn("camera", "cam1");
    const EntityId other = Spawn("camera", "cam2");
    const EntityId gate = Spawn("door", "gate");
    // The cast holds because the camera def names this class. The view world itself does not know
    // the type and finds the text by its "aimObj" key.
    static_cast<AimedCamera*>(Get(cam))->m_aimObjName = "gate:bone1";
    static_cast<AimedCamera*>(Get(other))->m_aimObjName = "tower";
    // The text comes back whole, with the bone part after the colon still in it; splitting it is
    // left to the caller.
    EXPECT_STREQ(world.GetAimObject(cam), "gate:bone1");
    EXPECT_STREQ(world.GetAimObject(other), "tower");
    EXPECT_STREQ(world.GetAimObject(gate), "");  // no aim property
}

TEST_F(EntityViewWorldTest, LocalPlayerIsTheCurrentSlotsEntity) {
    ViewWorld& world = GetViewWorld();
    EXPECT_EQ(world.GetLocalPlayer(), kNoEntityId);
    const EntityId hero = Spawn("door", "hero");
    const EntityId rival = Spawn("door", "rival");
    logic->playerSlots[0].entity = hero;
    logic->playerSlots[3].entity = rival;
    EXPECT_EQ(world.GetLocalPlayer(), hero);
    // In a game the current slot's player is the one seen.
    logic->currentSlot = 3;
    // The answer changes from hero to rival only after both the current slot and this state are
    // set; the test does not check either one alone.
    logic->playerSlots[3].state = 4;
    EXPECT_EQ(world.GetLocalPlayer(), rival);
    Get(rival)->Remove();
    container->DeleteRemovedEntities();
    container->DeleteRemovedEntities();
    // Slot 3 still holds the handle of the deleted entity. The answer must be none, not a stale
    // handle and not the hero of slot 0.
    EXPECT_EQ(world.GetLocalPlayer(), kNoEntityId);
}

TEST_F(EntityViewWorldTest, TracesReportTheGameMaterialHit) {
    ViewWorld& world = GetViewWorld();
    StartPhysics();
    GameMaterialManager* materials = GameMaterialManager::Get();
    GameMaterial* water = materials->Find("Water");
    GameMaterial* fallback = materials->Find("Default");
    ASSERT_TRUE(water && fallback);
    const EntityId player = Spawn("door", "player", {0, 5, 0});
    // An ownerless floor of water and a body of the player around it.
    PhysicsObject* floor = PhysicsWorld::CreateStaticBox(water->GetPhysicsMaterial(), Vec3{4, 0.5f, 4},
                                                         Matrix44{}, 1);
    // Sizes are half extents: the body fills y 4 to 6 and the floor y -0.5 to 0.5, reaching 4 to
    // each side. That is why the ray at x = 3 meets the floor and the one at x = 9 misses.
    PhysicsObject* body = PhysicsWorld::CreateStaticBox(fallback->GetPhysicsMaterial(), Vec3{1, 1, 1},
                                                        Matrix44::FromTranslation({0, 5, 0}), 1);
    ASSERT_TRUE(floor && body);
    // The owner is how a trace tells whose body it met, and so which one to ignore.
    body->m_owner = Get(player);

    struct Case {
        const char* what;
        EntityId ignore;
        Vec3 from, to;
        bool hit;
        int material;
    };
    // The first ray starts inside the player's body and must pass through it. The second comes
    // from above and stops at the body's top, before the floor. The third guards against a mix-up
    // of two nulls: ignoring nobody must not skip a floor that has no owner.
    const Case cases[] = {
        {"down from the player, ignoring it", player, {0, 5, 0}, {0, -5, 0}, true, water->GetIndex()},
        {"down from above, into the player", kNoEntityId, {0, 9, 0}, {0, -5, 0}, true, fallback->GetIndex()},
        {"nothing to ignore, an ownerless floor", kNoEntityId, {3, 5, 3}, {3, -5, 3}, true, water->GetIndex()},
        {"past everything", player, {9, 5, 9}, {9, -5, 9}, false, -1},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so the check fails if the trace leaves the
        // output unwritten. On a miss it must become -1.
        int material = 77;
        EXPECT_EQ(world.TraceLine(c.ignore, c.from, c.to, 3, 770, &material), c.hit) << c.what;
        EXPECT_EQ(material, c.material) << c.what;
    }
    EXPECT_STREQ(world.GetGameMaterialString(water->GetIndex(), "surround_effect"), "fx/splash");
    // A key the material lacks gives null and not an empty string. The next two checks step just
    // outside the valid indices, at -1 and at Count().
    EXPECT_EQ(world.GetGameMaterialString(water->GetIndex(), "screen_effect"), nullptr);
    EXPECT_EQ(world.GetGameMaterialString(-1, "surround_effect"), nullptr);
    EXPECT_EQ(world.GetGameMaterialString(materials->Count(), "surround_effect"), nullptr);
    // The body outlasts the player, since TearDown ends the logic before the physics world, so the
    // plain owner pointer is cleared first.
    body->m_owner = nullptr;
}

TEST_F(EntityViewWorldTest, EnvironmentEffectsOfTheCurrentSettings) {
    ViewWorld& world = GetViewWorld();
    EnvironmentEffects env;
    EXPECT_FALSE(world.GetEnvironmentEffects(&env));
    const EntityId id = Spawn("env", "look");
    auto* settings = static_cast<EnvironmentSettings*>(Get(id));
    // Spawning the entity is enough to make it the current settings; there is no separate step to
    // install it.
    ASSERT_EQ(GetEnvironmentSettings(), settings);
    settings->m_areaEffect = "fx/rain";
    settings->m_areaEffect2 = "fx/mist";
    settings->m_areaEffectOnSpeed = "fx/rain_fast";
    ASSERT_TRUE(world.GetEnvironmentEffects(&env));
    EXPECT_STREQ(env.areaEffect, "fx/rain");
    EXPECT_STREQ(env.areaEffect2, "fx/mist");
    EXPECT_STREQ(env.areaEffectSpeed, "fx/rain_fast");
    EXPECT_FALSE(world.IsEditor());
    settings->Remove();
    container->DeleteRemovedEntities();
    container->DeleteRemovedEntities();
    // Deleting the entity takes it out as the current settings too. The local pointer is dead by
    // now and must not be used again.
    EXPECT_FALSE(world.GetEnvironmentEffects(&env));
}

TEST_F(EntityViewWorldTest, ActionEventsReachTheirTarget) {
    ViewWorld& world = GetViewWorld();
    const EntityId gate = Spawn("door", "gate");
    world.DispatchAction(gate, "gate", "Open", "wide");
    // A null parameter arrives as an empty one, hence the two spaces after "open" in the journal
    // text below.
    world.DispatchAction(gate, "gate", "Open", nullptr);
    // Neither an action the door does not know nor a call without an entity may leave a journal
    // line, so two of the four calls show up.
    world.DispatchAction(gate, "gate", "NoSuchAction", "x");
    world.DispatchAction(kNoEntityId, "nobody", "Open", "x");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"gate open wide from - by -", "gate open  from - by -"}));
    // A removed target takes no events.
    Get(gate)->Remove();
    // No deletion pass has run, so the entity still exists and is only marked. The mark alone must
    // stop the event, and the journal stays at two lines.
    world.DispatchAction(gate, "gate", "Open", "again");
    EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(EntityViewWorldTest, CinematicEntityEventsReachTheEntity) {
    Spawn("door", "gate");
    Cinematics* cinematics = GetCinematics();
    ASSERT_NE(cinematics, nullptr);
    ASSERT_TRUE(cinematics->PlaySequence("opening"));
    // The event sits at time 0, so a step of 0.1 is enough to pass it. The sequence names its
    // target as text, and the entity has to be found by that name.
    cinematics->Update(0.1f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"gate open slowly from - by -"}));
}

TEST_F(EntityViewWorldTest, EffectEntitiesCreatedNamedAndCleared) {
    // Static because the effect entity lives on until TearDown, after this function's locals are
    // gone, and its set pointers lead into the names kept here.
    static NamedSets sets;
    SetParticleBackend(&sets);
    ViewWorld& world = GetViewWorld();
    const EntityId fx = world.CreateEffectEntity();
    ASSERT_TRUE(world.IsValid(fx));
    EffectEntity* effect = EffectEntity::Cast(Get(fx));
    ASSERT_NE(effect, nullptr);
    world.SetEffectByName(fx, "fx/sparks");
    EXPECT_STREQ(world.GetEffectName(fx), "fx/sparks");
    world.StartPlaying(fx, true);
    EXPECT_TRUE(effect->IsPlaying());
    // The second argument of StartPlaying ends up as killAfterPlay on the instance.
    EXPECT_TRUE(effect->Instance().killAfterPlay);
    // Drops what was recorded while the effect was set up and started, so the next check sees the
    // calls of ClearEffectParticles alone.
    ParticleCalls().clear();
    world.ClearEffectParticles(fx);
    // Clearing is a restart followed by a stop, and the order counts: the other way round, the
    // restart would come last and undo the stop.
    EXPECT_EQ(ParticleCalls(), (std::vector<std::string>{"restart", "stop"}));
    world.StopPlaying(fx);
    EXPECT_FALSE(effect->IsPlaying());

    // The effect calls leave other entities alone.
    const EntityId gate = Spawn("door", "gate");
    // A door is a valid entity but not an effect, so the calls must check the type before they
    // touch effect data. The empty name at the end shows that nothing was set.
    world.SetEffectByName(gate, "fx/sparks");
    world.StartPlaying(gate, true);
    world.ClearEffectParticles(gate);
    EXPECT_STREQ(world.GetEffectName(gate), "");
}

TEST_F(EntityViewWorldTest, PlayerViewSpawnsTheDrivingEffects) {
    StartPhysics();
    GameMaterial* water = GameMaterialManager::Get()->Find("Water");
    ASSERT_NE(water, nullptr);
    const EntityId player = Spawn("door", "player", {0, 5, 0});
    // The view takes its subject from the local player, so the slot must be filled before Update.
    // The water floor lies right below the player and supplies the name "fx/splash" through its
    // material.
    logic->playerSlots[0].entity = player;
    ASSERT_NE(PhysicsWorld::CreateStaticBox(water->GetPhysicsMaterial(), Vec3{4, 0.5f, 4}, Matrix44{}, 1),
              nullptr);
    auto* settings = static_cast<EnvironmentSettings*>(Get(Spawn("env", "look")));
    settings->m_areaEffect = "fx/rain";
    // Both cvars are set before Update, which reads them to decide on the effects; TearDown puts
    // them back.
    cvars::cam_mode.SetInt(2);
    cvars::veh_surroundEffect.SetInt(1);

    PlayerView& view = GetPlayerView();
    // The camera is at y = 7 and the player at y = 5, so the position check in the loop shows that
    // the effects follow the camera and not the player.
    view.Update(Vec3{}, 0.1f, Matrix44::FromTranslation({0, 7, 0}));
    ViewWorld& world = GetViewWorld();
    struct Slot {
        EntityId id;
        const char* effect;
    };
    for (const Slot& s : {Slot{view.surroundEffect, "fx/splash"}, Slot{view.areaEffect, "fx/rain"}}) {
        ASSERT_TRUE(world.IsValid(s.id)) << s.effect;
        EXPECT_STREQ(world.GetEffectName(s.id), s.effect);
        EXPECT_TRUE(Get(s.id)->HasFlag(EntityFlags::kSpawnedByParent)) << s.effect;
        EXPECT_TRUE(Close(world.GetPos(s.id), Vec3{0, 7, 0})) << s.effect;
    }
    // The settings give no second area effect, so no entity is made for it and the slot stays
    // empty.
    EXPECT_EQ(view.areaEffect2, kNoEntityId);
    // Reset removes them.
    const EntityId area = view.areaEffect;
    view.Reset();
    // Reset only marks the entity. No deletion pass runs here, which is why it can still be
    // fetched and asked.
    EXPECT_TRUE(Get(area)->IsRemoved());
}

}  // namespace
}  // namespace vk2::ai::test
