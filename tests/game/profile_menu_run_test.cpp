// The player's profile name in the running application on the bundled data
// (SDL off-screen, software GL, 640 x 480), typed as a player would: Options,
// Player shows the current profile's name in its edit box; Backspace clears
// it, a typed name and Enter make a new profile of that name the current
// one; an empty name is refused in a message box whose OK goes back to the
// edit box, the profile unchanged.
#include <string>
#include <vector>

#include "game/main_window.h"
#include "game_run.h"
#include "menu_driving.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Driver : FrameWait {
    StepRun run;
};
Driver* g_driver = nullptr;

std::string EditText()
{
    return LuaString("UI.Menu_Profile_Name_Edit.w:GetEditText():ToMultiByte()");
}

// Keys one after another, then the menu `expected` on screen.
RunStep KeysUntil(const std::string& name, std::vector<int> keys, const std::string& expected)
{
    return {name, 3000, [keys, expected] {
                const int at = g_driver->wait++;
                if (at % 4 == 0 && size_t(at / 4) < keys.size()) Key(keys[size_t(at / 4)]);
                if (size_t(at / 4) < keys.size() || Shown() != expected) return false;
                g_driver->wait = 0;
                return true;
            }};
}

// Backspace enough times to empty the box, then `text` typed.
RunStep Type(const std::string& text)
{
    return {"type " + text, 600, [text] {
                const int at = g_driver->wait++;
                if (at < 20) {
                    Key(8);
                    return false;
                }
                if (at == 22 && !text.empty()) plat::PushTextInput(GetMainWindow()->Native(), text.c_str());
                if (EditText() != text) return false;
                g_driver->wait = 0;
                return true;
            }};
}

class ProfileMenuRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
    }
};

TEST_F(ProfileMenuRun, ThePlayersNameIsTypedInItsEditBox)
{
    const std::string outPath = (root / "steps.txt").string();
    const std::vector<RunStep> steps = {
        {"title", 3000, [] { return Shown() == "Title"; }},
        KeysUntil("options", {40, 40, 13}, "Options"),
        // Up twice from Display: Back, then Player.
        KeysUntil("player", {38, 38, 13}, "Profile"),
        Do("shown", [] {
            // The first profile is named after the account running the game.
            const std::string name = LuaString("GetProfileName()");
            Reportf("PROFILE focus %s box shows the name %s", Focus().c_str(),
                    !name.empty() && EditText() == name ? "yes" : ("no: " + name + " / " + EditText()).c_str());
        }),
        Type("Mira"),
        KeysUntil("enter", {13}, "Options"),
        Do("named", [] { Reportf("NAMED %s menu %s", LuaString("GetProfileName()").c_str(), Shown().c_str()); }),
        KeysUntil("player again", {38, 38, 13}, "Profile"),
        Do("again", [] { Reportf("AGAIN box %s", EditText().c_str()); }),
        Type(""),
        KeysUntil("refused", {13}, "ProfileBadName"),
        Do("refused", [] { Reportf("REFUSED %s name %s", Shown().c_str(), LuaString("GetProfileName()").c_str()); }),
        KeysUntil("ok", {13}, "Profile"),
        Do("back to the box", [] { Reportf("BOX %s focus %s", EditText().c_str(), Focus().c_str()); }),
        KeysUntil("escape", {27, 27}, "Title"),
    };
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->run.steps = steps;
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)), (std::vector<std::string>{
                                            "PROFILE focus 1 box shows the name yes",
                                            "NAMED Mira menu Options",
                                            "AGAIN box Mira",
                                            "REFUSED ProfileBadName name Mira",
                                            "BOX Mira focus 1",
                                            "DONE",
                                        }))
        << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "Game: the player is 'Mira' (a new profile)"), 1) << log;
    EXPECT_EQ(Count(log, "Game: '' can not be a player's name"), 1) << log;
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 600);
}

}  // namespace
}  // namespace vk2::game_test
