// The environment effects and a plant in the running game: a test vehicle
// is driven through a flexible plant on a floor clip and leaves it bent
// (its FALL sequence played); a timer starts a camera shake and a red
// screen fade 2 s into the level, after which the view shakes and the
// frame is red.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "level/env_effects.h"
#include "level/vegetation.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/model/model_writer.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

namespace w = rend::writer;

// The test's vehicle: a plain box body on a record of its own below the
// "Vehicle" record (the plant bends for what is a vehicle).
class TestVehicle : public ai::BaseEntity {
public:
    static ClassInfo& Record() {
        static ClassInfo record("EnvFxTestVehicle", sizeof(TestVehicle), &CreateClassInstance<TestVehicle>,
                                &DestroyClassInstance, ai::Vehicle::s_record);
        return record;
    }
    TestVehicle() { SetClassInfo(&Record()); }
};

constexpr const char* kDefs = R"(
Def.envfx_car = { class = "EnvFxTestVehicle", physics = { solid_type = 2, mass = 100 } }
Def.envfx_shield = { class = "StaticShield", sound = "vd/ambience/board" }
Def.envfx_plant = { class = "Vegetation", model = "models/chess/envfx_plant", trunk_radius = 0.3, trunk_len = 3 }
)";

// Two shields without a model hum when the listener (at the camera) is
// within 20 units: the near one 8 units behind it, the far one 42 ahead.
// A floor clip (top at 0) under the car's lane; the plant stands in the
// lane at the origin, the car 6 units before it. The camera entity looks
// along +z at the plant; the shaker stands at the camera. The timer fires
// at its first update: the shake and the fade come 2 s into the level.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 -1 0" clip_type="3" box_size="30 2 12"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 1 -12"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="plant" Def="envfx_plant" Pos="0 0 0"/>
  <Entity Name="car" Def="envfx_car" Pos="-6 1 0"/>
  <Entity Name="near_shield" Def="envfx_shield" Pos="0 1 -20" active="1"/>
  <Entity Name="far_shield" Def="envfx_shield" Pos="0 1 30" active="1"/>
  <Entity Name="shaker" Def="EnvShake" Pos="0 1 -12" amplitude="2" frequency="80" radius="30" duration="10"/>
  <Entity Name="fader" Def="EnvFade" Pos="0 0 0" fade_color="0xFFFF0000" fade_time="0"/>
  <Entity Name="clock" Def="LogicTimer" Pos="0 0 0" timeout="100">
    <ActionList Name="m_onTimer"><FireAction Target="shaker" Action="StartShake" Delay="2" TimesToFire="1"/>
      <FireAction Target="fader" Action="StartFade" Delay="2" TimesToFire="1"/></ActionList>
  </Entity>
</EntityContainer></Scene>
)";

constexpr int kWidth = 320, kHeight = 240;
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

class EnvEffectsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") + kDefs);
        fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
        WriteFile(root / "alsoft.conf", "[wave]\nfile = " + (root / "out.wav").string() + "\n");
        WriteFile(root / "data" / "levels" / "work" / "envfx.map", "zone \"levels/work/mainmenu/table\"\n");
        WriteFile(root / "data" / "levels" / "work" / "envfx" / "Scene.xml", kScene);
        // The plant: the chess pawn's mesh and skin with a FALL sequence
        // that tips its root over in half a second.
        const std::string models = (root / "data" / "models" / "chess").string();
        fs::create_directories(models);
        w::Animation bend;
        bend.length = 0.5f;
        bend.tracks = {w::Track{0, 2, {{0.0f, {}, Quat{}}, {1.0f, {}, Quat::FromAxisAngle({1, 0, 0}, 1.4f)}}}};
        ASSERT_TRUE(w::WriteFile(models + "/envfx_bend.anim", w::BuildAnimationFile(bend)));
        ASSERT_TRUE(w::WriteFile(models + "/envfx_plant.model",
                                 w::BuildModelDescription("pawn", {{"default", "piece_white", {}}},
                                                          {{"idle", "still", "IDLE", 0}, {"bend", "envfx_bend", "FALL", 0}})));
    }
    std::string OutPath() const { return (root / "envfx.txt").string(); }
};

TEST_F(EnvEffectsRun, ACarBendsThePlantThenTheViewShakesAndFadesToRed) {
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; wait 1; map levels/work/envfx\"",
        [this, conf = (root / "alsoft.conf").string()]() {
            // Sound through OpenAL's wave writer, so that the listener moves
            // and cues play as with a device.
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            // The vehicle records as the start-up fills them, then the
            // test's own below them (registered with the fixed records).
            ai::RegisterVehicleClasses();
            ai::AppendEntityClassRecord(TestVehicle::Record());
            plat::SeedRandom(1);
            static float started = 0.0f;
            static float offAt = 0.0f;
            StartSteps(
                OutPath(),
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !LevelEntity("plant") || !LevelEntity("car")) return false;
                      started = GameClock::gameTime;
                      auto* plant = static_cast<ai::Vegetation*>(LevelEntity("plant"));
                      Reportf("PLANT flexible %s", plant->IsFlexible() ? "yes" : "no");
                      return true;
                  }},
                 {"the hum", 100,
                  [] {
                      ai::BaseEntity* nearShield = LevelEntity("near_shield");
                      ai::BaseEntity* farShield = LevelEntity("far_shield");
                      if (!nearShield || !farShield || !nearShield->IsSoundPlaying(ai::StaticShield::kHumCue))
                          return false;
                      Reportf("HUM near %s, far %s", "plays",
                              farShield->IsSoundPlaying(ai::StaticShield::kHumCue) ? "plays" : "silent");
                      return true;
                  }},
                 {"the near shield at full glow, switched off", 100,
                  [] {
                      // A loaded active shield glows up from 0 over 2 s.
                      auto* shield = static_cast<ai::StaticShield*>(LevelEntity("near_shield"));
                      if (!shield || shield->m_renderValue < 1.0f) return false;
                      offAt = GameClock::gameTime;
                      return shield->AcceptEvent("Deactivate", nullptr, nullptr, ai::Variant{});
                  }},
                 {"its hum stops", 100,
                  [] {
                      auto* shield = static_cast<ai::StaticShield*>(LevelEntity("near_shield"));
                      if (!shield || shield->IsSoundPlaying(ai::StaticShield::kHumCue)) return false;
                      const float took = GameClock::gameTime - offAt;
                      Reportf("HUM stops %s", shield->m_renderValue == 0.0f && took > 1.8f && took < 2.2f
                                                  ? "after the 2 s fade"
                                                  : "at another time");
                      return true;
                  }},
                 {"the car drives through the plant", 200,
                  [] {
                      ai::BaseEntity* car = LevelEntity("car");
                      PhysicsObject* body = car ? car->GetPhysicsObject() : nullptr;
                      if (!body) return false;
                      if (car->GetPos().x > 6.0f) return true;
                      body->WakeUp();
                      const Vec3 v = body->GetLinearVelocity();
                      body->SetLinearVelocity({6.0f, v.y, 0.0f});
                      return false;
                  }},
                 {"the plant is bent", 200,
                  [] {
                      auto* plant = static_cast<ai::Vegetation*>(LevelEntity("plant"));
                      if (!plant || !plant->IsBent() || plant->HasFlag(ai::EntityFlags::kUpdating)) return false;
                      Reportf("PLANT bent, activity %s, done %s",
                              plant->GetCurrentActivity() == ai::Vegetation::kActivityFall ? "FALL" : "other",
                              plant->IsActivityDone() ? "yes" : "no");
                      return true;
                  }},
                 {"the shake", 200,
                  [] {
                      if (GameClock::gameTime < started + 2.2f) return false;
                      Vec3 offset;
                      GetPlayerView().GetShake(&offset, nullptr);
                      if (offset.LengthSq() == 0.0f) return false;
                      Reportf("SHAKE offset not zero");
                      return true;
                  }},
                 Frames(3),
                 Capture(g_capture, "the red frame",
                         [] {
                             // The grid away from the plant in the middle: the opaque red
                             // fade covers what the level shows (about ff0000).
                             int samples = 0, red = 0;
                             for (int y = 20; y < kHeight; y += 40)
                                 for (int x = 20; x < kWidth; x += 40) {
                                     if (std::abs(x - kWidth / 2) < 60) continue;
                                     const uint32_t p = g_capture.At(x, y);
                                     ++samples;
                                     if (((p >> 16) & 255) >= 250 && ((p >> 8) & 255) <= 8 && (p & 255) <= 8) ++red;
                                 }
                             Reportf("RED %s", red == samples ? "all" : "not all");
                             if (red != samples)
                                 Reportf("PIX corner %06x fade %g %g %g %g", g_capture.At(20, 20),
                                         double(GetPlayerView().fadeCurrent.r), double(GetPlayerView().fadeCurrent.g),
                                         double(GetPlayerView().fadeCurrent.b), double(GetPlayerView().fadeCurrent.a));
                         })})();
            GetShellObservers().framePresented = OnPresented;
        },
        240);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(OutPath())),
              (std::vector<std::string>{"PLANT flexible yes", "HUM near plays, far silent", "HUM stops after the 2 s fade", "PLANT bent, activity FALL, done yes",
                                        "SHAKE offset not zero", "RED all", "DONE"}))
        << log;
    for (const std::string& line : Lines(r.output + log))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
