// The lists of saved games in the running application on the bundled data
// (SDL off-screen, software GL), driven by the keyboard as a player would:
// three games saved from the pause menu (the first straight away, the
// others as New save; choosing a listed save asks before overwriting it);
// next to them an older save without a summary and a damaged save file.
// Load game lists them newest first with their date, players and move
// number, the damaged one as damaged; Delete asks, "No" keeps the save and
// "Yes" removes it; choosing the damaged save shows the message instead of
// loading, and the others still load (choosing a save twice, or marking it
// and pressing Load) and go on from their positions.
// A second run looks at the board: from the default camera the files and
// ranks show on the frame at the board's edge (and not at its corners), and
// in the top view (the T key) a rook's symbol differs from a bishop's while
// the two rooks' match and the two bishops' match.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/kernel/startup_services.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "script/script_server.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Driver : FrameWait {
    StepRun run;
    std::vector<std::string> fens;  // the positions saved, in order
};
Driver* g_driver = nullptr;

constexpr int kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kEnter = 13, kEscape = 27;

fs::path SavesFolder() { return fs::path(GetSystemFolders().userFolder.CStr()) / "Saves"; }

int SaveCount() { return std::atoi(LuaString("#GetSaveFolders()").c_str()); }

bool BoardReady() { return LuaString("Mission and Mission.HumanMayAct and Mission:HumanMayAct()") == "true"; }

// The list's lines as "<name>: <line without its date>", after checking that
// each starts with a date.
std::string ListLines()
{
    std::string out;
    const int n = std::atoi(LuaString("#LoadMenu.saves").c_str());
    const std::regex date("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}   ");
    for (int i = 1; i <= n; ++i) {
        const std::string line = LuaString("LoadMenu.Line(LoadMenu.saves[" + std::to_string(i) + "])");
        const std::string name = LuaString("LoadMenu.saves[" + std::to_string(i) + "].name");
        if (!std::regex_search(line, date)) return "FAIL no date in '" + line + "'";
        out += (i > 1 ? " | " : "") + name + ": " + line.substr(19);
    }
    return out;
}

// Plays a white move and waits for the computer's answer.
RunStep Play(const char* move, int movesAfter)
{
    return {std::string("play ") + move, 1200, [move, movesAfter] {
                if (g_driver->wait++ == 0) {
                    LuaString(std::string("Chess_EnterLocalPlayerMove(ChessMissionPlayers.human, '") + move + "')");
                    return false;
                }
                return LuaString("#Mission.moves") == std::to_string(movesAfter) && BoardReady() &&
                       LuaString("#board.slides") == "0" && (g_driver->wait = 0, true);
            }};
}

// Waits for the save folder to hold `count` saves; notes the position.
RunStep Saved(int count)
{
    return {"saved " + std::to_string(count), 300, [count] {
                if (SaveCount() != count) return false;
                g_driver->fens.push_back(LuaString("Mission.pos:Fen()"));
                Reportf("SAVED %d menu %s paused %s", count, Shown().c_str(), LuaString("Mission.paused").c_str());
                return true;
            }};
}

// Waits for the loaded game to stand in the saved position `index`.
RunStep Loaded(size_t index)
{
    return {"loaded", 3000, [index] {
                if (LuaString("Mission and Mission.pos and Mission.pos:Fen()") != g_driver->fens[index] ||
                    !BoardReady())
                    return false;
                if (!g_driver->After(20)) return false;
                Reportf("LOADED %zu same %s menu %s", index + 1,
                        LuaString("Mission.pos:Fen()") == g_driver->fens[index] ? "yes" : "no", Shown().c_str());
                return true;
            }};
}

RunStep Report(const char* what)
{
    return {std::string("report ") + what, 1, [what] {
                Reportf("%s %s", what, Shown().c_str());
                return true;
            }};
}

RunStep Press(const char* name, std::vector<int> keys)
{
    return {name, 200, [keys] { return g_driver->Keys(keys, 8, 10); }};
}

std::vector<RunStep> SaveSteps()
{
    return {
        {"board", 3000, [] { return BoardReady() && g_driver->After(10); }},
        // No save yet: Save game saves at once.
        Press("pause and save", {kEscape, kDown, kEnter}),
        Saved(1),
        Play("e2e4", 2),
        Press("pause and save", {kEscape, kDown, kEnter}),
        Report("LIST"),
        Press("new save", {kEnter}),
        Saved(2),
        Play("g1f3", 4),
        Press("pause and save", {kEscape, kDown, kEnter, kEnter}),
        Saved(3),
        // A listed save asks before it is overwritten; No goes back.
        Press("pause, save, a listed save", {kEscape, kDown, kEnter, kDown, kEnter}),
        Report("OVERWRITE?"),
        Press("no", {kEnter}),
        Report("NO"),
        Press("back and resume", {kEscape, kEscape}),
        {"resumed", 1,
         [] {
             Reportf("RESUMED %s paused %s saves %d", Shown().c_str(), LuaString("Mission.paused").c_str(),
                     SaveCount());
             return true;
         }},
        // An older save (no summary, the first slot's name) holding the
        // third position, and a damaged copy of the first, both older.
        {"older and damaged saves", 1,
         [] {
             const fs::path saves = SavesFolder();
             std::error_code ec;
             fs::create_directories(saves / "game", ec);
             fs::copy_file(saves / "save_3" / "test.sav", saves / "game" / "test.sav", ec);
             fs::create_directories(saves / "broken", ec);
             std::string bytes = ReadFile(saves / "save_1" / "test.sav");
             bytes[bytes.size() / 2] ^= 0x5A;
             WriteFile(saves / "broken" / "test.sav", bytes);
             fs::copy_file(saves / "save_1" / "summary.txt", saves / "broken" / "summary.txt", ec);
             const auto now = fs::last_write_time(saves / "save_1" / "test.sav");
             fs::last_write_time(saves / "game" / "test.sav", now - std::chrono::hours(24 * 300));
             fs::last_write_time(saves / "broken" / "test.sav", now - std::chrono::hours(24 * 400));
             return true;
         }},
        // Load game lists them.
        Press("pause and load", {kEscape, kDown, kDown, kEnter}),
        {"listed", 1,
         [] {
             Reportf("LISTED %s: %s", Shown().c_str(), ListLines().c_str());
             return true;
         }},
        // The second save is marked (down on the list), right leaves the
        // list for Load, down to Delete: it asks; No keeps it.
        Press("mark the second, delete", {kDown, kRight, kDown, kEnter}),
        {"asked", 1,
         [] {
             Reportf("DELETE? %s chosen %s", Shown().c_str(), LuaString("LoadMenu.saves[LoadMenu.chosen].name").c_str());
             return true;
         }},
        Press("no", {kEnter}),
        {"kept", 1,
         [] {
             Reportf("NO %s chosen %s saves %d", Shown().c_str(),
                     LuaString("LoadMenu.saves[LoadMenu.chosen].name").c_str(), SaveCount());
             return true;
         }},
        // Delete again (left from the list, round to Back, up to Delete), Yes.
        Press("delete, yes", {kLeft, kUp, kEnter, kDown, kEnter}),
        {"deleted", 1,
         [] {
             Reportf("DELETED %s save_2 %s: %s", Shown().c_str(),
                     fs::exists(SavesFolder() / "save_2") ? "still there" : "gone", ListLines().c_str());
             return true;
         }},
        // The damaged save (fourth; the mark stayed on the second) shows the
        // message and loads nothing.
        Press("mark the damaged save, choose it", {kDown, kDown, kEnter}),
        Report("DAMAGED"),
        Press("ok", {kEnter}),
        {"after ok", 1,
         [] {
             Reportf("OK %s level %s moves %s", Shown().c_str(), LuaString("GetLevelName()").c_str(),
                     LuaString("#Mission.moves").c_str());
             return true;
         }},
        // The first save loads, and the game goes on from it.
        Press("mark the first save, choose it", {kUp, kUp, kEnter}),
        Loaded(0),
        Play("d2d4", 2),
        {"goes on", 1,
         [] {
             Reportf("GOES ON %s", LuaString("Mission.moves[1]").c_str());
             return true;
         }},
        // The older save loads from the title's list too.
        // Quit to title asks before leaving the game in progress: Yes.
        Press("quit to title", {kEscape, kUp, kUp, kEnter, kDown, kEnter}),
        {"title", 3000, [] { return LuaString("GetLevelName()") == "mainmenu" && Shown() == "Title" && g_driver->After(10); }},
        // Load game, mark the older save (third) and press Load.
        Press("load, mark the older save, Load", {kDown, kEnter, kDown, kDown, kRight, kEnter}),
        Loaded(2),
    };
}

// --- The board's labels and the top view's symbols.

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// How many pixels round a board point look like the labels' ink (light,
// warm, unlike the brown frame): within `radius` pixels of its projection.
int LabelInk(float x, float z, int radius)
{
    int px = 0, py = 0;
    if (!PointOnScreen(Vec3(x, 0, z), kWidth, kHeight, px, py)) return -1;
    int ink = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const uint32_t p = g_capture.At(px + dx, py + dy);
            const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
            ink += r > 150 && g > 130 && b > 100 && r >= b ? 1 : 0;
        }
    return ink;
}

// The labels: each file's letter on white's edge and each rank's number on
// white's left, and nothing at the frame's corners.
std::string CheckLabels()
{
    std::string out;
    int fewest = 1 << 20;
    for (int i = 1; i <= 8; ++i) {
        fewest = std::min(fewest, LabelInk(17.0f, -18.0f + 4.0f * float(i), 7));
        fewest = std::min(fewest, LabelInk(18.0f - 4.0f * float(i), -17.0f, 7));
    }
    int corners = 0;
    for (float x : {-17.0f, 17.0f})
        for (float z : {-17.0f, 17.0f}) corners = std::max(corners, LabelInk(x, z, 4));
    return std::string(fewest >= 6 ? "every label inked" : "a label missing (" + std::to_string(fewest) + ")") +
           (corners == 0 ? ", corners bare" : ", ink at a corner");
}

// The symbol's pixels of a white piece's square seen from above (dark and
// blue, unlike the piece, the squares and the shadows), counted by their
// direction from the square's centre in eight sectors (the first round the
// direction of +x), as shares of all of them: a shape's sign that a pixel's
// shift does not change.
std::vector<float> SymbolSectors(int row, int column, int& count)
{
    int cx = 0, cy = 0, nx = 0, ny = 0;
    SquareOnScreen(row, column, kWidth, kHeight, cx, cy);
    SquareOnScreen(row + 1, column, kWidth, kHeight, nx, ny);
    const int half = std::max(4, (std::abs(nx - cx) + std::abs(ny - cy)) / 2);
    std::vector<float> sectors(8, 0.0f);
    count = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const uint32_t p = g_capture.At(cx + dx, cy + dy);
            const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
            if (!(b > r + 12 && b > g + 4 && std::max(r, std::max(g, b)) < 170)) continue;
            const float angle = std::atan2(float(dy), float(dx));
            const int sector = int(std::floor(angle / 0.785398f + 0.5f) + 8) % 8;
            sectors[size_t(sector)] += 1.0f;
            ++count;
        }
    for (float& v : sectors) v /= float(std::max(count, 1));
    return sectors;
}

// The sectors of the mirror image (left and right swapped).
std::vector<float> Mirrored(const std::vector<float>& sectors)
{
    std::vector<float> out(sectors.size());
    for (size_t k = 0; k < sectors.size(); ++k) out[(12 - k) % 8] = sectors[k];
    return out;
}

// Half the summed difference of two sets of shares: 0 alike, 1 apart.
float SectorDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
    return d / 2;
}

std::vector<RunStep> BoardSteps()
{
    return {
        {"board", 3000, [] { return BoardReady() && g_driver->After(30); }},
        {"default view", 200,
         [] {
             if (!g_capture.Taken()) return false;
             Reportf("LABELS %s", CheckLabels().c_str());
             return true;
         }},
        Press("top view", {84}),
        {"settled", 400, [] { return g_driver->After(150); }},
        {"top view picture", 200,
         [] {
             if (!g_capture.Taken()) return false;
             // The pieces on the board's two halves are seen from opposite
             // sides: those of the king's half are compared mirrored.
             int a1n = 0, c1n = 0, f1n = 0, h1n = 0;
             const std::vector<float> a1 = SymbolSectors(1, 1, a1n), c1 = SymbolSectors(1, 3, c1n),
                                      f1 = Mirrored(SymbolSectors(1, 6, f1n)), h1 = Mirrored(SymbolSectors(1, 8, h1n));
             const float kinds = std::min(SectorDifference(a1, c1), SectorDifference(h1, f1));
             const float same = std::max(SectorDifference(a1, h1), SectorDifference(c1, f1));
             Reportf("SYMBOLS %s, rook and bishop %s", std::min(std::min(a1n, c1n), std::min(f1n, h1n)) >= 8 ? "seen" : "missing",
                     kinds > 2 * same ? "differ, each like its kind" : "too alike");
             std::fprintf(stderr, "symbol pixels %d %d %d %d, kinds %.3f, same %.3f\n", a1n, c1n, f1n, h1n, kinds, same);
             return true;
         }},
    };
}

class SaveListRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(SaveListRun, SavesListLoadDeleteAndADamagedSave)
{
    const std::string outPath = (root / "saves.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->run.steps = SaveSteps();
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string you = "You (white) vs computer, Beginner";
    const std::vector<std::string> expected = {
        "SAVED 1 menu nil paused nil",
        "LIST SaveGame",
        "SAVED 2 menu nil paused nil",
        "SAVED 3 menu nil paused nil",
        "OVERWRITE? OverwriteAsk",
        "NO SaveGame",
        "RESUMED nil paused nil saves 3",
        "LISTED LoadGame: save_3: " + you + "   move 3 | save_2: " + you + "   move 2 | save_1: " + you +
            "   move 1 | game: saved game | broken: damaged",
        "DELETE? DeleteAsk chosen save_2",
        "NO LoadGame chosen save_2 saves 5",
        "DELETED LoadGame save_2 gone: save_3: " + you + "   move 3 | save_1: " + you +
            "   move 1 | game: saved game | broken: damaged",
        "DAMAGED SaveDamaged",
        "OK LoadGame level chess moves 4",
        "LOADED 1 same yes menu nil",
        "GOES ON d2d4",
        "LOADED 3 same yes menu nil",
        "DONE",
    };
    EXPECT_EQ(Lines(ReadFile(outPath)), expected) << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "Game: the saved game 'broken' is damaged and is not loaded"), 1) << log;
    EXPECT_EQ(Count(log, "Game: deleted the saved game 'save_2'"), 1) << log;
    EXPECT_EQ(Count(log, "Chess: the saved game goes on"), 2) << log;
    // The damaged file is named in the log when the list reads it, and
    // nothing else goes wrong.
    int damaged = 0;
    for (const std::string& line : Lines(log)) {
        if (line.find("[ERROR]") == std::string::npos) continue;
        const bool known = line.find("Save image corrupted") != std::string::npos ||
                           line.find("the saved game 'broken' is damaged") != std::string::npos;
        damaged += known;
        EXPECT_TRUE(known) << line;
    }
    EXPECT_GE(damaged, 2) << log;
}

TEST_F(SaveListRun, TheBoardsLabelsShowAndTheTopViewTellsTheKindsApart)
{
    const std::string outPath = (root / "board.txt").string();
    ChildResult r = Run(
        "-multiCopies -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->run.steps = BoardSteps();
            GetShellObservers().framePresented = OnPresented;
            ListenToTicks([] {
                if (g_driver) g_driver->run.Tick();
            });
        },
        120);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> expected = {
        "LABELS every label inked, corners bare",
        "SYMBOLS seen, rook and bishop differ, each like its kind",
        "DONE",
    };
    EXPECT_EQ(Lines(ReadFile(outPath)), expected) << ReadFile(outPath) << OutputTail(r);
}

}  // namespace
}  // namespace vk2::game_test
