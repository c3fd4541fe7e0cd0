// The statistics pages in the running game on the bundled data (SDL
// off-screen, software GL, 800 x 600): with every page of the overlay on
// over the board, one frame's texts (as the debug text draws them) lie
// below the status line and none meets another; the scene and particles
// pages are among them, and the render memory page's figures are the
// buffers' (not all zero).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "game_run.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Drawn {
    float x, y;
    std::string text;
};
// The texts of the frame, by place (a later text at the same place wins).
std::map<std::pair<int, int>, Drawn>& Frame()
{
    static std::map<std::pair<int, int>, Drawn> texts;
    return texts;
}

void Observe(float x, float y, const char* text, int count, uint32_t)
{
    Frame()[{int(x), int(y)}] = Drawn{x, y, std::string(text, size_t(count))};
}

int Shown(const std::string& text)
{
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            continue;
        }
        ++n;
    }
    return n;
}

void CheckPages()
{
    // The pages' font (8 pixels high, its cell's spacing below): a line's
    // box is its characters' width and the pages' line pitch.
    DebugText::SetFont(DebugText::Font8());
    const float cw = DebugText::CharWidth(), lh = 10.0f;
    Wnd* status = UiWindow("UI.ChessStatus");
    if (!status) {
        Report("FAIL no status line");
        return;
    }
    // The status line in pixels (the interface lays out 1024 x 768).
    const UiPoint at = status->AbsolutePosition();
    const UiRect r = status->GetRect();
    const float sx = kWidth / 1024.0f, sy = kHeight / 768.0f;
    const float s0 = at.x * sx, s1 = (at.x + r.w) * sx, t0 = at.y * sy, t1 = (at.y + r.h) * sy;
    std::vector<Drawn> texts;
    for (const auto& [place, d] : Frame()) texts.push_back(d);
    int pages = 0, memoryFigures = 0, nonZero = 0;
    for (size_t a = 0; a < texts.size(); ++a) {
        const Drawn& p = texts[a];
        const float px1 = p.x + float(Shown(p.text)) * cw, py1 = p.y + lh;
        if (p.x < s1 && s0 < px1 && p.y < t1 && t0 < py1) Reportf("UNDER STATUS '%s'", p.text.c_str());
        if (px1 > kWidth || py1 > kHeight) Reportf("OFF SCREEN '%s'", p.text.c_str());
        for (size_t b = a + 1; b < texts.size(); ++b) {
            const Drawn& q = texts[b];
            const float qx1 = q.x + float(Shown(q.text)) * cw, qy1 = q.y + lh;
            if (p.x < qx1 && q.x < px1 && p.y < qy1 && q.y < py1)
                Reportf("OVERLAP '%s' and '%s'", p.text.c_str(), q.text.c_str());
        }
        if (p.text == "^2Scene Stats" || p.text == "^2Particles Stats" || p.text == "^2Render Memory") ++pages;
        for (const char* figure : {"#statVb", "statVbSz", "#dynVb", "dynVbSz", "#statIb", "statIbSz", "#dynIb",
                                   "dynIbSz"})
            if (p.text.rfind(figure, 0) == 0 && p.text.size() > std::string(figure).size() &&
                std::isspace(static_cast<unsigned char>(p.text[std::string(figure).size()]))) {
                ++memoryFigures;
                if (std::atof(p.text.c_str() + std::string(figure).size()) != 0.0) ++nonZero;
            }
    }
    Reportf("PAGES %d", pages);
    Reportf("MEMORY %d figures, %s", memoryFigures, nonZero > 0 ? "not all zero" : "all zero");
}

class StatsPagesRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
    }
};

TEST_F(StatsPagesRun, PagesBelowTheStatusLineWithoutOverlapAndRealMemoryFigures)
{
    std::vector<RunStep> steps = {
        {"the board", 3000, [] {
             return LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") == "true" &&
                    LuaString("UI.ChessStatus and UI.ChessStatus.w ~= nil and UI.ChessStatus.w:IsOnScreen()") ==
                        "true";
         }},
        Do("pages on", [] {
            cvars::g_showFpsStats.SetInt(2);
            for (CVar* v : {&cvars::r_showStats, &cvars::scene_showStats, &cvars::r_showMemStats,
                            &cvars::r_showStructStats, &cvars::g_showParticlesStats, &cvars::g_showViewStats,
                            &cvars::script_showStats})
                v->SetInt(1);
            DebugText::SetTextObserver(Observe);
        }),
        Frames(10),
        Do("one frame", [] { Frame().clear(); }),
        Do("check", [] {
            DebugText::SetTextObserver(nullptr);
            CheckPages();
        }),
    };
    const std::string outPath = (root / "steps.txt").string();
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 1; map levels/work/chess\"",
                        StartSteps(outPath, steps), 240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(outPath)),
              (std::vector<std::string>{"PAGES 3", "MEMORY 8 figures, not all zero", "DONE"}));
}

}  // namespace
}  // namespace vk2::game_test
