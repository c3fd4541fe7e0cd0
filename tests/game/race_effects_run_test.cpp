// The race's particle effects in the running game (SDL off-screen, 0.05 s
// steps): every file of data/particles/race loads under its
// "particles/race/<name>" name, the effects the race's definitions name are
// all there, and each one spawned alone gives particles from every one of
// its systems; no effect file logs an error.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/game_logic.h"
#include "entity/particle_effect.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "particles/particles_storage.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// The scene holds no effect of its own: the steps spawn them one at a time, so the only entity
// needed is a ground.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="60 2 60"/>
</EntityContainer></Scene>
)";

class RaceEffectsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        // The level borrows the existing "mainmenu/table" room, so no model or material has to be
        // written for it.
        WriteWorkLevel(root, "race_fx", "mainmenu/table", kScene);
    }
    std::string OutPath() const { return (root / "race_effects.txt").string(); }
};

TEST_F(RaceEffectsRun, EveryRaceEffectLoadsAndEachOfItsSystemsEmits) {
    std::vector<std::string> files;
    // The list comes from the folder itself, so a new effect file is tested without a change here;
    // "dust.psys" becomes "dust". The iterator promises no order, which does no harm as each
    // effect gets its own steps.
    for (const auto& entry : fs::directory_iterator(BundledData() / "particles" / "race"))
        if (entry.path().extension() == ".psys") files.push_back(entry.path().stem().string());
    // The names the race's definitions use.
    const std::set<std::string> named = {"exhaust",      "boost",         "crush",          "glass",
                                         "engine_smoke", "alarm",         "bonus_work",     "bonus_touch",
                                         "artifact_work", "artifact_touch", "flame",         "detonator",
                                         "water_splash", "dust",          "mud",            "zombie_blood",
                                         "zombie_fire",  "explosion"};
    // A non-fatal check, so one run lists every absent name. Files outside the set are allowed and
    // still get spawned below.
    for (const std::string& n : named)
        EXPECT_NE(std::find(files.begin(), files.end(), n), files.end()) << "particles/race/" << n << ".psys";

    // Later steps use the storage without testing it for null, so this first step waits for it as
    // well as for the level.
    std::vector<RunStep> steps = {{"the level", 3000, [] {
                                       ai::GameLogic* logic = ai::GetGameLogic();
                                       return logic && logic->levelRunning && rend::GetParticlesStorage();
                                   }}};
    // Three steps are queued per file: spawn, let it run, then count and clear. They run later in
    // the child, long after this loop has ended.
    for (const std::string& name : files) {
        // Captured by value in both steps, because the loop's strings are gone when they run.
        const std::string full = "particles/race/" + name;
        steps.push_back(Do("spawn " + name, [full] {
            rend::ParticlesStorage* s = rend::GetParticlesStorage();
            // An unknown name is reported and not spawned; the MISSING line is enough to break the
            // final comparison.
            if (!s->FindEffect(full.c_str())) {
                Reportf("MISSING %s", full.c_str());
                return;
            }
            s->SpawnEffectAt(Vec3(0, 1, 0), full.c_str());
        }));
        // Three frames of 0.05 s give the emitters 0.15 s of game time before the count.
        steps.push_back(Frames(3));
        steps.push_back(Do("count " + name, [full] {
            rend::ParticlesStorage* s = rend::GetParticlesStorage();
            // Takes the last of the free-standing effects. When there is none, the pointer stays
            // null, both counts stay 0 and the effect is reported as QUIET.
            const uint32_t n = s->FreeStandingCount();
            const ai::ParticleEffectInstance* e = n ? s->FreeStandingAt(n - 1) : nullptr;
            uint32_t systems = 0, particles = 0;
            if (e && e->systems) systems = e->systems->GetSystemCount(), particles = e->systems->GetParticleCount();
            // PIX lines are dropped before the comparison, so these counts may vary freely. A
            // QUIET line is kept and fails the test: 3 systems with 2 particles, for example, mean
            // that at least one gave nothing.
            Reportf("PIX %s: %u systems, %u particles", full.c_str(), systems, particles);
            // Every system has an emitter bound, so each adds particles.
            if (systems == 0 || particles < systems) Reportf("QUIET %s", full.c_str());
            // Clears the effect so that the next count doesn't pick it up.
            s->KillUnattachedEffects();
        }));
    }
    ChildResult r = Run(FixedStepLevelArgs(Sources(), "race_fx"),
                        [this, steps]() { StartSteps(OutPath(), steps)(); });
    // Read before the fatal check so that the log can be part of its message.
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r) << log;
    // With the PIX lines gone, DONE alone remains when no effect was MISSING or QUIET.
    EXPECT_EQ(LinesWithoutPixels(ReadFile(OutPath())), std::vector<std::string>{"DONE"}) << ReadFile(OutPath());
    for (const std::string& line : Lines(log))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
