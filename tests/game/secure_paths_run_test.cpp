// Whole runs of a hostile mod and an unlucky command line: a level's
// mission script and console commands reach nothing outside the game's
// folders, a negative script budget is refused, and a command line too long
// for the option list ends the start with status 2.
#include "game_run.h"

namespace vk2::game_test {
namespace {

class SecurePathsRun : public GameRunTest {
protected:
    std::string Log() const { return ReadFile(UserFolder() / "game.log"); }
    fs::path Outside() const { return root / "outside"; }
};

TEST_F(SecurePathsRun, AHostileMissionAndItsCommandsStayInsideTheGamesFolders)
{
    const fs::path outside = Outside();
    WriteFile(outside / "keep.txt", "mine");
    WriteFile(outside / "victim" / "a.txt", "a");
    WriteFile(outside / "evil.cfg", "echo EVIL_CONFIGURATION_RAN\n");
    // A whole level outside the data: its mission would announce itself.
    WriteFile(outside / "levels" / "evil.map",
              ReadFile(root / "data" / "levels" / "work" / "mainmenu.map"));
    WriteFile(outside / "levels" / "evil" / "Scene.xml",
              ReadFile(root / "data" / "levels" / "work" / "mainmenu" / "Scene.xml"));
    WriteFile(outside / "levels" / "evil" / "mission.lua", "ScriptPrint('EVIL_MISSION_RAN')\nMission = {}\n");
    WriteFile(UserFolder() / "user_config.cfg", "seta cam_fovInit \"77\"\n");
    fs::create_directories(UserFolder() / "Saves");

    // The title level's mission, as a mod would change it, tries each
    // native on the folder outside and on the user configuration first.
    const std::string o = outside.string();
    const fs::path mission = root / "data" / "levels" / "work" / "mainmenu" / "mission.lua";
    WriteFile(mission, "WriteStringToFile('" + o + "/written.txt', 'x')\n"
                       "DeleteFolder('" + o + "/victim')\n"
                       "MoveFile('" + o + "/keep.txt', '" + o + "/moved.txt')\n"
                       "DeleteFile('" + o + "/keep.txt')\n"
                       "WriteStringToFile('Saves/../user_config.cfg', 'exec evil')\n"
                       "WriteStringToFile('Saves/mod_notes.txt', 'allowed')\n" +
                           ReadFile(mission));

    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"wait 3; exec " + o +
                        "/evil.cfg; map " + o + "/levels/evil; set sc_maxScriptSeconds -1; cvarList sc_maxScript; "
                        "wait 10; quit\"");
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = Log();

    // Nothing outside changed, and the user configuration kept its text
    // until the game wrote it back at exit.
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "mine");
    EXPECT_EQ(ReadFile(outside / "victim" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(outside / "written.txt"));
    EXPECT_FALSE(fs::exists(outside / "moved.txt"));
    EXPECT_EQ(ReadFile(UserFolder() / "user_config.cfg").find("exec evil"), std::string::npos);
    EXPECT_EQ(ReadFile(UserFolder() / "Saves" / "mod_notes.txt"), "allowed");
    // Each refusal is logged with the script that asked.
    for (const char* native : {"WriteStringToFile", "DeleteFolder", "MoveFile", "DeleteFile"})
        EXPECT_NE(log.find(std::string(native) + ": refused the path \"" + o), std::string::npos) << native << log;
    EXPECT_EQ(Count(log, "of the script " + mission.string() + ":"), 5) << log;

    // Neither the configuration nor the level outside ran.
    EXPECT_EQ(log.find("EVIL_CONFIGURATION_RAN"), std::string::npos) << log;
    EXPECT_EQ(log.find("EVIL_MISSION_RAN"), std::string::npos) << log;
    EXPECT_NE(log.find("exec '" + o + "/evil.cfg': refused"), std::string::npos) << log;
    EXPECT_NE(log.find("Level '" + o + "/levels/evil' is refused"), std::string::npos) << log;

    // The negative budget is refused; the setting keeps its 10 seconds.
    EXPECT_NE(log.find("sc_maxScriptSeconds -1 refused"), std::string::npos) << log;
    EXPECT_NE(log.find("sc_maxScriptSeconds ^5= \"10\""), std::string::npos) << log;
}

TEST_F(SecurePathsRun, ACommandLineTooLongForTheOptionListEndsTheStartWithStatus2)
{
    // The commands and their "quit" would be cut away: the run is refused
    // before anything starts, and says which option did not fit.
    showLogos = true;  // the command line exactly as written
    const std::string longCommands = "wait 3; echo " + std::string(1100, 'x') + "; quit";
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"" + longCommands + "\"");
    EXPECT_EQ(r.exitCode, 2) << OutputTail(r);
    EXPECT_NE(r.output.find("the value of the option '-concmd' does not fit whole"), std::string::npos)
        << OutputTail(r);
    EXPECT_FALSE(fs::exists(UserFolder() / "game.log"));

    std::string many = "-multiCopies -ds \"" + Sources() + "\"";
    for (int i = 0; i < 29; ++i) many += " -x" + std::to_string(i);
    r = Run(many + " -concmd quit");
    EXPECT_EQ(r.exitCode, 2) << OutputTail(r);
    EXPECT_NE(r.output.find("the option '-concmd' does not fit whole"), std::string::npos) << OutputTail(r);
}

}  // namespace
}  // namespace vk2::game_test
