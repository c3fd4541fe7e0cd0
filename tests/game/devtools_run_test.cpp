// The developer tools in the running application on the bundled data (SDL
// off-screen, software GL): the game logic holds the editor tool textures,
// `set dummyMenu 1` gives the debug menu's control mode and its bound keys
// drive it, a show on the application's slideshow takes the slides'
// control mode, is skipped by Escape and ends with its message, the
// models' menu on the selector leads to a tuning row on the panel, and a
// clip plays through the video frame alone to its end message.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/devtools/debug_draw_queue.h"
#include "app/devtools/debug_menu.h"
#include "app/devtools/selector.h"
#include "app/devtools/var_adjuster.h"
#include "app/input/impulse_manager.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "game/game_app.h"
#include "game/shell_hooks.h"
#include "render/video/video_decoder.h"
#include "render/video_clips.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "script/script_server.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

using vk2::test::ClipShape;
using vk2::test::MakeTheoraClip;
using vk2::test::WriteBytes;

// Progress of the run that Steps plays over the ticks. The phase picks the case, and Finish sets
// it to 100, which has no case, so the ticks left before the window closes do nothing.
struct Driver {
    int phase = 0;
    // Ticks spent in the current phase. Steps raises it before the switch and each change of phase
    // sets it back to 0, so a test for less than 3 returns on ticks 1 and 2 and acts on tick 3.
    int frame = 0;
    // End messages of the slideshow, kept only while phase 6 waits for them. A show that ended
    // before that would leave this empty and phase 6 would run into its limit.
    std::vector<BusMessage> ended;
    int videoEnded = 0;
};
std::string g_clipPath;
// Phase 9 sets the first two back to 0 before the clip. The third is not reset, so its final value
// covers the whole run.
std::atomic<int> g_videoFrames{0}, g_gameFrames{0}, g_gameFramesDuringVideo{0};
// Called through the shell's framePresented hook with the kind of picture presented. A game frame
// counts only while the decoder is playing, which is how the test notices the game being drawn
// behind a clip.
void OnPresented(const char* kind)
{
    if (std::strcmp(kind, "video") == 0)
        ++g_videoFrames;
    else if (std::strcmp(kind, "frame") == 0 && rend::GetVideoDecoder()->Playing())
        ++g_gameFramesDuringVideo;
}
Driver* g_driver = nullptr;

// Writes the last line and asks the window to close. It does not leave the caller, so each case
// still has to return after it.
void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 100;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

// Counts the tool texture slots whose texture has a map with 2 in the low two bits of its load
// flags: flags 6 count, flags 3 do not. Without a DebugDraw the loop condition fails at once and
// the result is 0.
int ToolTexturesHeld()
{
    DebugDraw* draw = DebugDraw::Get();
    int held = 0;
    for (int i = 0; draw && i < kToolTextureCount; ++i)
        if (rend::Texture* t = draw->ToolTexture(i); t && t->texMap && (t->texMap->loadFlags & 3) == 2)
            ++held;
    return held;
}

// Index of the entry whose whole text equals the given one, or -1 when there is no match or no
// selector.
int FindEntry(const char* text)
{
    Selector* selector = Selector::Get();
    for (int i = 0; selector && i < selector->Count(); ++i)
        if (std::string(selector->Entry(i)) == text)
            return i;
    return -1;
}

// A press and release on the selector's entry, as the window posts them.
void Click(int index)
{
    Selector* selector = Selector::Get();
    float x = 0, y = 0;
    selector->EntryPosition(index, x, y);
    // Packs the point as the messages carry it, x in the low 16 bits and y in the high 16, two
    // units past the entry's reported position. An entry at (10, 40) gives 12 + 42 * 65536 =
    // 2752524.
    const int32_t at = int32_t(uint32_t(x + 2) | uint32_t(y + 2) << 16);
    selector->OnMessage(BusMessage{111, 0, at});
    selector->OnMessage(BusMessage{112, 0, at});
}

// Runs once a tick. A case either returns to wait or reports, posts the next input and moves on,
// so the effect of a key is reported by the phase after the one that sent it. The reports come out
// in the order the test compares them.
void Steps(Driver& d)
{
    ++d.frame;
    switch (d.phase) {
    case 0:
        // The leading "Mission and" keeps the script from calling a method on nil while there is
        // no mission yet. A camera is required too, and after 3000 ticks the run gives up.
        if (LuaString("Mission and Mission:HumanMayAct()") != "true" || !rend::GetActiveCamera()) {
            if (d.frame > 3000)
                Finish("FAIL the board never came");
            return;
        }
        Reportf("TOOLS %d", ToolTexturesHeld());
        // The command is text with its own line end, and the next phase looks at the menu three
        // ticks later instead of in this tick.
        AppendCommandText("set dummyMenu 1\n");
        d.phase = 1;
        d.frame = 0;
        return;
    case 1:
        if (d.frame < 3) return;
        Reportf("MENU mode %u entries %d", GetControlMode(), GetDebugMenu().count);
        Key(40);  // down arrow
        d.phase = 2;
        d.frame = 0;
        return;
    case 2:
        if (d.frame < 3) return;
        Reportf("SELECTED %d", GetDebugMenu().selected);
        Key(13);  // enter: "toggle chess_draw", the menu stays
        d.phase = 3;
        d.frame = 0;
        return;
    case 3:
        if (d.frame < 3) return;
        Reportf("CONFIRMED chess_draw %d menu %d", cvars::chess_draw.GetInt(), cvars::dummyMenu.GetInt());
        // Puts the toggled variable back, so the phases that follow do not run with it on.
        cvars::chess_draw.SetInt(0);
        Key(27);  // escape closes the menu
        d.phase = 4;
        d.frame = 0;
        return;
    case 4:
        if (d.frame < 3) return;
        Reportf("CLOSED menu %d mode %u", cvars::dummyMenu.GetInt(), GetControlMode());
        // The 5 given here comes back as the value of the show's end message, which phase 6
        // reports.
        if (!GetGameApp()->slideshow.LoadConfig("scripts/test_slides.lua", 5)) {
            Finish("FAIL the slides did not load");
            return;
        }
        GetGameApp()->slideshow.Start(0);
        d.phase = 5;
        d.frame = 0;
        return;
    case 5:
        if (d.frame < 3) return;
        Reportf("SLIDES running %d mode %u", GetGameApp()->slideshow.IsRunning() ? 1 : 0, GetControlMode());
        // The phase moves to 6 in this same tick, so the bus listener is ready to record the end
        // message that the key brings about.
        Key(27);
        d.phase = 6;
        d.frame = 0;
        return;
    case 6:
        // Waits for the message itself instead of a fixed number of ticks. Past this test the
        // first element exists, so reading it below is valid.
        if (d.ended.empty()) {
            if (d.frame > 500)
                Finish("FAIL the slides never ended");
            return;
        }
        Reportf("ENDED %zu value %d skipped %d running %d", d.ended.size(), d.ended[0].a, d.ended[0].b,
                GetGameApp()->slideshow.IsRunning() ? 1 : 0);
        d.phase = 7;
        d.frame = 0;
        return;
    case 7:
        // The level the end message started again is in.
        if (d.frame < 10) return;
        AppendCommandText("selector_models\n");
        d.phase = 8;
        d.frame = 0;
        return;
    // The braces keep the two locals inside this case, since the switch may not jump over their
    // initialisation to a later label.
    case 8: {
        if (d.frame < 2) return;
        Selector* selector = Selector::Get();
        const int king = FindEntry("king");
        Reportf("MODELS %s", king >= 0 ? "king listed" : "no king");
        if (king < 0) {
            Finish("FAIL");
            return;
        }
        // Click hands its messages straight to the selector, so the list has already changed when
        // the next line reads it. All three levels of the menu are walked in this one tick.
        Click(king);
        Reportf("SEQUENCES %s|%s|%s", selector->Entry(0), selector->Entry(1), selector->Entry(2));
        // Entries 0 and 1 are the way back and the save command, so 2 is the first sequence.
        Click(2);
        Reportf("TUNING %s|%s", selector->Entry(0), selector->Entry(1));
        // Entry 1 is "speed", after the way back. Choosing it is what should put a row on the
        // panel.
        Click(1);
        d.phase = 9;
        d.frame = 0;
        return;
    }
    case 9: {
        if (d.frame < 3) return;
        VarAdjuster* panel = VarAdjuster::Get();
        // A missing panel prints -1 rows, and a missing or empty one prints "-" as the label, so a
        // failure shows up as text in the output instead of a crash on row 0.
        Reportf("PANEL enable %d rows %d %s", cvars::adjuster_enable.GetInt(), panel ? panel->RowCount() : -1,
                panel && panel->RowCount() > 0 ? panel->RowAt(0).label.CStr() : "-");
        // A clip on the bundled data's video player.
        g_videoFrames = g_gameFrames = 0;
        if (!rend::GetVideoDecoder()->Play(g_clipPath.c_str(), -1)) {
            Finish("FAIL the clip did not play");
            return;
        }
        d.phase = 10;
        d.frame = 0;
        return;
    }
    case 10:
        if (d.videoEnded == 0) {
            if (d.frame > 2000)
                Finish("FAIL the clip never ended");
            return;
        }
        // Prints only whether video frames were shown, so the expected line does not depend on how
        // many the machine managed. The other counts have exact expected values.
        Reportf("VIDEO ended %d video frames %s game frames while playing %d playing %d", d.videoEnded,
                g_videoFrames > 0 ? "some" : "none", g_gameFramesDuringVideo.load(),
                rend::GetVideoDecoder()->Playing() ? 1 : 0);
        Finish("DONE");
        return;
    // Reached after Finish, with phase 100.
    default: return;
    }
}

// Shared by both tests in this file: bundled settings at 320x240, a slideshow script with one
// slide and the path of the report file.
class DevToolsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        WriteFile(root / "data" / "scripts" / "test_slides.lua",
                  "LogoSlideshow = { { pic = 'textures/misc/Toolsclip.dds', time_to_show = 30 } }\n");
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(DevToolsRun, MenuSlidesAndToolTexturesInTheRunningGame)
{
    // A local copy, so that the lambda captures the string by value and does not hold on to the
    // fixture.
    const std::string path = outPath;
    ClipShape shape;
    shape.frames = 12;
    const std::string clip = (root / "data" / "clip.ogv").string();
    // The clip has to be on disk before Run, as the game opens it by this path in phase 9.
    WriteBytes(clip, MakeTheoraClip(shape));
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
                        [path, clip]() {
                            g_out = std::fopen(path.c_str(), "w");
                            g_driver = new Driver();
                            g_clipPath = clip;
                            GetShellObservers().framePresented = OnPresented;
                            // One listener slot serves both messages. It gets them only after the
                            // two Subscribe calls below, and the handler tells them apart by id.
                            const int slot = ListenToBus([](const BusMessage& m) {
                                if (m.id == kMsgLogoSlidesDone && g_driver && g_driver->phase == 6)
                                    g_driver->ended.push_back(m);
                                if (m.id == rend::kMsgVideoEnded && g_driver)
                                    ++g_driver->videoEnded;
                            });
                            GetMessageBus()->Subscribe(slot, kMsgLogoSlidesDone);
                            GetMessageBus()->Subscribe(slot, rend::kMsgVideoEnded);
                            ListenToTicks([] {
                                if (g_driver) Steps(*g_driver);
                            });
                        },
                        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    // An assertion, because the checks below index up to lines[12]: twelve reports and the closing
    // "DONE". A run that gave up early stops here and shows its FAIL line.
    ASSERT_EQ(lines.size(), 13u) << ReadFile(outPath) << OutputTail(r);
    EXPECT_EQ(lines[0], "TOOLS 11");
    // Compares the 14 characters up to the entry count, which is left open so that the menu can
    // gain entries.
    EXPECT_EQ(lines[1].compare(0, 14, "MENU mode 128 "), 0) << lines[1];
    EXPECT_EQ(lines[2], "SELECTED 1");
    EXPECT_EQ(lines[3], "CONFIRMED chess_draw 1 menu 1");
    EXPECT_EQ(lines[4], "CLOSED menu 0 mode 64");
    EXPECT_EQ(lines[5], "SLIDES running 1 mode 32");
    EXPECT_EQ(lines[6], "ENDED 1 value 5 skipped 1 running 0");
    EXPECT_EQ(lines[7], "MODELS king listed");
    // The first 40 characters end in seven spaces, the start of the indented sequence name. The
    // name is only searched for, since the text around it is not fixed here.
    EXPECT_EQ(lines[8].compare(0, 40, "SEQUENCES <-back|SAVE MODEL FILE|       "), 0) << lines[8];
    EXPECT_NE(lines[8].find("    idle-"), std::string::npos) << lines[8];
    EXPECT_EQ(lines[9], "TUNING <-back|speed");
    EXPECT_EQ(lines[10], "PANEL enable 1 rows 1 anim_paramValue");
    EXPECT_EQ(lines[11], "VIDEO ended 1 video frames some game frames while playing 0 playing 0");
    EXPECT_EQ(lines[12], "DONE");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("failed to load"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test

namespace vk2::game_test {
namespace {

// Over the title menu, the debug menu takes the keys while it shows: the
// arrows move its selection and not the title's, Enter runs its entry,
// Escape closes it and leaves the title; it lists the statistics overlays
// and the models' menu.
StepRun* g_titleRun = nullptr;

// Joins the labels with a bar after each. The first label has no bar before it, so a search for
// "|name|" finds entries from the second on.
std::string DebugEntries()
{
    std::string all;
    for (int i = 0; i < GetDebugMenu().count; ++i)
        all += std::string(GetDebugMenu().entries[i].label.CStr()) + "|";
    return all;
}

// Runs a list of steps in place of the phases above: a wait for the title, then actions with three
// frames between each input and the report on it.
TEST_F(DevToolsRun, TheDebugMenuOverTheTitleHasTheKeys)
{
    const std::string path = outPath;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"",
        [path] {
            g_out = std::fopen(path.c_str(), "w");
            g_titleRun = new StepRun();
            // Shared by the step that stores the title's focus and the later one that compares it,
            // both of which run after this lambda has returned.
            auto focus = std::make_shared<std::string>();
            g_titleRun->steps = {
                {"title", 3000, [] { return Shown() == "Title"; }},
                Do("open",
                   [focus] {
                       *focus = Focus();
                       AppendCommandText("set dummyMenu 1\n");
                   }),
                Frames(3),
                Do("down twice",
                   [] {
                       Reportf("ENTRIES %s", DebugEntries().c_str());
                       // Two presses in one tick must both count: the selection goes from 0 to 2.
                       Key(40);
                       Key(40);
                   }),
                Frames(3),
                Do("enter",
                   [focus] {
                       Reportf("SELECTED %d title focus kept %d", GetDebugMenu().selected, Focus() == *focus ? 1 : 0);
                       Key(13);  // the third entry: "toggle s_showInfo", the menu stays
                   }),
                Frames(3),
                Do("escape",
                   [] {
                       Reportf("CONFIRMED s_showInfo %d menu %d", cvars::s_showInfo.GetInt(), cvars::dummyMenu.GetInt());
                       cvars::s_showInfo.SetInt(0);
                       Key(27);
                   }),
                Frames(3),
                Do("closed", [] { Reportf("CLOSED menu %d shown %s", cvars::dummyMenu.GetInt(), Shown().c_str()); }),
            };
            ListenToTicks([] {
                if (g_titleRun) g_titleRun->Tick();
            });
        },
        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    // Four reports and the closing "DONE", checked before the lines are indexed.
    ASSERT_EQ(lines.size(), 5u) << ReadFile(outPath) << OutputTail(r);
    for (const char* entry : {"|Frame rate|", "|Render stats|", "|Scene stats|", "|Render memory|", "|Particles stats|",
                              "|Decals stats|", "|Grass stats|", "|Models...|"})
        EXPECT_NE(lines[0].find(entry), std::string::npos) << entry << " " << lines[0];
    EXPECT_EQ(lines[1], "SELECTED 2 title focus kept 1");
    EXPECT_EQ(lines[2], "CONFIRMED s_showInfo 1 menu 1");
    EXPECT_EQ(lines[3], "CLOSED menu 0 shown Title");
    EXPECT_EQ(lines[4], "DONE");
}

}  // namespace
}  // namespace vk2::game_test
