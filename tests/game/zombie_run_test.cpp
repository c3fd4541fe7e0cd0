// The shipped zombie in the running game (SDL off-screen, 0.05 s steps,
// seeded random): its def and the model vehicledata writes load with their
// bones, skins and clips; told to go somewhere it walks there on its
// animation's root motion; killed it fires OnDie, leaves pieces, waits
// hidden at its spawn point and comes back after game_zombieRespawnTimer
// once out of view; burnt it falls as a ragdoll. No ERROR is logged.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level/ragdoll.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "render/model/render_model.h"
#include "vehicles/zombie.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The name "z" is the key by which the steps find the zombie. It stands at x 1, z 4, so a walk
// towards -z leads from there across the room.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="z" Def="Zombie" Pos="1 0 4"/>
</EntityContainer></Scene>
)";

// Looks the zombie up by its level name at each call, so no step keeps a pointer from one frame to
// the next. Null is expected while the level is still loading, and the first step waits for that
// to end.
ai::BaseZombie* Zombie() { return ai::BaseZombie::Cast(LevelEntity("z")); }

// Values that one step leaves for a later one: where the walk began, the entity count before the
// kill and the game time of the kill.
struct ZombieState {
    Vec3 start;
    Vec3 goal;
    int entities = 0;
    float killedAt = 0.0f;
};

class ZombieRun : public GameRunTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the files below are written under root. The model,
        // its material file and the scene must be in place before the child starts the level.
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path work = root / "data" / "levels" / "work";
        WriteFile(work / "zrun.mdl", FloorRoomZoneFile());
        WriteFile(work / "zrun.mdf",
                  "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
                  "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n");
        WriteWorkLevel(root, "zrun", "zrun", kScene);
    }
    // The child writes its report here and the parent reads the same path once the child has
    // ended.
    std::string OutPath() const { return (root / "zrun.txt").string(); }
};

TEST_F(ZombieRun, TheShippedZombieWalksDiesAndComesBackOutOfView)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "zrun"),
        [out]() {
            // A fixed seed makes the random choices repeat from run to run.
            plat::SeedRandom(1);
            // The steps run after this lambda has returned, so each one that needs the state holds
            // its own share of it. A local variable would be gone by then.
            auto st = std::make_shared<ZombieState>();
            StartSteps(
                out,
                {{"the level and its zombie", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && Zombie();
                  }},
                 Frames(5),
                 Do("its model",
                    [st] {
                        ai::BaseZombie* z = Zombie();
                        const rend::RenderModel* m = z->GetModel();
                        Reportf("MODEL %s", m ? "loaded" : "missing");
                        // Index 0 counts as missing too, so both bones must exist and neither may
                        // be the first of the skeleton.
                        Reportf("BONES %s", z->FindBone("Head") > 0 && z->FindBone("Fire_01") > 0 ? "found" : "missing");
                        Reportf("SKINS %d", m ? int(m->skinCount) : 0);
                        Reportf("IDLE %s", z->GetCurrentActivity() == ai::kActivityIdle ? "playing" : "not");
                        st->start = z->GetPos();
                        // Six units towards -z. The next step waits for more than three, half of
                        // the way, so the zombie need not arrive.
                        st->goal = st->start + Vec3(0, 0, -6);
                        z->GoToPos(st->goal);
                    }),
                 {"walked on", 200,
                  [st] { return (Zombie()->GetPos() - st->start).Length() > 3.0f; }},
                 Do("run over",
                    [st] {
                        ai::BaseZombie* z = Zombie();
                        Reportf("WALK %s", (z->GetPos() - st->start).Length() > 3.0f ? "moved" : "stood");
                        // Set ahead of the kill, so that this death is timed with two seconds of
                        // game time.
                        cvars::game_zombieRespawnTimer.SetFloat(2.0f);
                        // Its spawn point far out of every view.
                        z->spawnPosition = Vec3(300, 0, 300);
                        // Counted right before the kill, so a higher count two frames later comes
                        // from the pieces.
                        st->entities = ai::GetEntityContainer()->GetNumEntities();
                        ai::DamageInfo hit;
                        hit.InitWithDirection(Vec3(0, 0, -1), z->GetBoundsCenter(), 100.0f, nullptr, nullptr,
                                              ai::DamageType::kExplosion);
                        // Called directly, so the test doesn't depend on health or on how the
                        // damage would be scaled. The explosion type makes it burst, while the
                        // heat type further down leaves a ragdoll.
                        z->Killed(hit);
                        st->killedAt = GameClock::gameTime;
                        Reportf("DEAD %s", z->HasFlag(ai::EntityFlags::kDead) ? "yes" : "no");
                    }),
                 Frames(2),
                 Do("its pieces",
                    [st] {
                        Reportf("PIECES %s",
                                ai::GetEntityContainer()->GetNumEntities() > st->entities ? "thrown" : "none");
                    }),
                 {"back", 200, [] { return !Zombie()->HasFlag(ai::EntityFlags::kDead); }},
                 Do("respawned",
                    [st] {
                        // The same named entity is found again. The wait before this step reads
                        // its flags without a null check, so the zombie has to stay in the
                        // container while it is dead.
                        ai::BaseZombie* z = Zombie();
                        const float waited = GameClock::gameTime - st->killedAt;
                        const Vec3 p = z->GetPos();
                        // Carries measured values that vary, for a person to read.
                        // LinesWithoutPixels drops it, which is why the expected list has no such
                        // line.
                        Reportf("PIX waited %.2f, at %.3f %.3f %.3f", waited, p.x, p.y, p.z);
                        // The limit of 1.9 leaves two steps of 0.05 s as slack below the timer's
                        // 2.0.
                        Reportf("RESPAWN %s", waited >= 1.9f && (z->GetPos() - Vec3(300, 0, 300)).Length() < 0.01f
                                                  ? "at its spawn point"
                                                  : "elsewhere");
                        // Burnt, it falls as a ragdoll of the model's boxes.
                        ai::DamageInfo heat;
                        heat.InitWithDirection(Vec3(0, 0, -1), z->GetBoundsCenter(), 100.0f, nullptr, nullptr,
                                               ai::DamageType::kHeat);
                        z->Killed(heat);
                        // Read with no frame in between, so the ragdoll must be made inside Killed
                        // itself.
                        Reportf("RAGDOLL %s", ai::RagdollEntity::LiveCount() > 0 ? "made" : "none");
                    }),
                 Frames(20)})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    // The whole list is compared, so a run that stops early, skips a step or reports out of order
    // fails as well. No step reports DONE; it closes the list after the last one.
    EXPECT_EQ(lines, (std::vector<std::string>{"MODEL loaded", "BONES found", "SKINS 2", "IDLE playing", "WALK moved",
                                               "DEAD yes", "PIECES thrown", "RESPAWN at its spawn point", "RAGDOLL made", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
