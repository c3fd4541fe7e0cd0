// The quick-time fight's overlay and the arena's lighting in a whole run
// (llvmpipe, off-screen 640 x 480, the bundled data): the human's pawn takes
// on d5 and the capture is fought. While the fight runs its lights brighten
// the fighters (the same frame with the lights turned down is darker there);
// each prompt shows the arrow key asked for in the prompt window, a wrong
// key shows "Miss" and a press on the beat a better grade; both health orbs
// show full at the start and the loser's empties; the overlay goes at the
// end, and the board's lighting is back as it was. Then a pad is plugged in
// for a second fight: its first prompt still shows the keys that answered
// last, and once the pad has answered the prompts show its face buttons.
// The status line names the keys or the button as the prompt does.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/input/key_names.h"
#include "chess/battle/qte_system.h"
#include "chess/virtual_pad.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/random.h"
#include "platform/window/window.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"
#include "world/drawing/scene_lights.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kFixture = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
// The overlay's layout is 1280 x 960; the window is half of it.
constexpr float kScale = float(kWidth) / 1280.0f;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }
StepRun* g_driver = nullptr;
void OnTick() { g_driver->Tick(); }

int Px(float layout) { return int(layout * kScale + 0.5f); }

// The prompt icon's point at (0.55, -0.55) of its -1..1 square: on the
// keycap's face or the pad button's colour, away from the arrow.
void IconPoint(int& x, int& y)
{
    x = Px(578 + 124 * 0.775f);
    y = Px(666 + 124 * 0.225f);
}

// The orbs' centres: the player's health orb on the left, the other's on
// the right.
void OrbCentre(int player, int& x, int& y)
{
    x = Px(player == 0 ? 100 : 1180);
    y = Px(860);
}

bool Red(uint32_t c)
{
    const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
    return r > 0x70 && r > 2 * g && r > 2 * b;
}

// Mean of r + g + b over a (2h + 1)^2 box round a pixel.
double Brightness(int cx, int cy, int h = 6)
{
    double sum = 0;
    int n = 0;
    for (int y = cy - h; y <= cy + h; ++y)
        for (int x = cx - h; x <= cx + h; ++x) {
            const uint32_t c = g_capture.At(x, y);
            sum += double((c >> 16) & 255) + double((c >> 8) & 255) + double(c & 255);
            ++n;
        }
    return sum / n;
}

// Pixels of the grade's area within 48 of a colour in every channel.
int GradePixels(uint32_t colour)
{
    int n = 0;
    for (int y = Px(572); y < Px(642); ++y)
        for (int x = Px(390); x < Px(890); ++x) {
            const uint32_t c = g_capture.At(x, y);
            bool near = true;
            for (int s = 0; s < 24; s += 8) near = near && std::abs(int((c >> s) & 255) - int((colour >> s) & 255)) <= 48;
            n += near ? 1 : 0;
        }
    return n;
}

ai::BaseEntity* Fighter(int i)
{
    ai::EntityContainer* c = ai::GetEntityContainer();
    return c ? c->GetEntityByName(i ? "QteFighterB" : "QteFighterA") : nullptr;
}

struct State {
    std::unique_ptr<test::VirtualPad> pad;
    uint32_t lightsBefore = 0;
    uint32_t boardBefore[2] = {};
    double lit[2] = {};
    int redBefore = 0, greenBefore = 0;
    double lastPrompt = -1;
    int padDown = -1;
    bool usePad = false;
};
State* g_state = nullptr;

// Two empty squares of the board view (c3 and f6) before and after.
void BoardPoints(uint32_t out[2])
{
    const int squares[2][2] = {{3, 3}, {6, 6}};
    for (int i = 0; i < 2; ++i) {
        int x = 0, y = 0;
        out[i] = SquareOnScreen(squares[i][0], squares[i][1], kWidth, kHeight, x, y) ? g_capture.At(x, y) : 0;
    }
}

void SetArenaLightIntensity(float scale)
{
    const ai::ArenaLights& lights = ai::GetQteSystem().GetArenaLights();
    for (int i = 0; i < lights.Count(); ++i) {
        rend::LightDesc d = rend::Scene::GetLightDesc(lights.Index(i));
        d.intensity = scale;
        rend::Scene::UpdateLight(lights.Index(i), d, rend::LightUpdateFlags::kIntensity);
    }
}

std::string IconTexture() { return LuaString("UI.QteHud.w:GetLayer(1, QteHud.L.ICON, 0):GetTextureName()"); }

const char* const kArrowKeys[4] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
int PromptButton() { return std::atoi(LuaString("QTE_GetWaitInputParam(0).button").c_str()) & 3; }
double PromptStart() { return std::atof(LuaString("QTE_GetWaitInputParam(0).startTime").c_str()); }

// True on the frame at which a press reaches the game on the beat (it
// arrives a frame, 0.05 s, after it is pushed) of a prompt not yet answered.
bool OnTheBeat()
{
    if (LuaString("QTE_GetWaitInputParam(0).active") != "true" || PromptStart() == g_state->lastPrompt) return false;
    const double expire = std::atof(LuaString("QTE_GetWaitInputParam(0).expireTime").c_str());
    const double target = std::atof(LuaString("QTE_GetWaitInputParam(0).targetTime").c_str());
    return expire + 0.05 >= target - 0.026;
}

// The right button of each prompt on the beat, by the keys or the pad,
// until the fight has its winner.
RunStep AnswerOnTheBeat(const std::string& name)
{
    return {name, 4000, [] {
                State& s = *g_state;
                if (s.padDown >= 0) {
                    s.pad->Button(s.padDown, false);
                    s.padDown = -1;
                }
                if (LuaString("Mission.fight and Mission.fight.winner ~= nil") == "true") return true;
                if (!OnTheBeat()) return false;
                if (s.usePad) {
                    // Pad buttons 0..3 are A, B, X and Y, as the prompts count them.
                    s.padDown = PromptButton();
                    s.pad->Button(s.padDown, true);
                } else {
                    PressKey(kArrowKeys[PromptButton()]);
                }
                s.lastPrompt = PromptStart();
                return false;
            }};
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_state = new State();
    g_driver = new StepRun();
    auto& st = *g_state;
    g_driver->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        Do("the fixture",
           [] {
               cvars::timer_fixedstep.SetInt(1);
               cvars::timer_fixedvalue.SetFloat(0.05f);
               plat::SeedRandom(1);
               g_scriptServer.ExecString(
                   (std::string("Mission.captureMode = 'qte'; Mission:NewGame('") + kFixture + "')").c_str(), "qte");
           }),
        {"the fixture stands", 600,
         [] {
             return FenHead(LuaString("Chess_GetChessEngineFen()")) == FenHead(kFixture) &&
                    LuaString("#board.slides == 0 and Mission:HumanMayAct()") == "true";
         }},
        Frames(30),
        Capture(g_capture, "board before",
                [&st] {
                    BoardPoints(st.boardBefore);
                    st.lightsBefore = rend::Scene::CountLights();
                    Reportf("HUD before %s", LuaString("UI.QteHud.w:IsOnScreen()").c_str());
                }),
        Do("the capture", [] { g_scriptServer.ExecString("Mission:SendMove('e4d5')", "qte"); }),
        {"the fight", 200,
         [] { return LuaString("Mission.fight ~= nil") == "true" && cvars::cam_mode.GetInt() == 9; }},
        Do("the fight's lights",
           [&st] {
               Reportf("FIGHT lights %d scene +%d hud %s", ai::GetQteSystem().GetArenaLights().Count(),
                       int(rend::Scene::CountLights()) - int(st.lightsBefore),
                       LuaString("UI.QteHud.w:IsOnScreen()").c_str());
           }),
        Frames(10),
        Capture(g_capture, "arena lit",
                [&st] {
                    for (int i = 0; i < 2; ++i) {
                        int x = 0, y = 0;
                        ai::BaseEntity* f = Fighter(i);
                        st.lit[i] = f && PointOnScreen(f->GetCenter(), kWidth, kHeight, x, y) ? Brightness(x, y) : -1;
                    }
                    for (int p = 0; p < 2; ++p) {
                        int x = 0, y = 0;
                        OrbCentre(p, x, y);
                        Reportf("ORB %d full %s", p, Red(g_capture.At(x, y)) ? "red" : "not red");
                    }
                    SetArenaLightIntensity(0.0f);
                }),
        Frames(1),
        Capture(g_capture, "arena unlit",
                [&st] {
                    for (int i = 0; i < 2; ++i) {
                        int x = 0, y = 0;
                        ai::BaseEntity* f = Fighter(i);
                        const double unlit =
                            f && PointOnScreen(f->GetCenter(), kWidth, kHeight, x, y) ? Brightness(x, y) : -1;
                        Reportf("FIGHTER %d lit %s", i,
                                st.lit[i] > 0 && unlit > 0 && st.lit[i] > unlit * 1.15 + 10 ? "brighter" : "not brighter");
                        std::fprintf(stderr, "fighter %d: %.1f lit, %.1f unlit\n", i, st.lit[i], unlit);
                    }
                }),
        Do("lights again",
           [] {
               // The arena's own intensities, from its data.
               const ai::ArenaLights& lights = ai::GetQteSystem().GetArenaLights();
               for (int i = 0; i < lights.Count(); ++i) {
                   const std::string v =
                       LuaString("ChessArena.lights[" + std::to_string(i + 1) + "].intensity");
                   rend::LightDesc d = rend::Scene::GetLightDesc(lights.Index(i));
                   d.intensity = float(std::atof(v.c_str()));
                   rend::Scene::UpdateLight(lights.Index(i), d, rend::LightUpdateFlags::kIntensity);
               }
           }),
        {"a prompt", 400, [] { return LuaString("QTE_GetWaitInputParam(0).active") == "true"; }},
        Frames(2),
        Capture(g_capture, "the prompt",
                [&st] {
                    int x = 0, y = 0;
                    IconPoint(x, y);
                    const uint32_t c = g_capture.At(x, y);
                    const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
                    const int button = std::atoi(LuaString("QTE_GetWaitInputParam(0).button").c_str());
                    static const char* kKeys[4] = {"qte_key_down", "qte_key_right", "qte_key_left", "qte_key_up"};
                    // The status line names the same keys as the prompt.
                    static const char* kNamed[4] = {"down arrow or S", "right arrow or D", "left arrow or A",
                                                    "up arrow or W"};
                    const std::string status = LuaString("Mission:StatusText()");
                    Reportf("PROMPT shown %s icon %s face %s status %s", LuaString("UI.QteHud.w:IsOnScreen()").c_str(),
                            IconTexture() == kKeys[button & 3] ? "the button's key" : IconTexture().c_str(),
                            r > 0xC0 && g > 0xC0 && b > 0xC0 ? "light" : "dark",
                            status.rfind(std::string("Press ") + kNamed[button & 3] + "!", 0) == 0 ? "the same"
                                                                                                  : status.c_str());
                    st.redBefore = GradePixels(0xFF4040);
                }),
        // A wrong key at once: "Miss".
        {"a wrong press", 400,
         [] {
             if (g_state->lastPrompt < 0) {
                 PressKey(kArrowKeys[(PromptButton() + 1) & 3]);
                 g_state->lastPrompt = PromptStart();
                 return false;
             }
             return LuaString("QteHud.lastGrade") != "nil";
         }},
    };
    g_driver->steps.push_back(Frames(2));
    g_driver->steps.push_back(Capture(g_capture, "the miss", [&st] {
        Reportf("GRADE %s red %s prompt %s", LuaString("QteHud.lastGrade").c_str(),
                GradePixels(0xFF4040) > st.redBefore + 20 ? "shown" : "not shown",
                LuaString("UI.QteHud.w:GetLayer(1, QteHud.L.ICON, 0):IsVisible()").c_str());
        st.greenBefore = GradePixels(0x60FF60) + GradePixels(0xFFC020);
    }));
    // A press on the beat, then its grade.
    g_driver->steps.push_back({"a press on the beat", 600, [] {
                                   if (!OnTheBeat()) return false;
                                   // The bar has turned green: a press counts now.
                                   Reportf("BAR %s", LuaString("string.format('%08X', UI.QteHud.w:GetLayer(1, "
                                                               "QteHud.L.BAR, 0):GetColor())")
                                                         .c_str());
                                   PressKey(kArrowKeys[PromptButton()]);
                                   g_state->lastPrompt = PromptStart();
                                   return true;
                               }});
    g_driver->steps.push_back({"its grade", 20, [] { return LuaString("QteHud.lastGrade") != "0"; }});
    g_driver->steps.push_back(Frames(2));
    g_driver->steps.push_back(Capture(g_capture, "the good press", [&st] {
        const int grade = std::atoi(LuaString("QteHud.lastGrade").c_str());
        const int now = GradePixels(0x60FF60) + GradePixels(0xFFC020);
        Reportf("GRADE %s %s", grade >= 3 ? "good or perfect" : LuaString("QteHud.lastGrade").c_str(),
                now > st.greenBefore + 20 ? "shown" : "not shown");
    }));
    // The rest of the fight on the beat, until the computer's piece falls.
    g_driver->steps.push_back(AnswerOnTheBeat("the fight"));
    g_driver->steps.push_back(Frames(4));
    g_driver->steps.push_back(Capture(g_capture, "the end", [] {
        int x = 0, y = 0;
        OrbCentre(1, x, y);
        Reportf("WINNER %s loser's orb %s", LuaString("Mission.fight.winner").c_str(),
                Red(g_capture.At(x, y)) ? "red" : "empty");
    }));
    g_driver->steps.push_back({"the board again", 400, [] {
                                   return LuaString("Mission.fight == nil") == "true" && cvars::cam_mode.GetInt() == 8;
                               }});
    g_driver->steps.push_back(Do("the overlay", [&st] {
        Reportf("AFTER hud %s lights %s", LuaString("UI.QteHud.w:IsOnScreen()").c_str(),
                rend::Scene::CountLights() == st.lightsBefore ? "as before" : "not as before");
    }));
    g_driver->steps.push_back({"the reply", 600, [] {
                                   return LuaString("#board.slides == 0 and Mission:HumanMayAct()") == "true";
                               }});
    g_driver->steps.push_back(Frames(30));
    g_driver->steps.push_back(Capture(g_capture, "board after", [&st] {
        uint32_t after[2];
        BoardPoints(after);
        Reportf("BOARD light %s", MaxChannelDifference(after[0], st.boardBefore[0]) <= 6 &&
                                          MaxChannelDifference(after[1], st.boardBefore[1]) <= 6
                                      ? "as before"
                                      : "changed");
        std::fprintf(stderr, "board %06x %06x before, %06x %06x after\n", st.boardBefore[0], st.boardBefore[1],
                     after[0], after[1]);
    }));
    // A pad plugged in: the next fight's prompts show its face buttons.
    g_driver->steps.push_back(Do("a pad", [&st] {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        st.pad = std::make_unique<test::VirtualPad>();
        st.usePad = true;
        st.lastPrompt = -1;
        g_scriptServer.ExecString(
            (std::string("Mission.captureMode = 'qte'; Mission:NewGame('") + kFixture + "')").c_str(), "qte");
    }));
    g_driver->steps.push_back({"the second fixture", 600, [] {
                                   return FenHead(LuaString("Chess_GetChessEngineFen()")) == FenHead(kFixture) &&
                                          LuaString("#board.slides == 0 and Mission:HumanMayAct()") == "true";
                               }});
    g_driver->steps.push_back(Do("the second capture", [] { g_scriptServer.ExecString("Mission:SendMove('e4d5')", "qte"); }));
    // The keys answered last: the first prompt still shows them. One press
    // of the pad on the beat, and the next prompt shows its button.
    g_driver->steps.push_back({"a pad prompt", 400, [] { return LuaString("QTE_GetWaitInputParam(0).active") == "true"; }});
    g_driver->steps.push_back(Do("the first pad prompt", [] {
        Reportf("PAD %s first prompt %s", LuaString("IsXInputConnected()").c_str(),
                LuaString("QteHud.prompt and QteHud.prompt.device").c_str());
    }));
    g_driver->steps.push_back({"a pad press on the beat", 600, [] {
                                   if (!OnTheBeat()) return false;
                                   g_state->padDown = PromptButton();
                                   g_state->pad->Button(g_state->padDown, true);
                                   g_state->lastPrompt = PromptStart();
                                   return true;
                               }});
    g_driver->steps.push_back({"the next prompt", 600, [] {
                                   State& s = *g_state;
                                   if (s.padDown >= 0) {
                                       s.pad->Button(s.padDown, false);
                                       s.padDown = -1;
                                   }
                                   return LuaString("QTE_GetWaitInputParam(0).active") == "true" &&
                                          PromptStart() != s.lastPrompt;
                               }});
    g_driver->steps.push_back(Frames(2));
    g_driver->steps.push_back(Capture(g_capture, "the pad prompt", [] {
        int x = 0, y = 0;
        IconPoint(x, y);
        const uint32_t c = g_capture.At(x, y);
        const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
        const int button = PromptButton();
        static const char* kPads[4] = {"qte_pad_a", "qte_pad_b", "qte_pad_x", "qte_pad_y"};
        // A green, B red, X blue, Y yellow.
        const bool colour = button == 0   ? g > r + 40 && g > b + 40
                            : button == 1 ? r > g + 40 && r > b + 40
                            : button == 2 ? b > r + 40 && b > g + 20
                                          : r > b + 60 && g > b + 60;
        static const char* kNamed[4] = {"Press A!", "Press B!", "Press X!", "Press Y!"};
        const std::string status = LuaString("Mission:StatusText()");
        Reportf("PAD prompt icon %s colour %s device %s status %s",
                IconTexture() == kPads[button] ? "the button's" : IconTexture().c_str(),
                colour ? "the button's" : "other", LuaString("QteHud.prompt and QteHud.prompt.device").c_str(),
                status.rfind(kNamed[button], 0) == 0 ? "the same" : status.c_str());
    }));
    g_driver->steps.push_back(AnswerOnTheBeat("the pad fight"));
    g_driver->steps.push_back({"the board once more", 400, [] {
                                   return LuaString("Mission.fight == nil") == "true" && cvars::cam_mode.GetInt() == 8;
                               }});
    ListenToTicks(OnTick);
    GetShellObservers().framePresented = OnPresented;
}

class QteHudRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(QteHudRun, TheOverlayPromptsGradesAndShowsTheOrbsAndTheArenaIsLit)
{
    const std::string outPath = (root / "qte.txt").string();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
                        [&]() { StartRun(outPath); }, 600);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> expected = {
        "HUD before false",
        "FIGHT lights 1 scene +1 hud true",
        "ORB 0 full red",
        "ORB 1 full red",
        "FIGHTER 0 lit brighter",
        "FIGHTER 1 lit brighter",
        "PROMPT shown true icon the button's key face light status the same",
        "GRADE 0 red shown prompt false",
        "BAR FF40E060",
        "GRADE good or perfect shown",
        "WINNER 0 loser's orb empty",
        "AFTER hud false lights as before",
        "BOARD light as before",
        "PAD true first prompt keys",
        "PAD prompt icon the button's colour the button's device pad status the same",
        "DONE",
    };
    EXPECT_EQ(Lines(out), expected) << out << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
