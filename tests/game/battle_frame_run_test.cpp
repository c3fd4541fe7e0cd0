// The fighters as the running game draws them (SDL off-screen, software GL,
// 800 x 600, bundled data and the generated chess data) through its own
// cameras on the chess level:
// - from the default board camera, twelve pieces (six kinds in both skins)
//   spread over the board: each piece's projected box holds its own outline
//   in its side's colour (the pixels that differ from the empty board), and
//   any two kinds' outlines of a side, scaled to one height, differ in a
//   good share;
// - a capture fought out as a quick-time event (camera mode 9, the arena on
//   the captured square): the frame shows both fighters, each one's
//   projected box holding its side's colour; a blow runs its weapon's
//   trail, the weapon drawn where its bone holds it; once the fight is
//   decided the loser dissolves;
// - with fights off, the taken piece falls, then dissolves: part-way through
//   much of its colour is gone, and once removed none is left.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>

#include "chess/battle/chess_piece_entity.h"
#include "core/console/cvar_table.h"
#include "entity/animated_entity.h"
#include "entity/entity_container.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "support/chess_colours.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

using vk2::test::ChessColourClass;
using vk2::test::ReadChessColourTable;

constexpr int kWidth = 800, kHeight = 600;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

StepRun* g_driver = nullptr;
void OnTick() { g_driver->Tick(); }

// Six kinds a side, each on a square of its own, rows apart so that no
// piece hides another from white's end of the board.
const char* const kKindsFen = "1r2k2b/8/p2q2n1/8/1R2B2N/8/P2Q2K1/8 w - - 0 1";
const char* const kSquares[12] = {"a2", "h4", "e4", "b4", "d2", "g2", "a6", "g6", "h8", "b8", "d6", "e8"};
const char* const kKindOf[12] = {"pawn", "knight", "bishop", "rook", "queen", "king",
                                 "pawn", "knight", "bishop", "rook", "queen", "king"};

using Box = ScreenBox;

Box BoxOf(ai::BaseEntity* e) { return FighterScreenBox(e, kWidth, kHeight); }

ai::BaseEntity* EntityById(const std::string& id)
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    return container && !id.empty() && id != "nil" ? container->GetEntity(std::atoi(id.c_str())) : nullptr;
}
ai::BaseEntity* BoardPiece(const char* square)
{
    return EntityById(LuaString(std::string("board.pieces['") + square + "'] and board.pieces['" + square +
                                "']:GetId()"));
}

// Pixels of a box in a colour class.
int CountClass(const std::vector<uint32_t>& pixels, const Box& box, const std::string& cls,
               const std::map<std::string, uint32_t>& table)
{
    int n = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x)
            n += ChessColourClass(pixels[size_t(y) * kWidth + size_t(x)], table, 0.25f) == cls ? 1 : 0;
    return n;
}

std::map<std::string, uint32_t> g_table;
std::vector<uint32_t> g_pieces;
Box g_boxes[12];
int g_feet[12];
Box g_fallBox;
std::string g_striker;
std::string g_fallId;

// An outline scaled into a 32 x 24 grid: its height fills the grid, its
// width scaled alike about the piece's projected foot (so a figure's
// proportions count, not its distance).
constexpr int kGridW = 32, kGridH = 24;
std::vector<bool> Outline(const std::vector<bool>& mask, const Box& box, int footX)
{
    const int w = box.x1 - box.x0 + 1;
    Box bounds;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x)
            if (mask[size_t(y - box.y0) * size_t(w) + size_t(x - box.x0)]) {
                bounds.x0 = std::min(bounds.x0, x), bounds.y0 = std::min(bounds.y0, y);
                bounds.x1 = std::max(bounds.x1, x), bounds.y1 = std::max(bounds.y1, y);
            }
    std::vector<bool> grid(kGridW * kGridH);
    if (bounds.Empty()) return grid;
    for (int y = bounds.y0; y <= bounds.y1; ++y)
        for (int x = bounds.x0; x <= bounds.x1; ++x) {
            if (!mask[size_t(y - box.y0) * size_t(w) + size_t(x - box.x0)]) continue;
            const int height = bounds.y1 - bounds.y0 + 1;
            const int gx = kGridW / 2 + (x - footX) * kGridH / height;
            const int gy = (y - bounds.y0) * kGridH / height;
            if (gx >= 0 && gx < kGridW) grid[size_t(gy) * kGridW + size_t(gx)] = true;
        }
    return grid;
}

void ReportKinds(const std::vector<uint32_t>& empty)
{
    std::vector<std::vector<bool>> outlines;
    for (int i = 0; i < 12; ++i) {
        const Box& box = g_boxes[i];
        const std::string own = i < 6 ? "white_piece" : "black_piece";
        if (box.Empty()) {
            Reportf("KIND %s %s 0 0", kSquares[i], kKindOf[i]);
            outlines.emplace_back(kGridW * kGridH);
            continue;
        }
        std::vector<bool> mask(size_t(box.x1 - box.x0 + 1) * size_t(box.y1 - box.y0 + 1));
        int drawn = 0, ownColour = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const size_t at = size_t(y) * kWidth + size_t(x);
                if (MaxChannelDifference(g_pieces[at], empty[at]) < 30) continue;
                ++drawn;
                if (ChessColourClass(g_pieces[at], g_table, 0.25f) != own) continue;
                ++ownColour;
                mask[size_t(y - box.y0) * size_t(box.x1 - box.x0 + 1) + size_t(x - box.x0)] = true;
            }
        Reportf("KIND %s %s %d %d", kSquares[i], kKindOf[i], drawn, ownColour);
        outlines.push_back(Outline(mask, box, g_feet[i]));
    }
    for (int a = 0; a < 12; ++a)
        for (int b = a + 1; b < 12; ++b) {
            int only = 0, either = 0;
            for (size_t k = 0; k < outlines[a].size(); ++k) {
                only += outlines[a][k] != outlines[b][k] ? 1 : 0;
                either += outlines[a][k] || outlines[b][k] ? 1 : 0;
            }
            Reportf("DIFF %d %d %.3f", a, b, either ? double(only) / double(either) : 0.0);
        }
}

RunStep Lua(const std::string& name, const std::string& code)
{
    return {name, 1, [code] {
                const std::string r = LuaString("(function() " + code + " return true end)()");
                if (r != "true") Reportf("LUA %s", r.c_str());
                return true;
            }};
}

RunStep Until(const std::string& name, const std::string& condition, int frames = 600)
{
    return {name, frames, [condition] { return LuaString(condition) == "true"; }};
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_table = ReadChessColourTable();
    g_driver = new StepRun();
    const std::string settled = "Mission:HumanMayAct() and #board.slides == 0 and Mission.fight == nil";
    g_driver->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        {"fixed steps", 1,
         [] {
             cvars::timer_fixedstep.SetInt(1);
             cvars::timer_fixedvalue.SetFloat(0.05f);
             return true;
         }},
        // Twelve kinds from the board camera (the game panel at the right,
        // which would cover the far corner, left out).
        Lua("the kinds", std::string("ChessHud.Draw = function() end ChessHud.HideWindows() Mission:NewGame('") +
                             kKindsFen + "')"),
        Until("the kinds stand", settled),
        Frames(40),
        Capture(g_capture, "pieces",
                [] {
                    g_pieces = g_capture.pixels;
                    for (int i = 0; i < 12; ++i) {
                        ai::BaseEntity* e = BoardPiece(kSquares[i]);
                        g_boxes[i] = BoxOf(e);
                        int y = 0;
                        g_feet[i] = 0;
                        if (e) ProjectToScreen(e->GetPos(), kWidth, kHeight, g_feet[i], y);
                    }
                }),
        Lua("an empty board", "for _, e in pairs(board.pieces) do e:SetHidden(true) end"),
        Frames(5),
        Capture(g_capture, "empty", [] { ReportKinds(g_capture.pixels); }),
        Lua("the pieces back", "for _, e in pairs(board.pieces) do e:SetHidden(false) end"),
        // A quick-time fight: the white knight takes the black bishop.
        Lua("the fight", "Mission.captureMode = 'qte'; Mission:NewGame('4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1')"),
        Until("the fight's board", settled),
        Lua("the capture", "Mission:SendMove('e3d5')"),
        {"the arena", 600,
         [] { return LuaString("Mission.fight ~= nil") == "true" && cvars::cam_mode.GetInt() == 9; }},
        Frames(20),
        Capture(g_capture, "battle",
                [] {
                    ai::EntityContainer* container = ai::GetEntityContainer();
                    for (const char* name : {"QteFighterA", "QteFighterB"}) {
                        ai::BaseEntity* e = container ? container->GetEntityByName(name) : nullptr;
                        const Box box = BoxOf(e);
                        if (name[10] == 'B') g_fallBox = box;
                        const char* skin = e ? e->GetSkinName() : nullptr;
                        Reportf("FIGHTER %s %s %d %d %d", name, skin && *skin ? skin : "-",
                                box.Empty() ? 0 : (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1),
                                box.Empty() ? 0 : CountClass(g_capture.pixels, box, "white_piece", g_table),
                                box.Empty() ? 0 : CountClass(g_capture.pixels, box, "black_piece", g_table));
                    }
                }),
        // Unanswered prompts: a fighter strikes, its weapon's trail running.
        {"a blow's trail", 600,
         [] {
             ai::EntityContainer* container = ai::GetEntityContainer();
             for (const char* name : {"QteFighterA", "QteFighterB"}) {
                 ai::BaseEntity* e = container ? container->GetEntityByName(name) : nullptr;
                 if (!e || !e->IsKindOf(*ai::ChessPieceEntity::s_record)) continue;
                 auto* piece = static_cast<ai::ChessPieceEntity*>(e);
                 if (piece->m_slashTailCount == 1 && piece->m_slashTails[0].trail.active) {
                     Reportf("TRAIL %s", name);
                     g_striker = name;
                     return true;
                 }
             }
             return false;
         }},
        // The weapon is drawn where its bone holds it: along the shaft from
        // the hand to the trail's bone the pixels are the striker's colour
        // (the game's time held meanwhile, so that frame and bones agree).
        {"time held", 1,
         [] {
             cvars::timer_fixedvalue.SetFloat(0.0f);
             return true;
         }},
        Frames(3),
        Capture(g_capture, "the weapon",
                [] {
                    ai::EntityContainer* container = ai::GetEntityContainer();
                    ai::BaseEntity* e = container ? container->GetEntityByName(g_striker.c_str()) : nullptr;
                    auto* a = e ? ClassCast<ai::AnimatedEntity>(e, ai::AnimatedEntity::s_classInfo) : nullptr;
                    if (!a) return Reportf("WEAPON none");
                    const char* skin = e->GetSkinName();
                    const std::string own = skin && std::string(skin) == "white" ? "white_piece" : "black_piece";
                    const Vec3 hand = a->GetBoneTransform(a->FindBone("Weapon_01")).GetTranslation();
                    const Vec3 tail = a->GetBoneTransform(a->FindBone("SlashTail_01")).GetTranslation();
                    int found = 0;
                    for (float f : {0.4f, 0.7f, 1.0f}) {
                        int x = 0, y = 0;
                        if (!PointOnScreen(hand + (tail - hand) * f, kWidth, kHeight, x, y)) continue;
                        Box patch{std::max(x - 3, 0), std::max(y - 3, 0), std::min(x + 3, kWidth - 1),
                                  std::min(y + 3, kHeight - 1)};
                        found += CountClass(g_capture.pixels, patch, own, g_table) > 0 ? 1 : 0;
                    }
                    Reportf("WEAPON %d", found);
                    cvars::timer_fixedvalue.SetFloat(0.05f);
                }),
        // The fight decided for the knight: the bishop dissolves while the
        // winner celebrates, and the board returns.
        Lua("the knight wins", "Mission:OnQteFinish(0, 1, 0)"),
        Frames(12),  // 0.6 s of the 0.8 s dissolve
        Capture(g_capture, "the loser dissolving",
                [] { Reportf("LOSER %d", CountClass(g_capture.pixels, g_fallBox, "black_piece", g_table)); }),
        Until("the board back", "Mission.fight == nil"),
        Lua("fights off", "Mission.captureMode = 'off'"),
        // With fights off the taken pawn falls, then dissolves.
        Lua("a plain capture", "Mission:NewGame('4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1')"),
        Until("the pawns", settled),
        {"the pawn's box", 1,
         [] {
             g_fallBox = BoxOf(BoardPiece("d5"));
             return true;
         }},
        Lua("the take", "Mission:SendMove('e4d5')"),
        {"the fall", 10,
         [] {
             g_fallId = LuaString("board.falls[1] and board.falls[1].entity:GetId()");
             return EntityById(g_fallId) != nullptr;
         }},
        Frames(26),  // 1.3 s: the fall has nearly played
        Capture(g_capture, "fallen",
                [] { Reportf("FALL fallen %d", CountClass(g_capture.pixels, g_fallBox, "black_piece", g_table)); }),
        Frames(10),  // 1.9 s: part-way through the dissolve
        Capture(g_capture, "dissolving",
                [] {
                    Reportf("FALL dissolving %d", CountClass(g_capture.pixels, g_fallBox, "black_piece", g_table));
                }),
        Frames(14),  // 2.6 s: removed
        Capture(g_capture, "gone",
                [] {
                    Reportf("FALL gone %d %d", CountClass(g_capture.pixels, g_fallBox, "black_piece", g_table),
                            EntityById(g_fallId) ? 1 : 0);
                }),
    };
    ListenToTicks(OnTick);
    GetShellObservers().framePresented = OnPresented;
}

class BattleFrameRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
    std::string OutPath() const { return (root / "frames.txt").string(); }
};

TEST_F(BattleFrameRun, TheFightersAreToldApartFromTheGamesOwnCameras)
{
    const std::string out = OutPath();
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\"" + kOpenChessLevelOption, [out] { StartRun(out); },
                        300);
    const std::string text = ReadFile(out);
    ASSERT_EQ(r.exitCode, 0) << text << OutputTail(r);
    ASSERT_NE(text.find("DONE"), std::string::npos) << text;
    EXPECT_EQ(text.find("LUA"), std::string::npos) << text;
    std::map<std::pair<int, int>, double> diff;
    int kinds = 0;
    std::map<std::string, std::vector<int>> fighters;
    std::map<std::string, std::vector<int>> falls;
    for (const std::string& line : Lines(text)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "KIND") {
            std::string square, kind;
            int drawn = 0, own = 0;
            words >> square >> kind >> drawn >> own;
            ++kinds;
            // The piece is drawn, mostly in its side's colour.
            EXPECT_GT(drawn, 150) << line;
            EXPECT_GT(own, drawn * 6 / 10) << line;
        } else if (tag == "DIFF") {
            int a = 0, b = 0;
            double d = 0;
            words >> a >> b >> d;
            diff[{a, b}] = d;
        } else if (tag == "FIGHTER" || tag == "FALL") {
            std::string name, skin;
            words >> name;
            if (tag == "FIGHTER") words >> skin, name += " " + skin;
            auto& v = tag == "FIGHTER" ? fighters[name] : falls[name];
            for (int n = 0; words >> n;) v.push_back(n);
        }
    }
    EXPECT_EQ(kinds, 12) << text;
    // Any two kinds of a side differ in outline (a side's pieces all face
    // one way: white's are seen from behind, black's from the front).
    int compared = 0;
    for (const auto& [pair, d] : diff) {
        if (pair.first / 6 != pair.second / 6) continue;
        ++compared;
        EXPECT_GT(d, 0.12) << kKindOf[pair.first] << " and " << kKindOf[pair.second] << " of side "
                           << pair.first / 6 << "\n" << text;
    }
    EXPECT_EQ(compared, 30);
    // Both fighters in the arena's frame, each in its side's colour.
    ASSERT_EQ(fighters.size(), 2u) << text;
    for (const auto& [name, v] : fighters) {
        ASSERT_EQ(v.size(), 3u) << name;
        const bool white = name.find("white") != std::string::npos;
        EXPECT_TRUE(white || name.find("black") != std::string::npos) << name;
        const int own = white ? v[1] : v[2];
        EXPECT_GT(own, 400) << name << "\n" << text;
        EXPECT_GT(own, v[0] / 20) << name << "\n" << text;
    }
    EXPECT_NE(text.find("TRAIL "), std::string::npos) << text;
    EXPECT_NE(text.find("WEAPON 3"), std::string::npos) << text;
    // The fight's loser dissolves.
    const size_t loser = text.find("LOSER ");
    ASSERT_NE(loser, std::string::npos) << text;
    const int black = fighters.count("QteFighterB black") ? fighters["QteFighterB black"][2] : 0;
    EXPECT_LT(std::atoi(text.c_str() + loser + 6), black / 2) << text;
    // The taken pawn dissolves after its fall and is gone.
    ASSERT_EQ(falls["fallen"].size(), 1u) << text;
    ASSERT_EQ(falls["dissolving"].size(), 1u) << text;
    ASSERT_EQ(falls["gone"].size(), 2u) << text;
    const int fallen = falls["fallen"][0];
    EXPECT_GT(fallen, 100) << text;
    EXPECT_LT(falls["dissolving"][0], fallen * 6 / 10) << text;
    EXPECT_GT(falls["dissolving"][0], 0) << text;
    EXPECT_LT(falls["gone"][0], fallen / 20 + 5) << text;
    EXPECT_EQ(falls["gone"][1], 0) << text;

    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
