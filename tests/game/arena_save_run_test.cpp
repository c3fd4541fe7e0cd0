// A game saved mid-fight in the arena "levels/work/arena" (written by
// tools/arenagen) and loaded again: the lever opens door_1, the player with
// a rifle fires and is hit, walks through the squad's trigger so the
// soldiers come after it, every monster is wounded and set on the player,
// the hunter killed; the game is saved. Then another monster dies and the
// player is hurt again before the save loads: the loaded level has the
// same monsters alive by name, each with its health, state and enemy, the
// player with its health and ammunition, and door_1 open with its doorway
// clear (and still so two seconds on, the squad still after the player),
// with no error logged (the birds the load wakes once spun up until their
// bodies were no number).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player_character.h"
#include "actors/weapons/weapon_base.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "entity/damage_info.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level/doors.h"
#include "arena_run_helpers.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int32_t kMsgLevelStarted = 50001;
constexpr uint32_t kClipOff = 0x4;  // the clip's collisions-off bit of its physics flags

ai::PlayerCharacter* Player() { return ai::PlayerCharacter::s_player; }
ai::WeaponBase* Rifle() { return Player() ? ai::WeaponBase::Cast(Player()->RangedWeapon()) : nullptr; }
ai::BaseMonster* Monster(const char* name) { return ArenaMonster(name); }

void Hit(ai::BaseEntity* target, float amount)
{
    if (!target) return;  // a player killed meanwhile fails the run's facts, not the run
    ai::DamageInfo hit;
    hit.InitAtPoint(target->GetPos() + Vec3{0, 1, 0}, amount, nullptr, nullptr, ai::DamageType::kBullet);
    target->TakeDamage(hit);
}

// What the save must keep, one line a fact: the monsters alive (by name,
// with their health and state), the player's health and ammunition, and
// door_1.
std::vector<std::string> Facts()
{
    std::vector<std::string> monsters;
    ai::EntityContainer* c = ai::GetEntityContainer();
    for (int i = 0; c && i < c->Entities().Count(); ++i) {
        ai::BaseEntity* e = c->Entities().At(i);
        ai::BaseMonster* m = e && !e->IsRemoved() ? ai::BaseMonster::Cast(e) : nullptr;
        if (!m || m->IsDead()) continue;
        ai::BaseEntity* enemy = m->GetEnemy();
        char line[200];
        std::snprintf(line, sizeof line, "MONSTER %s (%s) health %.2f state %d enemy %s", m->GetName(),
                      m->GetEntityDefName() ? m->GetEntityDefName() : "?", double(m->GetHealth()),
                      m->GetCurrentStateId(), enemy ? enemy->GetName() : "none");
        monsters.push_back(line);
    }
    std::sort(monsters.begin(), monsters.end());
    std::vector<std::string> out = monsters;
    if (ai::PlayerCharacter* p = Player()) {
        char line[160];
        std::snprintf(line, sizeof line, "PLAYER health %.2f clip %d rifle rounds %d", double(p->GetHealth()),
                      Rifle() ? Rifle()->GetAmmoInClip() : -1, int(p->m_ammo[ai::kAmmoRifle]));
        out.push_back(line);
    } else {
        out.push_back("PLAYER missing");
    }
    auto* door = dynamic_cast<ai::SimpleDoor*>(LevelEntity("door_1"));
    ai::BaseEntity* clip = LevelEntity("door_1_clip");
    out.push_back(std::string("DOOR_1 ") + (door && door->GetState() == ai::SimpleDoor::kOpen ? "open" : "not open") +
                  ", its doorway " + (clip && (clip->GetPhysicsFlags() & kClipOff) ? "clear" : "blocked"));
    return out;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

struct Fight {
    int clip = 0;
    int shots = 0;
    int levelStarts = 0, startsAtLoad = 0;
    // The facts on the tick of the save's request and on the next one (the
    // save is written between them).
    std::vector<std::string> atSave[2];
};
Fight g_fight;

int Alive()
{
    int n = 0;
    for (const std::string& line : Facts()) n += line.rfind("MONSTER ", 0) == 0 ? 1 : 0;
    return n;
}

using ArenaSaveRun = ArenaRunTest;

TEST_F(ArenaSaveRun, AGameSavedMidFightLoadsWithTheSameMonstersHealthAmmunitionAndDoor)
{
    const std::string out = (root / "arena_save.txt").string();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena"),
        [out]() {
            // The fight's dice the same in every run, whenever it starts.
            SeedOnFirstTick(1);
            const int slot = ListenToBus([](const BusMessage& m) {
                if (m.id == kMsgLevelStarted) ++g_fight.levelStarts;
            });
            GetMessageBus()->Subscribe(slot, kMsgLevelStarted);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Player() || !LevelEntity("lever_1")) return false;
                      return LevelEntity("lever_1")->AcceptEvent("Use", nullptr, nullptr, ai::Variant{});
                  }},
                 {"door_1 open", 600,
                  [] {
                      const std::vector<std::string> f = Facts();
                      if (f.back() != "DOOR_1 open, its doorway clear") return false;
                      ExecuteCommandLine("give akm");
                      return true;
                  }},
                 Frames(40),
                 {"fire", 200,
                  [] {
                      if (!Rifle()) return false;
                      if (g_fight.shots == 0) g_fight.clip = Rifle()->GetAmmoInClip();
                      if (g_fight.shots++ % 4 == 0) ExecuteCommandLine("char_attack");
                      if (Rifle()->GetAmmoInClip() > g_fight.clip - 3) return false;
                      // The trigger let go part way through the clip, and
                      // rounds in reserve.
                      Player()->SetWantFire(false);
                      Rifle()->SetFire(false);
                      ExecuteCommandLine("give ammo");
                      Reportf("FIRED the rifle");
                      return true;
                  }},
                 WalkThroughTheSquadTrigger("the squad's trigger"),
                 Frames(20),
                 Do("wounds",
                    [] {
                        // The player and every monster hurt (a quarter of
                        // its health), the hunter killed; the ones not yet
                        // fighting set on the player. The player is kept
                        // alive from here: the squad's fire killed it before
                        // the save in some runs (the fight is not what this
                        // run shows).
                        Hit(Player(), 15.0f);
                        Player()->undying = true;
                        ai::EntityContainer* c = ai::GetEntityContainer();
                        for (int i = 0; c && i < c->Entities().Count(); ++i) {
                            ai::BaseEntity* e = c->Entities().At(i);
                            ai::BaseMonster* m = e && !e->IsRemoved() ? ai::BaseMonster::Cast(e) : nullptr;
                            if (!m || m->IsDead()) continue;
                            Hit(m, m->GetHealth() * 0.25f);
                            if (!m->GetEnemy())
                                ExecuteCommandLine((std::string("e_event ") + m->GetName() + " SetEnemy Player").c_str());
                        }
                        if (ai::BaseMonster* m = Monster("hunter")) Hit(m, 100000.0f);
                    }),
                 Frames(20),
                 {"save", 1,
                  [] {
                      g_fight.atSave[0] = Facts();
                      return ExecuteCommandLine("testSave arena_run");
                  }},
                 {"saved", 1,
                  [] {
                      g_fight.atSave[1] = Facts();
                      Reportf("PIX %d monsters alive", Alive());
                      const std::vector<std::string>& f = g_fight.atSave[1];
                      for (const std::string& l : f) Reportf("PIX saved %s", l.c_str());
                      const bool hurt = std::find_if(f.begin(), f.end(), [](const std::string& l) {
                                            return l.rfind("PLAYER health 100.00", 0) == 0;
                                        }) == f.end();
                      const bool marauder = std::find_if(f.begin(), f.end(), [](const std::string& l) {
                                                return l.rfind("MONSTER marauder ", 0) == 0;
                                            }) != f.end();
                      const bool hunter = std::find_if(f.begin(), f.end(), [](const std::string& l) {
                                              return l.rfind("MONSTER hunter ", 0) == 0;
                                          }) != f.end();
                      Reportf("SAVED mid-fight: the player %s, the marauder %s, the hunter %s, %s", hurt ? "hurt" : "unhurt",
                              marauder ? "alive" : "dead", hunter ? "alive" : "dead", f.back().c_str());
                      return true;
                  }},
                 Frames(10),
                 Do("after the save",
                    [] {
                        // Changes the load must undo.
                        Hit(Player(), 20.0f);
                        if (ai::BaseMonster* m = Monster("marauder")) Hit(m, 100000.0f);
                        if (Rifle()) ai::WeaponBase::SetAmmoInClip(Rifle(), 1);
                    }),
                 Frames(5),
                 {"load", 1,
                  [] {
                      g_fight.startsAtLoad = g_fight.levelStarts;
                      return ExecuteCommandLine("testLoad arena_run");
                  }},
                 {"loaded", 600,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (g_fight.levelStarts == g_fight.startsAtLoad || !logic || !logic->levelRunning || !Player())
                          return false;
                      const std::vector<std::string> f = Facts();
                      const bool same = f == g_fight.atSave[0] || f == g_fight.atSave[1];
                      for (const std::string& l : f) Reportf("PIX loaded %s", l.c_str());
                      Reportf("LOADED %s", same ? "the same monsters alive with their health and states, the same "
                                                  "player health and ammunition, door_1 open"
                                                : "with differences");
                      if (!same) {
                          Reportf("SAVED AS\n%sLOADED AS\n%s", Joined(g_fight.atSave[1]).c_str(), Joined(f).c_str());
                      }
                      return true;
                  }},
                 Frames(40),
                 Do("later", [] {
                     // Two seconds on, the door has not shut again and the
                     // squad still fights.
                     int set = 0;
                     for (const char* name : {"soldier1", "soldier2", "soldier3"})
                         if (ai::BaseMonster* m = Monster(name); m && !m->IsDead() && m->GetEnemy() == Player()) ++set;
                     Reportf("LATER %s, the squad of %d after the player", Facts().back().c_str(), set);
                 })})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{
                  "FIRED the rifle", "SQUAD of 3 after the player",
                  "SAVED mid-fight: the player hurt, the marauder alive, the hunter dead, DOOR_1 open, its doorway clear",
                  "LOADED the same monsters alive with their health and states, the same player health and "
                  "ammunition, door_1 open",
                  "LATER DOOR_1 open, its doorway clear, the squad of 3 after the player", "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log)) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
