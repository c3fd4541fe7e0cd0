// The shipped race course entities in the running game (SDL off-screen,
// 0.05 s steps, seeded random): their defs in vehicles.lua and the models
// vehicledata writes load with their bones, skins and clips: the gate lights
// its four signal bones and makes its trigger, the pick-ups work, the flag
// carries its onboard copy, the dropped bonus hangs from its parachute with
// its flare, the driver finds its head. No ERROR is logged.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "platform/random.h"
#include "render/model/render_model.h"
#include "vehicles/race_entities.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The report step finds these entities by their Name, so a name changed here has to change in its
// LevelEntity call too. The drop starts at height 6, above the others, as it comes down on a
// parachute.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="gate" Def="CheckpointGate_TEST" Pos="0 0 12"/>
  <Entity Name="bonus" Def="Bonus_TEST" Pos="6 0 0"/>
  <Entity Name="artifact" Def="Artifact_TEST" Pos="-6 0 0" start_active="true" respawn_time="0"/>
  <Entity Name="flag" Def="GameFlag_TEST" Pos="0 0 -8"/>
  <Entity Name="drop" Def="PhysBonus_TEST" Pos="10 6 4"/>
  <Entity Name="driver" Def="VehicleDriver_TEST" Pos="3 0 3"/>
</EntityContainer></Scene>
)";

// Puts a pointer or condition into words, so that the report can be compared as plain text.
const char* Has(bool yes) { return yes ? "yes" : "no"; }

class RaceCourseRun : public GameRunTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, before anything is written under root.
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        const fs::path work = root / "data" / "levels" / "work";
        // The room's model and material file share the base name "rcrun", which WriteWorkLevel
        // gets twice below: once for the level and once for the room it stands in.
        WriteFile(work / "rcrun.mdl", FloorRoomZoneFile());
        WriteFile(work / "rcrun.mdf",
                  "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
                  "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n");
        WriteWorkLevel(root, "rcrun", "rcrun", kScene);
    }
    // The child run writes its report here and the test reads it back after the child has ended.
    std::string OutPath() const { return (root / "rcrun.txt").string(); }
};

TEST_F(RaceCourseRun, TheShippedCourseEntitiesLoadTheirModelsAndWork)
{
    // A copy of the path, captured by value, so the child's function needs nothing from the
    // fixture.
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "rcrun"),
        [out]() {
            // Seeded before any step runs, so the random draws of the level's loading and play
            // repeat from run to run.
            plat::SeedRandom(1);
            StartSteps(
                out,
                {{"the level and its course", 3000,
                  [] {
                      // Called again until it returns true. The game logic may still be null early
                      // on, so it is tested before levelRunning, and the gate's presence shows
                      // that the scene's entities exist.
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && LevelEntity("gate");
                  }},
                 Frames(5),
                 Do("the course",
                    [] {
                        // Each result of a cast is tested before use. A missing entity or one of
                        // another class therefore prints -1, "-" or "no" and fails the comparison
                        // below, instead of ending the child.
                        auto* gate = ai::CheckpointGate::Cast(LevelEntity("gate"));
                        Reportf("GATE lights %d, trigger %s", gate ? gate->lightCount : -1,
                                Has(gate && gate->trigger));
                        auto* bonus = ai::Bonus::Cast(LevelEntity("bonus"));
                        Reportf("BONUS model %s, trigger %s", Has(bonus && bonus->GetModel()),
                                Has(bonus && bonus->GetPhysicsObject()));
                        auto* artifact = ai::Artifact::Cast(LevelEntity("artifact"));
                        // The scene starts the artifact active, so it should be working and in its
                        // idle activity by now, with no touch needed.
                        Reportf("ARTIFACT working %s, IDLE %s", Has(artifact && artifact->IsWorking()),
                                Has(artifact && artifact->GetCurrentActivity() == ai::kActivityIdle));
                        auto* flag = ai::GameFlag::Cast(LevelEntity("flag"));
                        const rend::RenderModel* fm = flag ? flag->GetModel() : nullptr;
                        // The flag holds its onboard copy as a handle, which has to be resolved on
                        // use. "onboard yes" needs the flag, an entity behind the handle and a
                        // model on that entity.
                        ai::BaseEntity* onboard = flag ? ai::GetEntityByHandle(flag->onboardModel) : nullptr;
                        Reportf("FLAG %s, skins %d, onboard %s", flag ? flag->GetName() : "-",
                                fm ? int(fm->skinCount) : 0, Has(onboard && onboard->GetModel()));
                        auto* drop = ai::PhysBonus::Cast(LevelEntity("drop"));
                        // The parachute must exist and have a model, while for the flare it is
                        // enough that its handle leads to an entity.
                        ai::BaseEntity* chute = drop ? ai::GetEntityByHandle(drop->parachute) : nullptr;
                        ai::BaseEntity* flare = drop ? ai::GetEntityByHandle(drop->flare) : nullptr;
                        Reportf("DROP %s, parachute %s, flare %s", drop ? drop->GetName() : "-",
                                Has(chute && chute->GetModel()), Has(flare != nullptr));
                        auto* driver = ai::VehicleDriver::Cast(LevelEntity("driver"));
                        // Only an index above 0 counts as a found head, so both 0 and a negative
                        // index print "no".
                        Reportf("DRIVER head %s", Has(driver && driver->headBone > 0));
                    }),
                 Frames(5)})();
        },
        240);
    // Checked first and fatal, since the report of a child that failed may be cut short; the
    // message shows how far it got.
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    // The whole report is compared in order, up to the closing DONE, so a Reportf added or moved
    // above needs the same change here.
    EXPECT_EQ(lines, (std::vector<std::string>{"GATE lights 4, trigger yes", "BONUS model yes, trigger yes",
                                               "ARTIFACT working yes, IDLE yes", "FLAG Flag, skins 3, onboard yes",
                                               "DROP Supply drop, parachute yes, flare yes", "DRIVER head yes",
                                               "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
