// The shipped test vehicle in the running game (SDL off-screen, 0.05 s
// steps, seeded random) on a flat landscape with a strip of the muddy
// material across its way and a wall at the end: the virtual pad holds the
// throttle; through the mud the car gets muddy while the on-load motor
// samples play, and it hits the wall above 15 km/h: a dent on its render
// entity and the collision sound (the barrier's, which the test's copy of
// the materials names; a sound it could not find would be an ERROR). No
// ERROR is logged.
#include <SDL2/SDL.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "render/model/render_entity.h"
#include "render/texture/dds.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"
#include "world/landscape/land_writer.h"

namespace vk2::game_test {
namespace {

// One sector of 32 x 32 cells of 0.8 at height 0: surface 0 ground, and a
// strip of surface 1 (mud) across the middle rows.
std::string MudLand()
{
    rend::land::LandFile f;
    f.width = f.height = 32;
    f.cellSize = 0.8f;
    f.description = "levels/work/vmud/surfaces.txt";
    f.heights.assign(33 * 33, 0.0f);
    f.surfaces.assign(33 * 33, 0);
    for (int r = 4; r < 26; ++r)
        for (int c = 0; c < 33; ++c)
            f.surfaces[r * 33 + c] = 1;
    rend::land::Complete(f);
    const std::vector<uint8_t> bytes = rend::land::BuildLandFile(f);
    return std::string(bytes.begin(), bytes.end());
}

std::string GreyTexture()
{
    std::vector<uint8_t> file = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, 32, 32, 1, 1, false);
    for (int p = 0; p < 32 * 32; ++p)
        for (uint8_t b : {uint8_t(110), uint8_t(120), uint8_t(120), uint8_t(255)})
            file.push_back(b);
    return std::string(file.begin(), file.end());
}

// The car stands at z 10 facing -z; the wall lies across z -11.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="car" Def="Vehicle_TEST1" Pos="0 1.5 10"/>
  <Entity Name="wall" Def="BaseClip" Pos="0 1 -11.5" clip_type="2" mat_name="Barrier" box_size="24 4 1"/>
</EntityContainer></Scene>
)";

constexpr const char* kMission = R"(
Mission = sys.new(defaultMission)
function Mission:OnStart()
    local car = SystemGetGlobalObject("EntityContainer"):FindEntityByName("car")
    if car then car:ControlByPlayer(true) end
end
)";

ai::Vehicle* Car() { return ai::Vehicle::Cast(LevelEntity("car")); }

bool MotorPlaying(ai::Vehicle* car)
{
    for (int i = 0; i < ai::kMotorSamplesPerSet; ++i)
        if (SoundEmitter::IsCuePlaying(car->motor.emitter, ai::kMotorOnLoadCue + i))
            return true;
    return false;
}

bool Dented(ai::Vehicle* car)
{
    ai::EntityRenderInstance* r = car->GetRenderInstance();
    if (!r || !r->renderEntity)
        return false;
    // The bound render entity starts with the render system's entity.
    const rend::RenderEntity* e = static_cast<const rend::RenderEntity*>(r->renderEntity);
    return e->Decals() != nullptr;
}

struct MudState {
    std::unique_ptr<test::VirtualPad> pad;
    float topSpeed = 0.0f;
    float hitSpeed = 0.0f;
    bool motor = false;
    float lastSpeed = 0.0f;
};

class VehicleMudRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path work = root / "data" / "levels" / "work";
        WriteFile(work / "vmud.mdl", FloorRoomZoneFile());
        WriteFile(work / "vmud.mdf",
                  "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
                  "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n");
        WriteFile(work / "vmud.land", MudLand());
        WriteFile(work / "vmud" / "surfaces.txt",
                  "surface ground { material Default }\nsurface mud { material Mud }\n");
        WriteFile(work / "lightmaps" / "landscape.dds", GreyTexture());
        WriteFile(work / "colormap" / "land_colormap_0_0.dds", GreyTexture());
        WriteFile(work / "colormap" / "land_colormap_0_0_lm.dds", GreyTexture());
        WriteWorkLevel(root, "vmud", "vmud", kScene);
        WriteFile(work / "vmud" / "mission.lua", kMission);
        // The barrier sounds its hits with the bundled vehicle sound.
        WriteFile(root / "data" / "gamedata" / "materials" / "main.lua",
                  ReadFile(BundledData() / "gamedata" / "materials" / "main.lua") +
                      "\nMaterials.Barrier.collision_sound = 'vd/vehicle/hit'"
                      "\nMaterials.Barrier.vehicle_collision_sound = 'vd/vehicle/hit'\n");
        // The bundled sound project, heard through OpenAL Soft's wave output.
        fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
        WriteFile(root / "alsoft.conf", "[wave]\nfile = " + (root / "out.wav").string() + "\n");
    }
    std::string Conf() const { return (root / "alsoft.conf").string(); }
    std::string OutPath() const { return (root / "vmud.txt").string(); }
};

TEST_F(VehicleMudRun, ThroughTheMudTheCarGetsMuddyHearsItsMotorAndDentsOnTheWall)
{
    const std::string out = OutPath();
    const std::string conf = Conf();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "vmud"),
        [out, conf]() {
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            plat::SeedRandom(1);
            auto st = std::make_shared<MudState>();
            StartSteps(
                out,
                {{"the level and the player's car", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      ai::Vehicle* car = Car();
                      return logic && logic->levelRunning && car && car->GetPhysicsVehicle() &&
                             car->IsPlayerDriven();
                  }},
                 Do("a pad",
                    [st] {
                        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
                        st->pad = std::make_unique<test::VirtualPad>("car pad");
                        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis)
                            st->pad->Axis(axis, 0);
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                        Reportf("PAD %s", st->pad->ok() ? "attached" : "missing");
                    }),
                 {"on its wheels", 200, [] { return Car()->wheelsInContact == 4; }},
                 Frames(10),
                 Do("the throttle",
                    [st] {
                        Reportf("CLEAN %s", Car()->mudClean == 1.0f ? "yes" : "no");
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
                    }),
                 // Until the wall stops the car: the speed falls sharply.
                 {"the wall", 400,
                  [st] {
                      ai::Vehicle* car = Car();
                      const float speed = car->GetForwardSpeedKmh();
                      st->topSpeed = std::fmax(st->topSpeed, speed);
                      if (MotorPlaying(car))
                          st->motor = true;
                      const bool hit = car->GetLastCollisionSound() > 0.0f && st->lastSpeed > 15.0f;
                      if (hit && st->hitSpeed == 0.0f)
                          st->hitSpeed = st->lastSpeed;
                      st->lastSpeed = speed;
                      return st->hitSpeed > 0.0f || car->GetPos().z < -14.0f;
                  }},
                 Frames(4),
                 Do("the marks",
                    [st] {
                        ai::Vehicle* car = Car();
                        Reportf("PIX top %.1f km/h, hit at %.1f, mud %.3f", st->topSpeed, st->hitSpeed, car->mudClean);
                        Reportf("PIX motor %d samples, rpm %.3f, sound %d, z %.1f", car->motor.onLoadCount,
                                car->motor.rpmFraction, SoundSystem::Get() ? 1 : 0, car->GetPos().z);
                        Reportf("MUDDY %s", car->mudClean < 1.0f ? "yes" : "no");
                        Reportf("MOTOR %s", st->motor ? "played" : "silent");
                        Reportf("HIT %s", st->hitSpeed > 15.0f ? "above 15" : "none");
                        Reportf("DENT %s", Dented(car) ? "yes" : "no");
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                        st->pad.reset();
                    })})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"PAD attached", "CLEAN yes", "MUDDY yes", "MOTOR played", "HIT above 15",
                                               "DENT yes", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
