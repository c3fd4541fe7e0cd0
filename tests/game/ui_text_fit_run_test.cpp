// Every text of the interface fits its window, in English and in German, at
// 800 x 600 (SDL off-screen, software GL, the bundled data): on the board
// with the clocks running, each menu is shown in turn and each text layer of
// its windows is measured with the font manager as it lays the text out.
// A text wider than its layer (or, wrapping, taller), a layer reaching out
// of its window or a window out of the screen, and two texts of one window
// drawn over each other (a choice's label and its value) are reported;
// a choice is measured with each of its values.
#include <algorithm>
#include <string>
#include <vector>

#include "game_run.h"
#include "menu_driving.h"
#include "ui/fonts/font_manager.h"
#include "ui/fonts/text_layout.h"
#include "ui/layers/wnd_layer.h"
#include "ui/window/wnd.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 800, kHeight = 600;
// The interface's virtual screen.
constexpr float kScreenW = 1024.0f, kScreenH = 768.0f;
// The room kept between two texts on one row.
constexpr float kGap = 4.0f;
// Rounding of the glyphs' advances.
constexpr float kSlack = 0.5f;

struct Span {
    float left, right, top, bottom;
    std::string text;
};

std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text) out += *text < 0x80 ? char(*text) : '?';
    return out;
}

int g_measured = 0;

// Reports what does not fit in `w` and its children; `where` names it.
void CheckWindow(Wnd* w, const std::string& where)
{
    if (!w) {
        Reportf("MISSING %s", where.c_str());
        return;
    }
    FontManager* fm = GetFontManager();
    const UiRect own = w->GetRect();
    const UiPoint at = w->AbsolutePosition();
    if (at.x < -kSlack || at.y < -kSlack || at.x + own.w > kScreenW + kSlack || at.y + own.h > kScreenH + kSlack)
        Reportf("OFFSCREEN %s: %.0f %.0f %.0f %.0f", where.c_str(), at.x, at.y, own.w, own.h);
    std::vector<Span> spans;
    const std::vector<WndLayer*>& layers = w->LayerList(WA_NORMAL);
    for (size_t i = 0; i < layers.size(); ++i) {
        WndLayer* l = layers[i];
        if (!l || l->type != kLayerText || !l->visible) continue;
        const auto* t = static_cast<const TextLayer*>(l);
        const char16_t* text = w->GetText(int32_t(i));
        if (!text || !*text) continue;
        const bool wraps = (t->formatFlags & TF_WORDBREAK) != 0;
        const TextRect area{0, 0, wraps ? l->rect.w : 100000.0f, 100000.0f};
        const uint32_t flags = (t->formatFlags & ~uint32_t(TF_HCENTER | TF_RIGHT | TF_FULL | TF_VCENTER | TF_BOTTOM)) |
                               TF_LEFT | TF_TOP | TF_NOCLIP;
        TextRect size{};
        if (fm->MeasureText(text, t->font.handle, area, flags, nullptr, t->charSpacing, t->wordSpacing,
                            t->lineSpacing, &size) < 0) {
            Reportf("NOFONT %s layer %zu", where.c_str(), i);
            continue;
        }
        ++g_measured;
        const std::string name = where + " layer " + std::to_string(i) + " '" + Narrow(text) + "'";
        if (size.w > l->rect.w + kSlack)
            Reportf("WIDE %s: %.1f in %.1f", name.c_str(), size.w, l->rect.w);
        if (wraps && size.h > l->rect.h + kSlack)
            Reportf("TALL %s: %.1f in %.1f", name.c_str(), size.h, l->rect.h);
        // The drawn part of the layer: centred vertically unless at the top.
        const float used = std::min(size.h, l->rect.h);
        const float top = (t->formatFlags & TF_VCENTER) ? l->rect.y + (l->rect.h - used) / 2 : l->rect.y;
        if (l->rect.x < -kSlack || l->rect.x + l->rect.w > own.w + kSlack || top < -kSlack ||
            top + used > own.h + kSlack)
            Reportf("OUTSIDE %s: %.0f %.0f %.0f %.0f of %.0f x %.0f", name.c_str(), l->rect.x, top, l->rect.w, used,
                    own.w, own.h);
        float left = l->rect.x;
        if (t->formatFlags & TF_HCENTER) left = l->rect.x + (l->rect.w - size.w) / 2;
        if (t->formatFlags & TF_RIGHT) left = l->rect.x + l->rect.w - size.w;
        spans.push_back({left, left + size.w, top, top + used, Narrow(text)});
    }
    for (size_t a = 0; a < spans.size(); ++a)
        for (size_t b = a + 1; b < spans.size(); ++b) {
            const Span &p = spans[a], &q = spans[b];
            const bool sameRow = p.top < q.bottom && q.top < p.bottom;
            const bool meet = p.left < q.right + kGap && q.left < p.right + kGap;
            if (sameRow && meet)
                Reportf("OVERLAP %s: '%s' and '%s'", where.c_str(), p.text.c_str(), q.text.c_str());
        }
    for (Wnd* child = w->GetFirstChild(); child; child = child->GetNextSibling())
        CheckWindow(child, where + "/" + child->GetName());
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// Shows menu `name` and checks it, each choice standing on each of its
// values in turn.
void CheckMenu(const std::string& name)
{
    if (LuaString("UiMenu.Show('" + name + "')") != "true") {
        Reportf("NOSHOW %s", name.c_str());
        return;
    }
    const std::string path = "UI.Menu_" + name;
    CheckWindow(UiWindow(path), name);
    const std::string menu = "UiMenu.menus['" + name + "']";
    const int items = std::atoi(LuaString("#" + menu + ".items").c_str());
    for (int i = 1; i <= items; ++i) {
        const std::string item = menu + ".items[" + std::to_string(i) + "]";
        const int values = std::atoi(LuaString(item + ".values and #" + item + ".values or 0").c_str());
        for (int v = 1; v <= values; ++v) {
            LuaString("(function() local it = " + item + " it.index = " + std::to_string(v) +
                      " UiMenu.ShowValue(it) return true end)()");
            const std::string button = LuaString(item + ".path");
            CheckWindow(UiWindow("UI." + button), name + "/" + button + " value " + std::to_string(v));
        }
        if (values > 0)
            LuaString("(function() local it = " + item + " it.index = 1 UiMenu.ShowValue(it) return true end)()");
    }
}

class UiTextFitRun : public GameRunTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AnyDebugServerPort();
        WriteFile(root / "data" / "config.cfg", ReadFile(root / "data" / "config.cfg") +
                                                    "\nseta cl_lastLanguage \"" + GetParam() + "\"\n");
    }
};

TEST_P(UiTextFitRun, EveryTextFitsItsWindow)
{
    std::vector<RunStep> steps = {
        {"the board", 3000, [] {
             return LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") == "true" &&
                    LuaString("UI.ChessHud and UI.ChessHud.w ~= nil and UI.ChessStatus.w ~= nil") == "true";
         }},
        Do("language", [] { Reportf("LANGUAGE %s", LuaString("GetLanguage()").c_str()); }),
        // The controls name the keys in the language shown.
        Do("key names", [] {
            Reportf("KEYS %s", LuaString("OptionsMenu.KeysText(OptionsMenu.ACTIONS[1]) .. ' | ' .. "
                                         "OptionsMenu.KeysText(OptionsMenu.ACTIONS[6])")
                                   .c_str());
        }),
        // The clocks of the longest time control, the widest digits.
        Do("clocks", [] { LuaString("(function() ChessHud.clock = { [0] = 1800, [1] = 1800 } return 1 end)()"); }),
        Frames(10),
        Do("panels", [] {
            CheckWindow(UiWindow("UI.ChessHud"), "ChessHud");
            CheckWindow(UiWindow("UI.ChessStatus"), "ChessStatus");
        }),
        // The status line's longest: white in check, the strength played
        // and the next one with the longest names.
        Do("check and the next strength", [] {
            LuaString("(function() Mission:NewGame('4k3/8/8/8/8/8/8/r3K3 w - - 0 1') "
                      "Mission.playedDifficulty = 1 Mission.difficulty = 2 return 1 end)()");
        }),
        Frames(5),
        Do("status", [] {
            const std::string text = LuaString("UI.ChessStatus.w:GetText(1, 0):ToMultiByte()");
            const std::string check = LuaString("UiMenu.Text('^Status_Check')");
            const std::string next = LuaString("UiMenu.Text('^Strength_Club')");
            if (text.find(next) == std::string::npos || text.find(check) == std::string::npos)
                Reportf("STATUS without the next strength or check: %s", text.c_str());
            CheckWindow(UiWindow("UI.ChessStatus"), "ChessStatus");
        }),
        Do("menus", [] {
            const std::string names = LuaString(
                "(function() local t = {} for k in pairs(UiMenu.menus) do t[#t + 1] = k end "
                "table.sort(t) return table.concat(t, ' ') end)()");
            for (const std::string& name : Words(names))
                if (name != "LanGames") CheckMenu(name);
            // The end screen with its longest title and reason.
            for (const char* head : {"Hud_WhiteWins", "Hud_BlackWins", "Hud_Draw"})
                for (const char* reason : {"Hud_ByCheckmate", "Hud_ByStalemate", "Hud_ByRepetition", "Hud_ByFifty",
                                           "Hud_ByMaterial", "Hud_OnTime", "Hud_ByResignation",
                                           "Hud_ByAgreement"}) {
                    LuaString(std::string("(function() ChessHud.endTitle = UiMenu.Text('^") + head +
                              "') ChessHud.endReason = UiMenu.Text('^" + reason + "') return 1 end)()");
                    CheckMenu("GameOver");
                }
            LuaString("(function() UiMenu.Hide() return 1 end)()");
            Reportf("MEASURED %d", g_measured > 100 ? 100 : g_measured);
        }),
    };
    const std::string outPath = (root / "steps.txt").string();
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 1; map levels/work/chess\"",
                        StartSteps(outPath, steps), 240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    std::string problems;
    for (const std::string& line : lines)
        if (line.rfind("LANGUAGE", 0) != 0 && line.rfind("MEASURED", 0) != 0 && line.rfind("KEYS", 0) != 0 &&
            line != "DONE")
            problems += line + "\n";
    EXPECT_EQ(problems, "");
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("LANGUAGE ") + GetParam()), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MEASURED 100"), lines.end());
    const bool german = std::string(GetParam()) == "GERMAN";
    std::string keys;
    for (const std::string& line : lines)
        if (line.rfind("KEYS", 0) == 0) keys = line;
    EXPECT_EQ(keys, german ? "KEYS Pfeil links | R\xfc" "cktaste / Pad B" : "KEYS Left | Backspace / Pad B");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DONE"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Languages, UiTextFitRun, ::testing::Values("ENGLISH", "GERMAN"));

}  // namespace
}  // namespace vk2::game_test
