// Game materials, impact effects and the collision and break sound lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cameras/player_view.h"
#include "entity/collision_sounds.h"
#include "entity/game_materials.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// The material manager lives inside the lifetime of the entity world: created after EntityTest's
// setup and destroyed before its teardown. Each test starts with a new manager.
class GameMaterialsTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        GameMaterialManager::Create();
    }
    void TearDown() override {
        GameMaterialManager::Destroy();
        // The hook is global, so a recorder set by one test must not receive the decals of the
        // next.
        SetImpactDecalHook(nullptr);
        EntityTest::TearDown();
    }
    // Valid only between SetUp and TearDown, as it dereferences the current manager.
    GameMaterialManager& M() { return *GameMaterialManager::Get(); }
    // A script error is reported as a failure but does not stop the load, which then reads
    // whatever Materials holds at that point.
    bool Load(const std::string& script) {
        EXPECT_TRUE(Run(script)) << g_scriptServer.GetLastError();
        return M().LoadFromGlobals();
    }
};

// The names are out of order on purpose and mix upper and lower case. notATable is skipped for not
// being a table, so four materials remain.
const char kMaterials[] = R"(
Materials = {
  wood = { phys = {}, dmg_explosion = 3, dmg_bullet = 0.5, effects_color = Vec3(300, 20, 5),
           hit = { blob = "splat", sound = "thud" },
           chip = { decal = "chip_decal" },
           many = { decal = { "a", "b", "c" } } },
  Default = { phys = {} },
  Zinc = { phys = {} },
  ["Ab"] = { phys = {} },
  notATable = 5,
}
)";

TEST_F(GameMaterialsTest, SortedByteWiseWithTheDefaultIndexed) {
    ASSERT_TRUE(Load(kMaterials));
    // Byte order puts capitals before small letters, so "Zinc" comes before "wood". Find depends
    // on this order and on matching case.
    const std::vector<std::string> expected = {"Ab", "Default", "Zinc", "wood"};
    ASSERT_EQ(M().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(M().At(i)->GetName(), expected[i]);
        EXPECT_EQ(M().At(i)->GetIndex(), i);
    }
    EXPECT_EQ(M().GetDefaultIndex(), 1);
    EXPECT_EQ(M().GetDefault(), M().At(1));
    EXPECT_EQ(M().Find("Zinc"), M().At(2));
    // A name that would sort between Ab and Default must give null and not a neighbour.
    EXPECT_EQ(M().Find("Daisy"), nullptr);  // between two names
    EXPECT_EQ(M().Find("zinc"), nullptr);
    // A second load replaces the first set.
    ASSERT_TRUE(Load("Materials = { Only = { phys = {} } }"));
    EXPECT_EQ(M().Count(), 1);
    // The new set has no Default, and the pointer to the old one must not survive the reload.
    EXPECT_EQ(M().GetDefault(), nullptr);
}

TEST_F(GameMaterialsTest, MissingTableFails) {
    LogCapture log;
    // Load is not used here because the point is the return value and the log line when the global
    // is missing.
    ASSERT_TRUE(Run("Materials = nil"));
    EXPECT_FALSE(M().LoadFromGlobals());
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Game materials: could not find global script table 'Materials'"));
}

TEST_F(GameMaterialsTest, KeysOfAMaterial) {
    ASSERT_TRUE(Load(kMaterials));
    GameMaterial* wood = M().Find("wood");
    ASSERT_NE(wood, nullptr);
    // Each channel keeps its low byte, so 300 wraps to 44 (0x2C) and is not held at 255. With 20
    // (0x14), 5 (0x05) and a top byte of 0x7F this gives 0x7F2C1405.
    EXPECT_EQ(wood->GetEffectsColor(), 0x7F2C1405u);
    EXPECT_EQ(M().Find("Zinc")->GetEffectsColor(), 0x7F7F7F7Fu);
    struct Case {
        uint32_t bits;
        float scale;
    };
    // 0x12 contains 0x2, and 0x2 alone scales by 1, so the explosion factor 3 needs the 0x10 bit.
    // 0x400 picks the bullet factor 0.5, and no bits at all leave the damage unchanged.
    for (const Case& c : {Case{0x12, 3.0f}, Case{0x400, 0.5f}, Case{0x2, 1.0f}, Case{0, 1.0f}})
        EXPECT_EQ(wood->GetDamageScale(c.bits), c.scale) << c.bits;
    // The wood table sets none of these names, so the defaults show.
    EXPECT_STREQ(wood->GetSkidmarkName(), "skidmark_default");
    EXPECT_STREQ(wood->GetSkidSound(), "skidSound_default");
    EXPECT_STREQ(wood->GetTireSound(), "tireSound_Default");
    EXPECT_TRUE(wood->GetSuspensionOscillation());
}

std::vector<ImpactDecal>& Decals() {
    static std::vector<ImpactDecal> decals;
    return decals;
}
std::vector<std::string>& DecalNames() {
    static std::vector<std::string> names;
    return names;
}
// The name is also stored as a string of its own, so later checks do not depend on how ImpactDecal
// holds it.
void RecordDecal(BaseEntity*, const ImpactDecal& d) {
    Decals().push_back(d);
    DecalNames().push_back(d.name);
}

TEST_F(GameMaterialsTest, ImpactEffectsBlobAndDecal) {
    ASSERT_TRUE(Load(kMaterials) && LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* box = Spawn("Box", "box");
    GameMaterial* wood = M().Find("wood");
    // Both lists are static and keep their contents between tests.
    Decals().clear();
    DecalNames().clear();
    SetImpactDecalHook(RecordDecal);
    {
        LogCapture log;
        wood->PlayImpactEffect(Vec3{}, Vec3{0, 1, 0}, "nothing", box, -1, 7);
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "Material 'Materials.wood' has no effect 'nothing'"));
    }
    // A decal's size is drawn at random. The fixed seed makes it come out at 0.7503128, so an
    // extra random draw before this point would change the expected value.
    SeedRandom(1);
    wood->PlayImpactEffect(Vec3{1, 2, 3}, Vec3{0, 1, 0}, "chip", box, 2, ImpactFlags::kDecal);
    ASSERT_EQ(Decals().size(), 1u);
    const ImpactDecal& d = Decals()[0];
    EXPECT_EQ(DecalNames()[0], "chip_decal");
    EXPECT_NEAR(d.size, 0.7503128f, 1e-6f);
    // For a surface facing +y the decal's axes must lie in the surface: tangent along +x,
    // bitangent along +z.
    EXPECT_NEAR(d.tangent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(d.tangent.y, 0.0f, 1e-5f);
    EXPECT_NEAR(d.tangent.z, 0.0f, 1e-5f);
    EXPECT_NEAR(d.bitangent.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.bitangent.z, 1.0f, 1e-5f);
    EXPECT_EQ(d.bone, 2);
    // The blob comes with flags 0 as well.
    GetPlayerView().ClearScreenBlobs();
    // The blob is expected at the old end of the queue, so the count before the call is also its
    // index.
    const int queued = GetPlayerView().blobQueueCount;
    wood->PlayImpactEffect(Vec3{}, Vec3{0, 1, 0}, "hit", box, -1, 0);
    ASSERT_EQ(GetPlayerView().blobQueueCount, queued + 1);
    EXPECT_STREQ(GetPlayerView().blobQueue[queued].name.CStr(), "splat");
    GetPlayerView().ClearScreenBlobs();
    // Without decal flag, no decal; a decal array picks one of its names.
    wood->PlayImpactEffect(Vec3{}, Vec3{0, 1, 0}, "chip", box, -1, 0);
    EXPECT_EQ(Decals().size(), 1u);
    // Called directly, so no decal flag is needed. Thirty picks are enough to see each of the
    // three names.
    for (int i = 0; i < 30; ++i) wood->SpawnImpactDecal("many", Vec3{}, Vec3{0, 1, 0}, box, -1);
    int seen[3] = {};
    // Starts at 1 to skip "chip_decal". The names are single letters, so 'a' to 'c' become indexes
    // 0 to 2.
    for (size_t i = 1; i < DecalNames().size(); ++i) ++seen[DecalNames()[i][0] - 'a'];
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // No entity: no decal.
    wood->SpawnImpactDecal("chip", Vec3{}, Vec3{0, 1, 0}, nullptr, -1);
    // One chip decal and thirty picks. The call without an entity added nothing.
    EXPECT_EQ(DecalNames().size(), 31u);
}

// The sound lists with recording hooks and a listener at the origin.
std::vector<std::string>& Played() {
    static std::vector<std::string> played;
    return played;
}
bool Exists(const char* name) { return std::string(name) != "missing"; }
bool Play(const char* name, const Vec3& p) {
    // The x coordinate serves as a label for the request and is cut to a whole number, so 10.0005
    // also reads "@10".
    Played().push_back(std::string(name) + "@" + std::to_string(static_cast<int>(p.x)));
    return true;
}
Vec3 Origin() { return Vec3{}; }

class SoundListsTest : public GameMaterialsTest {
protected:
    // The hooks go in before any list is filled, because CollisionSoundsList::Init asks them
    // whether each sound exists.
    void SetUp() override {
        GameMaterialsTest::SetUp();
        SoundPlayHooks h;
        h.exists = Exists;
        h.play = Play;
        h.listener = Origin;
        SetSoundPlayHooks(h);
        Played().clear();
    }
    void TearDown() override {
        // The collision list is static, so its sounds would otherwise carry over into the next
        // test.
        CollisionSoundsList::Free();
        ResetSoundPlayHooks();
        GameMaterialsTest::TearDown();
    }
};

TEST_F(SoundListsTest, CollisionSoundsNearestFourAndFarDropped) {
    LogCapture log;
    ASSERT_TRUE(Load("Materials = { a = { collision_sound = 'knock' }, b = { collision_sound = 'missing' } }"));
    CollisionSoundsList::Init();
    // A missing sound is reported once at Init, when the materials are read, and not at the
    // collision.
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Material collision sound 'missing' not found!"));
    log.Clear();
    // 31 units from the listener is too far. The request is dropped without a log line, since
    // distance is no error.
    CollisionSoundsList::PlaySound(Vec3{31, 0, 0}, "knock");
    CollisionSoundsList::Update();
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(log.Lines().empty()) << log.All();
    // Six distances in mixed order. Update plays the nearest four, sorted from 1 to 4, and drops 5
    // and 6.
    for (float x : {6.0f, 2.0f, 5.0f, 1.0f, 4.0f, 3.0f}) CollisionSoundsList::PlaySound(Vec3{x, 0, 0}, "knock");
    CollisionSoundsList::Update();
    EXPECT_EQ(Played(), (std::vector<std::string>{"knock@1", "knock@2", "knock@3", "knock@4"}));
    // No material names this sound, so Init never listed it and the request is an error.
    CollisionSoundsList::PlaySound(Vec3{}, "other");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "CollisionSoundsList::PlaySound: could not find sound 'other'"));
    // A frame holds at most 64 requests.
    Played().clear();
    for (int i = 0; i < 70; ++i) CollisionSoundsList::PlaySound(Vec3{}, "knock");
    CollisionSoundsList::Update();
    EXPECT_EQ(Played().size(), 4u);
}

// Without a sound system nothing was looked up at start: a collision's
// sound is silent, not an error.
bool Unavailable() { return false; }
TEST_F(SoundListsTest, WithoutASoundSystemACollisionIsSilent) {
    SoundPlayHooks h;
    h.exists = Exists;
    h.play = Play;
    h.listener = Origin;
    // The same hooks as in the fixture, with this one added to report that there is no sound
    // system.
    h.available = Unavailable;
    SetSoundPlayHooks(h);
    LogCapture log;
    ASSERT_TRUE(Load("Materials = { a = { collision_sound = 'knock' } }"));
    CollisionSoundsList::Init();
    CollisionSoundsList::PlaySound(Vec3{1, 0, 0}, "knock");
    // No material names "crash". With a sound system this would log an error, as "other" does in
    // the test above.
    CollisionSoundsList::PlaySound(Vec3{1, 0, 0}, "crash");
    CollisionSoundsList::Update();
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(log.Lines().empty()) << log.All();
}

TEST_F(SoundListsTest, BreakSoundsPlayOncePerSoundInARow) {
    BreakSoundsList::PlaySound("glass", Vec3{10, 0, 0});
    // Only 0.0005 from the first glass sound and next to it in the queue, so the two play as one.
    BreakSoundsList::PlaySound("glass", Vec3{10.0005f, 0, 0});
    BreakSoundsList::PlaySound("wood", Vec3{20, 0, 0});
    {
        LogCapture log;
        // The name is checked when the sound is requested, so the error is there before Update
        // runs.
        BreakSoundsList::PlaySound("missing", Vec3{});
        EXPECT_TRUE(log.Has(LogLevel::ERROR, "BreakSoundsList::PlaySound: could not find sound 'missing'"));
    }
    BreakSoundsList::Update();
    EXPECT_EQ(Played(), (std::vector<std::string>{"glass@10", "wood@20"}));
}

}  // namespace
}  // namespace vk2::ai::test

#include "app/clock/game_clock.h"
#include "entity/entity_physics.h"

namespace vk2::ai::test {
namespace {

TEST_F(SoundListsTest, ContactBeginsPlayTheMaterialsCollisionSound) {
    // The box names no material of its own, so its contact has to fall back to Default and its
    // knock.
    ASSERT_TRUE(Load("Materials = { Default = { collision_sound = 'knock' } }"));
    CollisionSoundsList::Init();
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* box = Spawn("Box", "box");
    ContactEvent ev;
    ev.a = box;
    ev.pointPosition = Vec3{2, 0, 0};
    ev.motion[0] = Vec3{1, 0, 0};  // before
    ev.motion[2] = Vec3{0, 0, 0};  // after: speed 1, volume 0.03
    struct Case {
        int32_t state;
        float time;
        float speed;
        bool plays;
    };
    GameClock::gameTime = 10.0f;
    // State 22 stays silent, and so does state 20 at speed 0.2. At speed 1 it plays, is held back
    // 0.05 s later and plays again at 0.2 s. The third row shares its time with the silent ones,
    // so a contact that made no sound does not start the pause.
    for (const Case& c : {Case{22, 10.0f, 1.0f, false}, Case{20, 10.0f, 0.2f, false}, Case{20, 10.0f, 1.0f, true},
                          Case{20, 10.05f, 1.0f, false}, Case{20, 10.2f, 1.0f, true}}) {
        Played().clear();
        ev.state = c.state;
        ev.motion[0] = Vec3{c.speed, 0, 0};
        GameClock::gameTime = c.time;
        box->OnContact(&ev, 0);
        // The contact only queues its sound, so the result can be counted after this update and
        // not before.
        CollisionSoundsList::Update();
        EXPECT_EQ(Played().size(), c.plays ? 1u : 0u) << c.state << " " << c.time << " " << c.speed;
    }
}

}  // namespace
}  // namespace vk2::ai::test
