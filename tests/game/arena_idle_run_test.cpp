// A person who starts the arena and stands idle at the start spot, looking
// around, lives: for 60 s of game time the colossus stays out of the fight
// in the yard's east, never nearer than its trigger's edge, the annihilator
// waits for the squad's trigger (awake from the start its bolts killed the
// player in 5 s), the player does not die and the level does not start
// again, with no error logged. The report tells each loss of health with
// where the yard's monsters stood.
//
// The colossus waits hidden out of the fight until the player steps into its
// trigger, which wakes it with the player for its enemy; a game saved then
// and loaded again has it awake, shown and after the player.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "arena_run_helpers.h"
#include "core/console/console_commands.h"
#include "entity/base_entity.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

struct IdleWatch {
    ai::PlayerCharacter* player = nullptr;
    float since = 0.0f;
    float lowest = 0.0f;
    float colossusNearest = 1e9f;
    bool colossusWoke = false;
};

std::vector<RunStep> IdleSteps() {
    auto w = std::make_shared<IdleWatch>();
    std::vector<RunStep> steps;
    steps.push_back({"the level", 3000, [w] {
                         ai::GameLogic* logic = ai::GetGameLogic();
                         if (!logic || !logic->levelRunning || !ai::PlayerCharacter::s_player) return false;
                         w->player = ai::PlayerCharacter::s_player;
                         w->since = GameClock::gameTime;
                         w->lowest = w->player->GetHealth();
                         const Vec3 p = w->player->GetPos();
                         Reportf("PIX start %.1f %.1f %.1f health %.0f", double(p.x), double(p.y), double(p.z),
                                 double(w->lowest));
                         Reportf("the player at the start");
                         return true;
                     }});
    // 60 s at the fixed step of 0.05 s; the player only turns.
    steps.push_back({"idle", 1300, [w] {
                         ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
                         const float t = GameClock::gameTime - w->since;
                         const bool same = player == w->player;
                         const bool gone = !same || !player || player->IsDead();
                         if (same && player) {
                             // Each loss told with where the yard's monsters stand.
                             if (player->GetHealth() < w->lowest)
                                 for (const char* name : {"colossus", "explorer", "annihilator", "sparg", "kamikadze"})
                                     if (ai::BaseMonster* m = ArenaMonster(name))
                                         Reportf("PIX %.1f s health %.0f: %s state %d at %.1f %.1f enemy %d", double(t),
                                                 double(player->GetHealth()), name, m->GetCurrentStateId(),
                                                 double(m->GetPos().x), double(m->GetPos().z),
                                                 int(m->GetEnemy() == player));
                             w->lowest = std::fmin(w->lowest, player->GetHealth());
                             // Looking around: a slow turn in place.
                             player->SetRotation(Quat::FromAxisAngle({0, 1, 0}, t * 0.3f));
                         }
                         if (ai::BaseMonster* c = ArenaMonster("colossus"); c && same && player) {
                             Vec3 d = c->GetPos() - player->GetPos();
                             d.y = 0.0f;
                             w->colossusNearest = std::fmin(w->colossusNearest, d.Length());
                             w->colossusWoke = w->colossusWoke || !c->IsDeactivated();
                         }
                         if (!gone && t < 60.0f) return false;
                         Reportf("PIX after %.1f s lowest health %.0f colossus nearest %.1f", double(t),
                                 double(w->lowest), double(w->colossusNearest));
                         if (gone) Reportf("the player died or is gone");
                         else if (w->colossusWoke || w->colossusNearest < 20.0f)
                             Reportf("the colossus woke or came near: %.1f units", double(w->colossusNearest));
                         else Reportf("the colossus leaves the player alone for 60 s");
                         return true;
                     }});
    return steps;
}

// The colossus's state in one line: awake or not, shown or hidden, its enemy.
std::string ColossusFacts() {
    ai::BaseMonster* c = ArenaMonster("colossus");
    if (!c) return "no colossus";
    std::string f = c->IsDeactivated() ? "out of the fight" : "awake";
    f += c->HasFlag(ai::EntityFlags::kHidden) ? ", hidden" : ", shown";
    f += c->HasFlag(ai::EntityFlags::kNoTarget) ? ", no target" : "";
    f += c->GetEnemy() && c->GetEnemy() == ai::PlayerCharacter::s_player ? ", after the player" : "";
    return f;
}

std::vector<RunStep> TriggerSteps() {
    auto starts = std::make_shared<int>(0);
    auto since = std::make_shared<float>(0.0f);
    constexpr int32_t kMsgLevelStarted = 50001;
    const int slot = ListenToBus([starts](const BusMessage& m) {
        if (m.id == kMsgLevelStarted) ++*starts;
    });
    GetMessageBus()->Subscribe(slot, kMsgLevelStarted);
    auto put = [](const Vec3& at) {
        ai::PlayerCharacter::s_player->SetPosition(at);
        ai::PlayerCharacter::s_player->TeleportPhysics();
    };
    std::vector<RunStep> steps;
    steps.push_back({"the level", 3000, [] {
                         ai::GameLogic* logic = ai::GetGameLogic();
                         if (!logic || !logic->levelRunning || !ai::PlayerCharacter::s_player) return false;
                         ai::PlayerCharacter::s_player->undying = true;
                         Reportf("AT THE START the colossus %s", ColossusFacts().c_str());
                         return true;
                     }});
    // Into the trigger's western edge, 14 units from the giant.
    steps.push_back({"the trigger", 200, [put, since] {
                         if (*since == 0.0f) *since = GameClock::gameTime;
                         put({16, 0.05f, -28});
                         ai::BaseMonster* c = ArenaMonster("colossus");
                         const bool woke = c && !c->IsDeactivated() && c->GetEnemy() == ai::PlayerCharacter::s_player;
                         if (!woke && GameClock::gameTime - *since < 5.0f) return false;
                         Reportf("IN THE TRIGGER the colossus %s", ColossusFacts().c_str());
                         return true;
                     }});
    steps.push_back({"save", 1, [put] {
                         put({0, 0.05f, -30});
                         return ExecuteCommandLine("testSave arena_idle");
                     }});
    steps.push_back(Frames(2));
    steps.push_back({"load", 1, [starts] {
                         *starts = 0;
                         return ExecuteCommandLine("testLoad arena_idle");
                     }});
    steps.push_back({"loaded", 600, [starts] {
                         ai::GameLogic* logic = ai::GetGameLogic();
                         if (*starts == 0 || !logic || !logic->levelRunning || !ai::PlayerCharacter::s_player) return false;
                         Reportf("LOADED the colossus %s", ColossusFacts().c_str());
                         return true;
                     }});
    return steps;
}

using ArenaIdle = ArenaRunTest;

TEST_F(ArenaIdle, APlayerIdleAtTheStartLivesAndTheColossusLeavesItAlone) {
    const std::string out = (root / "arena_idle.txt").string();
    ChildResult r = Run(FixedStepLevelArgs(Sources(), "arena"), [out]() {
        SeedOnFirstTick(85);
        StartSteps(out, IdleSteps())();
    }, 300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    const std::vector<std::string> expected = {"the player at the start", "the colossus leaves the player alone for 60 s", "DONE"};
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)), expected) << ReadFile(out);
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

TEST_F(ArenaIdle, TheColossusWakesAfterThePlayerInItsTriggerAndStaysAwakeOverASave) {
    const std::string out = (root / "arena_colossus.txt").string();
    ChildResult r = Run(FixedStepLevelArgs(Sources(), "arena"), [out]() { StartSteps(out, TriggerSteps())(); }, 300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    const std::vector<std::string> expected = {"AT THE START the colossus out of the fight, hidden, no target",
                                               "IN THE TRIGGER the colossus awake, shown, after the player",
                                               "LOADED the colossus awake, shown, after the player", "DONE"};
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)), expected) << ReadFile(out);
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
