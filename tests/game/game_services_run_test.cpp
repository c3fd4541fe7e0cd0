// Whole runs of the game over the bundled scripts: the player's profile is
// made at the first start and loaded at the next, and the game's console
// commands run from the command line.
#include <gtest/gtest.h>

#include "game/game_run.h"

namespace vk2::game_test {
namespace {

class GameServicesRunTest : public GameRunTest {};

TEST_F(GameServicesRunTest, TwoStartsKeepOneProfile)
{
    for (int run = 0; run < 2; ++run) {
        const ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 100; quit\"");
        ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    }
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(UserFolder() / "profiles")) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"0001.prfl"});
    EXPECT_EQ((fs::status(UserFolder() / "profiles").permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_NE(ReadFile(UserFolder() / "user_config.cfg").find("profile_name"), std::string::npos);
}

TEST_F(GameServicesRunTest, GameCommandsRunFromTheCommandLine)
{
    const ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() +
                              "\" -concmd \"wait 5; god; map nosuch; wait 10; quit\"");
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("godmode ON"), std::string::npos) << log;
    EXPECT_NE(log.find("Level 'nosuch' does not exist"), std::string::npos) << log;
}

TEST_F(GameServicesRunTest, AContentPackageThatFailsIsToldOnce)
{
    // The UI scripts' warning box, as the game's menus would give it.
    WriteFile(root / "data" / "scripts" / "vk2sys.lua",
              ReadFile(root / "data" / "scripts" / "vk2sys.lua") +
                  "\nUI = UI or {}\nfunction UI.ShowErrorMessage(title, text, buttons)\n"
                  "  ScriptPrint('warning box ' .. title .. ' ' .. text .. ' ' .. buttons) return 7\nend\n");
    const fs::path good = root / "pack";
    WriteFile(good / "content_desc.gcd", "name goodpack\ninit_script \"scripts/goodpack_init.lua\"\n");
    WriteFile(good / "data" / "scripts" / "goodpack_init.lua", "ScriptPrint('goodpack started')\n");
    const ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -dlc00 \"" +
                              (root / "missing").string() + "\" -dlc01 \"" + good.string() +
                              "\" -concmd \"wait 10; quit\"");
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Can not read game content description file"), std::string::npos) << log;
    EXPECT_NE(log.find("goodpack started"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "warning box Warning_Title WARNING_DLC_LOAD_FAILED 1"), 1) << log;
}

TEST_F(GameServicesRunTest, AContentPackagesEffectsLoadWithTheLevel)
{
    // The package's effect folder is read into the particle storage when the
    // level starts: its broken effect is reported by name.
    const fs::path pack = root / "fxpack";
    WriteFile(pack / "content_desc.gcd", "name fxpack\nadd_particles \"packfx\"\n");
    WriteFile(pack / "data" / "packfx" / "broken.psys", "effect\n{\n  system sparks\n  {\n    lifetime\n");
    const ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -dlc00 \"" + pack.string() +
                              "\" -concmd \"wait 10; quit\"");
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Failed to load particle effect"), std::string::npos) << log;
    EXPECT_NE(log.find("broken.psys"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
