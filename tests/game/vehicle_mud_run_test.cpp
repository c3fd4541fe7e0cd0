// The shipped test vehicle in the running game (SDL off-screen, 0.05 s
// steps, seeded random) on a flat landscape with a strip of the muddy
// material across its way, a shipped zombie and a wall at the end: the
// virtual pad holds the throttle; through the mud the car passes 60 km/h
// and gets muddy while the on-load motor samples play, a pull of the
// handbrake leaves skidmarks, it runs the zombie over (the zombie dies and
// fires OnDie, gibs or a ragdoll lie there, its blood is on the car), and it
// hits the wall above 15 km/h: a dent on its render entity and the
// collision sound (the barrier's, which the test's copy of the materials
// names; a sound it could not find would be an ERROR). Driven away, out of
// the zombie's sight, the car leaves it to respawn at its spawn point after
// game_zombieRespawnTimer. No ERROR is logged.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../chess/virtual_pad.h"
#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/console/console_commands.h"
#include "core/registry/class_registry.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "render/model/render_entity.h"
#include "vehicles/vehicle.h"
#include "whole_game_helpers.h"
#include "world/decals/moving_decals.h"

namespace vk2::game_test {
namespace {

// The car stands at z 56 facing -z; the wall lies across z -58. The zombie
// stands off that way, at x 40, z 30, for the second leg.
constexpr float kZombieX = 40.0f;
constexpr float kZombieZ = 30.0f;
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="car" Def="Vehicle_TEST1" Pos="0 1.5 56"/>
  <Entity Name="zombie" Def="Zombie" Pos="40 0 30"/>
  <Entity Name="wall" Def="BaseClip" Pos="0 1 -58.5" clip_type="2" mat_name="Barrier" box_size="60 4 1"/>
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

// Gibs and ragdolls in the level.
int Remains()
{
    int n = 0;
    const ClassInfo* gib = FindClassInfo("SimpleGib");
    const ClassInfo* ragdoll = FindClassInfo("RagdollEntity");
    ai::EntityContainer* c = ai::GetEntityContainer();
    for (int i = 0; c && i < c->Entities().Count(); ++i) {
        ai::BaseEntity* e = c->Entities().At(i);
        if (e && !e->IsRemoved() && ((gib && e->IsKindOf(*gib)) || (ragdoll && e->IsKindOf(*ragdoll))))
            ++n;
    }
    return n;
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

// A blood mark (kind 2) among the car's decal hits, or in its mark masks.
bool BloodOn(ai::Vehicle* car)
{
    ai::EntityRenderInstance* r = car->GetRenderInstance();
    if (!r || !r->renderEntity)
        return false;
    const rend::DecalBlock* d = static_cast<const rend::RenderEntity*>(r->renderEntity)->Decals();
    if (!d)
        return false;
    for (uint32_t i = 0; i < d->pendingHits && i < 3; ++i)
        if (d->hits[i].kind == 2)
            return true;
    // Each vertex's four mark bytes: dent, scratch, blood, spare.
    for (uint32_t v = 0; d->masks && v < d->maskVertexCount; ++v)
        if (d->masks[v * 4 + 2] != 0)
            return true;
    return false;
}

struct MudState {
    std::unique_ptr<test::VirtualPad> pad;
    float topSpeed = 0.0f;
    float hitSpeed = 0.0f;
    bool motor = false;
    float lastSpeed = 0.0f;
    int skidmarks = 0;
    bool zombieDied = false;
    int remains = 0;
    int brakeFrames = -1;
    float zombieGap = 1e9f;
    float zombieHitSpeed = 0.0f;
    float diedAt = 0.0f;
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
        // The rows 4 to 23 are mud.
        WriteFlatLandscape(work, "vmud", 4.0f, "surface ground { material Default }\nsurface mud { material Mud }\n",
                           4, 24);
        WriteWorkLevel(root, "vmud", "vmud", kScene);
        WriteFile(work / "vmud" / "mission.lua", kMission);
        // The barrier sounds its hits with the bundled vehicle sound.
        WriteFile(root / "data" / "gamedata" / "materials" / "main.lua",
                  ReadFile(BundledData() / "gamedata" / "materials" / "main.lua") +
                      "\nMaterials.Barrier.collision_sound = 'vd/vehicle/hit'"
                      "\nMaterials.Barrier.vehicle_collision_sound = 'vd/vehicle/hit'\n");
        // The bundled sound project, heard through OpenAL Soft's wave output.
        fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
        // The shipped zombie with the health that one hit of the car below
        // 50 km/h (damage 1) takes away: its shipped 10 outlasts a pass at any
        // speed (1, 4 or 8 a hit, hits 0.2 s apart).
        WriteFile(root / "data" / "gamedata" / "def" / "vehicles.lua",
                  ReadFile(BundledData() / "gamedata" / "def" / "vehicles.lua") + "\nDef.Zombie.health = 1\n");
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
                        ExecuteCommandLine("set game_zombieRespawnTimer 2");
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
                 {"the wall", 800,
                  [st] {
                      ai::Vehicle* car = Car();
                      const float speed = car->GetForwardSpeedKmh();
                      st->topSpeed = std::fmax(st->topSpeed, speed);
                      if (MotorPlaying(car))
                          st->motor = true;
                      st->skidmarks = std::max(st->skidmarks, rend::Scene::CountMovingDecals());
                      // Past 60 km/h a short pull of the handbrake locks the rear wheels.
                      if (st->brakeFrames < 0 && st->topSpeed > 60.0f) {
                          ExecuteCommandLine("+veh_handbrake");
                          st->brakeFrames = 0;
                      } else if (st->brakeFrames >= 0 && st->brakeFrames < 100 && ++st->brakeFrames == 8) {
                          ExecuteCommandLine("-veh_handbrake");
                          st->brakeFrames = 100;
                      }
                      const bool hit = car->GetLastCollisionSound() > 0.0f && st->lastSpeed > 15.0f;
                      if (hit && st->hitSpeed == 0.0f)
                          st->hitSpeed = st->lastSpeed;
                      st->lastSpeed = speed;
                      return st->hitSpeed > 0.0f || car->GetPos().z < -62.0f;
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
                        Reportf("FAST %s", st->topSpeed > 60.0f ? "above 60" : "below 60");
                        Reportf("SKIDMARKS %s", st->skidmarks > 0 ? "left" : "none");
                        Reportf("HIT %s", st->hitSpeed > 15.0f ? "above 15" : "none");
                        Reportf("DENT %s", Dented(car) ? "yes" : "no");
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                    }),
                 // The second leg: from x 40, z 56 down -z at the zombie.
                 Do("the zombie's way",
                    [st] {
                        Matrix44 m = Car()->GetWorldTransform();
                        m.SetTranslation({kZombieX, 1.5f, 56.0f});
                        Car()->SetTransform(m);
                        Car()->SetVelocity(Vec3{});
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
                    }),
                 {"the zombie", 600,
                  [st] {
                      ai::Vehicle* car = Car();
                      ai::BaseEntity* z = LevelEntity("zombie");
                      const float speed = car->GetForwardSpeedKmh();
                      if (z) st->zombieGap = std::fmin(st->zombieGap, (z->GetPos() - car->GetPos()).Length());
                      if (z && z->HasFlag(ai::EntityFlags::kDead) && !st->zombieDied) {
                          st->zombieDied = true;
                          st->zombieHitSpeed = st->lastSpeed;
                          st->diedAt = GameClock::gameTime;
                          st->remains = Remains();
                      }
                      st->lastSpeed = speed;
                      return st->zombieDied || car->GetPos().z < kZombieZ - 15.0f;
                  }},
                 Do("the run-over",
                    [st] {
                        Reportf("PIX zombie came within %.2f, hit at %.1f km/h, %d remains", st->zombieGap,
                                st->zombieHitSpeed, st->remains);
                        Reportf("ZOMBIE %s", st->zombieDied ? "run over" : "standing");
                        Reportf("REMAINS %s", st->remains > 0 ? "gibs or a ragdoll" : "none");
                        Reportf("BLOOD %s", BloodOn(Car()) ? "on the car" : "none");
                        st->pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
                    }),
                 // The car leaves, facing away: the zombie, out of view and
                 // reach, respawns at its spawn point.
                 Do("away",
                    [] {
                        Matrix44 m = Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0, 1, 0), 3.14159265f));
                        m.SetTranslation({-40, 1.5f, -30});
                        Car()->SetTransform(m);
                    }),
                 {"the respawn", 400,
                  [st] {
                      ai::BaseEntity* z = LevelEntity("zombie");
                      return z && st->zombieDied && !z->HasFlag(ai::EntityFlags::kDead);
                  }},
                 Do("the zombie again",
                    [st] {
                        ai::BaseEntity* z = LevelEntity("zombie");
                        const float waited = GameClock::gameTime - st->diedAt;
                        const float gap = std::fabs(z->GetPos().z - kZombieZ) + std::fabs(z->GetPos().x - kZombieX);
                        Reportf("PIX respawned after %.1f s, %.2f from its spawn point", waited, gap);
                        Reportf("RESPAWN %s", waited >= 2.0f && gap < 0.5f ? "at its spawn point after 2 s" : "wrong");
                        st->pad.reset();
                    })})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"PAD attached", "CLEAN yes", "MUDDY yes", "MOTOR played", "FAST above 60",
                                               "SKIDMARKS left", "HIT above 15", "DENT yes", "ZOMBIE run over",
                                               "REMAINS gibs or a ragdoll", "BLOOD on the car",
                                               "RESPAWN at its spawn point after 2 s", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
