// Flares and lasers in the running game: a room with a flare in sight of a
// level camera and a laser across the room over the floor. A box dropped
// through the laser fires its "OnTouched" into a counter; once the flare
// shines a wall is put between it and the camera, and the flare fades out
// within a second.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "level/flare.h"
#include "level/logic_entities.h"
#include "level/tracer.h"
#include "whole_game_helpers.h"
#include "world/world_fixture.h"

namespace vk2::game_test {
namespace {

constexpr const char* kDefs = R"(
Def.flares_run_flare = { class = "Flare", base_size = 2, occl_size = 0.5 }
Def.flares_run_box = { class = "BaseEntity", physics = { solid_type = 2, mass = 10 } }
Def.flares_run_wall = { class = "AnimatedEntity", model = "models/chess/board" }
)";

// The floor clip's top at 0; the camera at z 2 looks along +z at the flare
// at z 15; the laser runs across x at z 6, 1.5 above the floor (the box of
// half-edge 1 rests below it); the box falls from 8 once the map load wakes
// it.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 -1 8" clip_type="3" box_size="40 2 40"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 3 2"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/>
      <FireAction Target="box" Action="WakeUp"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="flare" Def="flares_run_flare" Pos="0 3 15"/>
  <Entity Name="laserEnd" Def="TagPoint" Pos="6 3.5 6"/>
  <Entity Name="laser" Def="EnvBeam" Pos="-6 3.5 6" beam_end="laserEnd">
    <ActionList Name="m_touchedEvent"><FireAction Target="touches" Action="Add" Params="1"/></ActionList>
  </Entity>
  <Entity Name="touches" Def="LogicCounter" Pos="0 0 0" min_value="0" max_value="100000"/>
  <Entity Name="box" Def="flares_run_box" Pos="0 8 6"/>
</EntityContainer></Scene>
)";

class FlaresRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
    }
    std::string OutPath() const { return (root / "flares.txt").string(); }
};

float FlareVisibility() {
    ai::Flare* f = ai::Flare::Cast(LevelEntity("flare"));
    return f ? f->m_flares[0].visibility : -1.0f;
}

float Touches() {
    auto* c = dynamic_cast<ai::LogicCounter*>(LevelEntity("touches"));
    return c ? c->m_curValue : -1.0f;
}

float g_wallAt = 0.0f;

TEST_F(FlaresRun, ABoxThroughTheLaserIsCountedAndAWallFadesTheFlare) {
    using namespace rend::test;
    WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
              ReadFile(root / "data" / "gamedata" / "def" / "main.lua") + kDefs);
    const std::vector<uint8_t> zone =
        ZoneModelFile({{5, QuadTreeChunk(TestZone::Room(1, Box(-40, -10, -40, 40, 40, 40)))}});
    WriteFile(root / "data" / "levels" / "work" / "flares_room.mdl", std::string(zone.begin(), zone.end()));
    WriteFile(root / "data" / "levels" / "work" / "flares_room.mdf", "materials\n{\n\tmaterial \"chess/static\"\n\t{\n\t}\n}\n");
    WriteFile(root / "data" / "levels" / "work" / "flares.map", "zone \"levels/work/flares_room\"\n");
    WriteFile(root / "data" / "levels" / "work" / "flares" / "Scene.xml", kScene);
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; wait 1; map levels/work/flares\"",
        [&]() {
            StartSteps(OutPath(),
                       {{"the level", 3000,
                         [] {
                             ai::GameLogic* logic = ai::GetGameLogic();
                             return logic && logic->levelRunning && LevelEntity("flare") && LevelEntity("laser");
                         }},
                        {"the box crosses the laser", 400,
                         [] {
                             if (!(Touches() >= 1.0f)) return false;
                             Reportf("TOUCHED");
                             return true;
                         }},
                        {"the flare shines", 400,
                         [] {
                             if (!(FlareVisibility() > 0.5f)) return false;
                             Reportf("SHINES");
                             return true;
                         }},
                        Do("the wall",
                           [] {
                               // Two boards back to back, standing across the view at z 10.
                               for (float s : {0.70710677f, -0.70710677f}) {
                                   ai::BaseEntity* wall =
                                       ai::GetEntityContainer()->SpawnEntityByDefName("flares_run_wall", nullptr);
                                   if (wall) wall->SetPositionRotation(Quat(s, 0, 0, 0.70710677f), Vec3{0, 3, 10});
                               }
                               g_wallAt = GameClock::realTime;
                           }),
                        {"the flare fades", 200,
                         [] {
                             if (!(FlareVisibility() < 0.05f)) return false;
                             Reportf("FADED %s", GameClock::realTime - g_wallAt <= 1.0f ? "within 1 s" : "late");
                             return true;
                         }},
                        Do("a tracer",
                           [] {
                               // Shot from beside the camera along +z: the bundled model is 1 long.
                               Matrix44 shot;
                               shot.SetRow(2, Vec3{0, 0, -1}, 0.0f);
                               shot.SetRow(0, Vec3{-1, 0, 0}, 0.0f);
                               shot.SetTranslation({1, 2, 3});
                               ai::SpawnTracer(nullptr, shot, 50.0f, 0.5f);
                               ai::Tracer* t = ai::AcquireTracer();
                               Vec3 lo, hi;
                               if (t) t->GetLocalBounds(lo, hi);
                               Reportf("TRACERS %d, LENGTH %.2f", ai::PooledTracerCount(), double(hi.z - lo.z));
                           }),
                        Frames(20)})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(OutPath())),
              (std::vector<std::string>{"TOUCHED", "SHINES", "FADED within 1 s", "TRACERS 2, LENGTH 1.00", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
    EXPECT_EQ(Count(log, "[FATAL]"), 0) << log;  // a shader that does not compile
}

}  // namespace
}  // namespace vk2::game_test
