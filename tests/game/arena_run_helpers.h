#pragma once
// What the runs on the generated arena share: its monsters by name, and the
// player's walk north through the squad's trigger until all three soldiers
// have the player as their enemy (or 6 s have passed).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "actors/player_character.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "game_run.h"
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

// The generated arena's data folder mounted after the run's others.
inline void MountArenaData(const fs::path& root)
{
#ifdef VK2_ARENA_DATA_DIR
    WriteFile(root / "sources.txt", ReadFile(root / "sources.txt") + "\"" + std::string(VK2_ARENA_DATA_DIR) + "\"\n");
#else
    (void)root;
#endif
}

// The captured frame as a PPM picture named `name` in the folder the
// variable `folderVariable` names, if it is set (to look at what a failing
// run drew).
inline void KeepFramePicture(const FrameCapture& capture, const char* folderVariable, const std::string& name)
{
    const char* folder = std::getenv(folderVariable);
    if (!folder || !*folder) return;
    FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", capture.width, capture.height);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            const uint32_t p = capture.At(x, y);
            const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

// A whole run of the game on the generated arena, in the bundled settings at
// 320 x 240 (skipped when the build wrote no arena).
class ArenaRunTest : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
#ifndef VK2_ARENA_DATA_DIR
        GTEST_SKIP() << "the build wrote no arena";
#else
        UseBundledSettings(320, 240);
        MountArenaData(root);
#endif
    }
};

}  // namespace vk2::game_test
