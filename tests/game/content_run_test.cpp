// The bundled content a player meets in the running game (SDL off-screen,
// software GL, 640 x 480): the start-up logo slides, which a key skips; the
// title's Credits as slides over their clip, which Escape ends back on the
// title; achievements earned by a won quick-time fight and a quick mate,
// noticed on the panel and kept in the profile for the next run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/game_app.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "menu_driving.h"
#include "render/video/video_decoder.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kEscape = 27, kA = 65;

// The next slide frame's back buffer (the slides draw outside the game frame).
FrameCapture g_slideFrame(kWidth, kHeight);
void OnPresented(const char* kind)
{
    if (std::strcmp(kind, "logo") == 0) g_slideFrame.OnPresented("frame");
}

LogoSlideshow& Slides() { return GetGameApp()->slideshow; }

void Exec(const std::string& code)
{
    if (!g_scriptServer.ExecString(code.c_str(), "content_run_test"))
        Reportf("FAIL script: %s", g_scriptServer.GetLastError());
}

RunStep Until(const std::string& name, int frames, std::function<bool()> done) { return {name, frames, done}; }
RunStep UntilLua(const std::string& name, const std::string& condition, int frames = 600)
{
    return {name, frames, [condition] { return LuaString(condition) == "true"; }};
}
RunStep Lua(const std::string& name, const std::string& code)
{
    return Do(name, [code] { Exec(code); });
}

// The slide frame, once the slides have run `after` seconds.
RunStep SlideFrame(const std::string& name, float after, std::function<void()> use)
{
    return {name, 600, [after, use] {
                if (Slides().CurrentTime() < after) return false;
                if (g_slideFrame.state.load() == 0) g_slideFrame.state.store(1);
                if (g_slideFrame.state.load() != 2) return false;
                use();
                g_slideFrame.state.store(0);
                return true;
            }};
}

// Pixels of a frame's rectangle that pass `test`.
int CountPixels(int x0, int y0, int x1, int y1, bool (*test)(uint32_t))
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(g_slideFrame.At(x, y)) ? 1 : 0;
    return n;
}
bool Gold(uint32_t c) { return (c >> 16 & 255) > 170 && (c >> 8 & 255) > 120 && (c & 255) < 150; }
bool Lit(uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) > 60; }

class ContentRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        outPath = (root / "out.txt").string();
    }
    std::vector<std::string> RunSteps(const std::string& commands, std::vector<RunStep> steps)
    {
        auto start = StartSteps(outPath, steps);
        result = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + commands,
                     [start] {
                         GetShellObservers().framePresented = OnPresented;
                         start();
                     },
                     300);
        EXPECT_EQ(result.exitCode, 0) << OutputTail(result);
        log = ReadFile(UserFolder() / "game.log");
        const size_t error = log.find("[ERROR]");
        EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 600);
        return Lines(ReadFile(outPath));
    }
    std::string outPath, log;
    ChildResult result;
};

// The logos play at the start, drawn from the generated pictures; a key
// (not only Escape) ends them early and the title follows.
TEST_F(ContentRun, TheStartUpLogosShowAndAnyKeySkipsThem)
{
    showLogos = true;
    const auto lines = RunSteps("", {
        Until("the logos", 600,
              [] {
                  if (!GetGameApp() || !Slides().IsRunning()) return false;
                  Reportf("LOGOS slides %d total %.1f", Slides().SlideCount(), double(Slides().TotalTime()));
                  return true;
              }),
        // The first logo at full opacity: its gold lettering on screen.
        SlideFrame("the first logo", 1.0f,
                   [] { Reportf("GOLD %s", CountPixels(0, 0, kWidth, kHeight, Gold) > 200 ? "shown" : "missing"); }),
        Do("a key", [] { Key(kA); }),
        Until("the title", 3000,
              [] {
                  if (Slides().IsRunning() || Shown() != "Title") return false;
                  Reportf("TITLE after the skip");
                  return true;
              }),
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"LOGOS slides 2 total 5.5", "GOLD shown", "TITLE after the skip", "DONE"}))
        << OutputTail(result);
    EXPECT_EQ(log.find("failed to load"), std::string::npos) << log;
}

// Credits on the title: three slides over the clip, the clip's picture
// where the slides leave it free and the gold title over it; Escape ends
// both and the title menu stands again.
TEST_F(ContentRun, TheTitlesCreditsPlayAsSlidesOverTheirClip)
{
    const auto lines = RunSteps("", {
        Until("the title", 3000, [] { return Shown() == "Title"; }),
        Do("click credits",
           [] {
               int x = 0, y = 0;
               WindowCentre(UiWindow("UI.Menu_Title_Credits"), kWidth, kHeight, x, y);
               PushMotion(x, y);
               PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
               PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
           }),
        Until("the credits", 600,
              [] {
                  rend::DShowVideoDecoder* video = rend::GetVideoDecoder();
                  if (!Slides().IsRunning() || !video->Playing()) return false;
                  Reportf("CREDITS slides %d video %s %dx%d", Slides().SlideCount(), video->Path(), video->Width(),
                          video->Height());
                  return true;
              }),
        // The clip fills 640 x 360 from row 60, the pictures 640 x 320 from
        // row 80: row 70 is the clip's alone, row 30 neither's.
        SlideFrame("the first credits", 1.5f,
                   [] {
                       Reportf("FRAME clip %d letterbox %d gold %d", CountPixels(0, 68, kWidth, 72, Lit) > 100 ? 1 : 0,
                               CountPixels(0, 28, kWidth, 32, Lit), CountPixels(0, 80, kWidth, 400, Gold) > 200 ? 1 : 0);
                   }),
        Do("escape", [] { Key(kEscape); }),
        Until("back on the title", 600,
              [] {
                  if (Slides().IsRunning() || rend::GetVideoDecoder()->Playing() || Shown() != "Title") return false;
                  Reportf("AFTER menu %s", Shown().c_str());
                  return true;
              }),
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"CREDITS slides 3 video video/credits.ogv 320x180",
                                               "FRAME clip 1 letterbox 0 gold 1", "AFTER menu Title", "DONE"}))
        << OutputTail(result);
}

const std::string kGame =
    " -concmd \"wait 1; scriptRun 'ChessNewGame = { opponent = [[computer]], fights = [[qte]], difficulty = 0 }'; "
    "map levels/work/chess\"";
const std::string kScholarsMate = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
const std::string kMayAct = "Mission and Mission.pos ~= nil and Mission:HumanMayAct() and UI.ChessHud ~= nil";

std::string Earned()
{
    return LuaString("(function() local out = {} for _, n in ipairs({'FirstWin', 'FightWin', 'QuickMate', "
                     "'WinBeginner', 'WinMaster'}) do if ChessAchievements.Earned(n) then out[#out + 1] = n end end "
                     "return table.concat(out, ',') end)()");
}

// Against the computer at its first strength: the human's piece wins a
// quick-time fight, then the human mates on move 4. Each is noticed once
// on the panel and kept in the profile; the next run knows them and a
// second mate earns nothing new.
TEST_F(ContentRun, AchievementsAreNoticedWhenEarnedAndKeptInTheProfile)
{
    auto mate = [] {
        return std::vector<RunStep>{
            Lua("plain captures", "Mission.captureMode = 'off'; Mission:NewGame('" + kScholarsMate + "')"),
            UntilLua("the mating position", kMayAct),
            Lua("mate", "Mission:SendMove('h5f7')"),
            UntilLua("the mate", "Mission:IsOver()"),
        };
    };
    std::vector<RunStep> first = {
        UntilLua("the board", kMayAct, 3000),
        Lua("a pawn to take", "Mission:NewGame('4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1')"),
        UntilLua("the position", kMayAct),
        Lua("take", "Mission:SendMove('e4d5')"),
        UntilLua("the fight", "Mission.fight ~= nil"),
        Lua("the human's piece wins", "Mission:OnQteFinish(0, 1, 0)"),
        UntilLua("the board back", "Mission.fight == nil"),
        Do("fight", [] { Reportf("FIGHT %s notice %s", Earned().c_str(), LuaString("ChessHud.notice.text").c_str()); }),
    };
    for (RunStep& s : mate()) first.push_back(s);
    first.push_back(Do("mated", [] {
        Reportf("MATE %s notice %s", Earned().c_str(), LuaString("ChessHud.notice.text").c_str());
    }));
    EXPECT_EQ(RunSteps(kGame, first),
              (std::vector<std::string>{"FIGHT FightWin notice Achievement: Quick hands",
                                        "MATE FirstWin,FightWin,QuickMate,WinBeginner notice Achievements: First win, "
                                        "Swift mate, Beginner beaten",
                                        "DONE"}))
        << OutputTail(result);
    EXPECT_EQ(Count(log, "Achievement earned: "), 4) << log;

    std::vector<RunStep> second = {UntilLua("the board", kMayAct, 3000),
                                   Do("kept", [] { Reportf("KEPT %s", Earned().c_str()); })};
    for (RunStep& s : mate()) second.push_back(s);
    second.push_back(Do("again", [] { Reportf("AGAIN notice %s", LuaString("ChessHud.notice == nil").c_str()); }));
    EXPECT_EQ(RunSteps(kGame, second), (std::vector<std::string>{"KEPT FirstWin,FightWin,QuickMate,WinBeginner",
                                                                 "AGAIN notice true", "DONE"}))
        << OutputTail(result);
    EXPECT_EQ(Count(log, "Achievement earned: "), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
