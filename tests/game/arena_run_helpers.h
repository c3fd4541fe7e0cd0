#pragma once
// What the runs on the generated arena share: its monsters by name, and the
// player's walk north through the squad's trigger until all three soldiers
// have the player as their enemy (or 6 s have passed).
#include <cmath>
#include <memory>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "level_run_helpers.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {

inline ai::BaseMonster* ArenaMonster(const char* name) { return ai::BaseMonster::Cast(LevelEntity(name)); }

inline RunStep WalkThroughTheSquadTrigger(const std::string& name)
{
    auto since = std::make_shared<float>(0.0f);
    return {name, 200, [since] {
                if (*since == 0.0f) *since = GameClock::gameTime;
                const float walked = GameClock::gameTime - *since;
                ai::PlayerCharacter* player = ai::PlayerCharacter::s_player;
                player->SetPosition({0, 0.05f, -18.0f + 8.0f * std::fmin(1.0f, walked / 4.0f)});
                player->TeleportPhysics();
                int set = 0;
                for (const char* soldier : {"soldier1", "soldier2", "soldier3"})
                    if (ai::BaseMonster* m = ArenaMonster(soldier); m && m->GetEnemy() == player) ++set;
                if (set < 3 && walked < 6.0f) return false;
                Reportf("SQUAD of %d after the player", set);
                return true;
            }};
}

}  // namespace vk2::game_test
