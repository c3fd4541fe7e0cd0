// The beam that links the quick-time fighters, in a whole run (llvmpipe,
// off-screen 640 x 480, the bundled data): the human's pawn takes on d5 and
// the capture is fought. While the first prompt waits, the line between the
// fighters' chests on the screen is raised toward the player's blue against
// the same moment with beams switched off (g_drawBeams 0); it is raised
// further once the answer window opens; once the fight has its winner, and
// back on the board, switching beams off changes nothing there.
//
// A sample of the line compares a frame with beams on to one with them off
// at the same points: a point is "lit" when, within a few pixels across the
// line, its blue rose clearly and more than its red. A couple of points may
// change so by the fighters' own motion between the two frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "chess/battle/qte_system.h"
#include "core/console/cvar_table.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "menu_driving.h"
#include "platform/random.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kFixture = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
constexpr int kSamples = 41;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

struct Line {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// What the beam adds along the middle of a line: the points lit and the
// mean rise (r + g + b) of the best pixel at each lit point.
struct Rise {
    int lit = 0;
    double mean = 0;
};

Rise Compare(const Line& l, const std::vector<uint32_t>& on, const std::vector<uint32_t>& off)
{
    auto at = [](const std::vector<uint32_t>& p, int x, int y) {
        return x >= 0 && x < kWidth && y >= 0 && y < kHeight ? p[size_t(y) * kWidth + size_t(x)] : 0u;
    };
    const double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    const double length = std::max(1.0, std::hypot(dx, dy));
    const double nx = -dy / length, ny = dx / length;
    Rise r;
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
        // The middle of the line, away from the fighters' bodies.
        const double t = 0.3 + 0.4 * double(i) / double(kSamples - 1);
        int best = -1;
        for (int k = -4; k <= 4; ++k) {
            const int x = int(std::lround(l.x0 + dx * t + nx * k)), y = int(std::lround(l.y0 + dy * t + ny * k));
            const uint32_t a = at(on, x, y), b = at(off, x, y);
            const int red = int((a >> 16) & 255) - int((b >> 16) & 255);
            const int green = int((a >> 8) & 255) - int((b >> 8) & 255);
            const int blue = int(a & 255) - int(b & 255);
            if (blue >= 0x28 && blue >= red + 0x18) best = std::max(best, red + green + blue);
        }
        if (best >= 0) {
            ++r.lit;
            sum += best;
        }
    }
    r.mean = r.lit ? sum / r.lit : 0;
    return r;
}

struct State {
    Line line;
    std::vector<uint32_t> on, dim, bright;
    double lastPrompt = -1;
};
State* g_state = nullptr;

bool FightersLine(Line& l)
{
    ai::QteSystem& q = ai::GetQteSystem();
    return q.GetPiece(0) && q.GetPiece(1) && PointOnScreen(q.AimPoint(0), kWidth, kHeight, l.x0, l.y0) &&
           PointOnScreen(q.AimPoint(1), kWidth, kHeight, l.x1, l.y1);
}

// Seconds the player's prompt has been up, or -1 without one waiting.
double PromptAge()
{
    const ai::QteSide& s = ai::GetQteSystem().GetSide(0);
    return s.input == ai::QteInput::kWaiting ? double(GameClock::gameTime - s.promptTime) : -1.0;
}
double OpensAt() { return double(ai::GetQteSystem().GetSide(0).window - ai::kQteGrace); }

const char* const kArrowKeys[4] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
int PromptButton() { return std::atoi(LuaString("QTE_GetWaitInputParam(0).button").c_str()) & 3; }
double PromptStart() { return std::atof(LuaString("QTE_GetWaitInputParam(0).startTime").c_str()); }

// A frame with beams on (kept in `keep`), then one with them off, and `use`
// with both.
void OnOff(std::vector<RunStep>& steps, const std::string& name, std::vector<uint32_t>* keep,
           std::function<void(const std::vector<uint32_t>& on, const std::vector<uint32_t>& off)> use)
{
    steps.push_back(Capture(g_capture, name + " on", [keep] { *keep = g_capture.pixels; }));
    steps.push_back(Do(name + " beams off", [] { cvars::g_drawBeams.SetInt(0); }));
    steps.push_back(Frames(1));
    steps.push_back(Capture(g_capture, name + " off", [keep, use] { use(*keep, g_capture.pixels); }));
    steps.push_back(Do(name + " beams on", [] { cvars::g_drawBeams.SetInt(1); }));
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_state = new State();
    State& st = *g_state;
    std::vector<RunStep> steps = {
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
        Frames(10),
        Do("the capture", [] { g_scriptServer.ExecString("Mission:SendMove('e4d5')", "qte"); }),
        // The first prompt, then slow time: the frames below fall well
        // inside the prompt's dim part and its open window.
        {"a prompt", 600,
         [] {
             if (PromptAge() < 0) return false;
             cvars::timer_fixedvalue.SetFloat(0.01f);
             return true;
         }},
        Frames(2),
    };
    OnOff(steps, "dim", &st.on, [&st](const std::vector<uint32_t>& on, const std::vector<uint32_t>& off) {
        const bool line = FightersLine(st.line);
        const double age = PromptAge();
        Reportf("DIM line %s phase %s", line ? "on screen" : "off screen",
                age >= 0 && age < OpensAt() ? "before the window" : "other");
        std::fprintf(stderr, "line %d,%d - %d,%d, prompt age %.3f opens %.3f\n", st.line.x0, st.line.y0, st.line.x1,
                     st.line.y1, age, OpensAt());
        st.dim = on;
        st.bright = off;  // the frame without beams, kept for the open window
        const Rise r = Compare(st.line, on, off);
        Reportf("DIM lit %s", r.lit * 10 >= kSamples * 6 ? "most" : "few");
        std::fprintf(stderr, "dim: %d of %d lit, mean rise %.1f\n", r.lit, kSamples, r.mean);
    });
    steps.push_back({"the window opens", 200, [] { return PromptAge() >= OpensAt() + 0.03; }});
    steps.push_back(Capture(g_capture, "the open window", [&st] {
        const double age = PromptAge();
        Reportf("OPEN phase %s", age >= OpensAt() && age <= OpensAt() + 2 * ai::kQteGrace ? "in the window" : "other");
        const Rise dim = Compare(st.line, st.dim, st.bright);
        const Rise open = Compare(st.line, g_capture.pixels, st.bright);
        Reportf("OPEN lit %s brighter %s", open.lit * 10 >= kSamples * 6 ? "most" : "few",
                open.mean > dim.mean * 1.3 + 10 ? "yes" : "no");
        std::fprintf(stderr, "open: %d of %d lit, mean rise %.1f (dim %.1f)\n", open.lit, kSamples, open.mean,
                     dim.mean);
        cvars::timer_fixedvalue.SetFloat(0.05f);
    }));
    // The rest of the fight: the right key on the beat until it has its
    // winner (a press reaches the game a frame, 0.05 s, after it is pushed).
    steps.push_back({"the fight", 4000, [&st] {
                         if (LuaString("Mission.fight and Mission.fight.winner ~= nil") == "true") return true;
                         if (LuaString("QTE_GetWaitInputParam(0).active") != "true" || PromptStart() == st.lastPrompt)
                             return false;
                         const double expire = std::atof(LuaString("QTE_GetWaitInputParam(0).expireTime").c_str());
                         const double target = std::atof(LuaString("QTE_GetWaitInputParam(0).targetTime").c_str());
                         if (expire + 0.05 < target - 0.026) return false;
                         PressKey(kArrowKeys[PromptButton()]);
                         st.lastPrompt = PromptStart();
                         return false;
                     }});
    OnOff(steps, "won", &st.on, [&st](const std::vector<uint32_t>& on, const std::vector<uint32_t>& off) {
        Line l;
        const bool line = FightersLine(l);
        const Rise r = Compare(line ? l : st.line, on, off);
        Reportf("WON fighters %s lit %s", line ? "standing" : "gone", r.lit <= 2 ? "none" : "some");
        std::fprintf(stderr, "won: %d of %d lit\n", r.lit, kSamples);
    });
    steps.push_back({"the board again", 400, [] {
                         return LuaString("Mission.fight == nil") == "true" && cvars::cam_mode.GetInt() == 8;
                     }});
    steps.push_back(Frames(10));
    OnOff(steps, "board", &st.on, [&st](const std::vector<uint32_t>& on, const std::vector<uint32_t>& off) {
        const Rise r = Compare(st.line, on, off);
        Reportf("BOARD lit %s", r.lit <= 2 ? "none" : "some");
        std::fprintf(stderr, "board: %d of %d lit\n", r.lit, kSamples);
    });
    StepRun* run = new StepRun();
    run->steps = std::move(steps);
    CurrentStepRun() = run;
    ListenToTicks([] { CurrentStepRun()->Tick(); });
    GetShellObservers().framePresented = OnPresented;
}

class QteBeamRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(QteBeamRun, ABeamLinksTheFightersWhileAPromptWaits)
{
    const std::string outPath = (root / "beam.txt").string();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
                        [&]() { StartRun(outPath); }, 600);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string out = ReadFile(outPath);
    const std::vector<std::string> expected = {
        "DIM line on screen phase before the window",
        "DIM lit most",
        "OPEN phase in the window",
        "OPEN lit most brighter yes",
        "WON fighters standing lit none",
        "BOARD lit none",
        "DONE",
    };
    EXPECT_EQ(Lines(out), expected) << out << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
