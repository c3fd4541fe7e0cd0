// Decals and blows where they land, in a whole run of the chess level (SDL
// off-screen, software GL, 800 x 600, the default board camera):
// - add_decal with the cursor over the table, over an empty square of the
//   board and over a piece: the pick finds what is drawn there (the scene
//   for the table, the board entity, the piece), and the pixels there
//   darken;
// - a quick-time fight: a blow that lands marks the struck fighter, so that
//   with the game's time held its pixels differ from the same pose with the
//   marks taken off, on its side that faces the striker, while the
//   striker's stay as they were.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "entity/scene_physics_entity.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game/tool_targets.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/model/render_entity.h"
#include "render/model/render_model.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr const char* kFixture = "k7/8/8/8/4R3/8/8/4K3 w - - 0 1";

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

Vec3 SquareCentre(int row, int column) { return {18.0f - 4.0f * float(row), 0.0f, -18.0f + 4.0f * float(column)}; }

ai::BaseEntity* PieceOn(int row, int column)
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    if (!container) return nullptr;
    const Vec3 at = SquareCentre(row, column);
    const ai::EntityList& all = container->Updating();
    for (int i = 0; i < all.Count(); ++i) {
        ai::BaseEntity* e = all.At(i);
        if (!e || !e->GetRenderInstance()) continue;
        const Vec3 p = e->GetPos();
        if (std::fabs(p.x - at.x) < 0.5f && std::fabs(p.z - at.z) < 0.5f && std::fabs(p.y) < 0.5f) return e;
    }
    return nullptr;
}

// The three places pointed at: the table beyond the board's frame, the empty
// square c5 and the rook's side at mid height (the rook on e4).
struct Target {
    const char* name;
    Vec3 point;
    int x = 0, y = 0;
    uint32_t bare = 0;
};
Target g_targets[3] = {{"table", {0, -1.5f, 0}}, {"board", SquareCentre(5, 3)}, {"piece", SquareCentre(4, 5) + Vec3{0, 1.4f, 0}}};

// The mean colour of the 5 x 5 pixels round (x, y).
uint32_t MeanAt(int x, int y)
{
    uint32_t sums[3] = {0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint32_t c = g_capture.At(x + dx, y + dy);
            sums[0] += (c >> 16) & 255, sums[1] += (c >> 8) & 255, sums[2] += c & 255;
        }
    return (sums[0] / 25) << 16 | (sums[1] / 25) << 8 | (sums[2] / 25);
}

const char* WhatIs(ai::BaseEntity* e)
{
    if (!e) return "nothing";
    if (e == static_cast<ai::BaseEntity*>(ai::GetScenePhysicsEntity())) return "scene";
    if (e == PieceOn(4, 5)) return "rook";
    const char* name = e->GetName();
    return name && *name ? name : "unnamed";
}

// The fight: the fighters, the one struck and the frames compared.
const char* const kFighters[2] = {"QteFighterA", "QteFighterB"};
float g_health[2] = {0, 0};
int g_struck = -1;
std::vector<uint32_t> g_marked;

ai::BaseEntity* Fighter(int i)
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    return container ? container->GetEntityByName(kFighters[i]) : nullptr;
}

// The window box round a fighter's model box.
void FighterBox(ai::BaseEntity* e, int box[4])
{
    box[0] = kWidth, box[1] = kHeight, box[2] = -1, box[3] = -1;
    ai::EntityRenderInstance* instance = e ? e->GetRenderInstance() : nullptr;
    if (!instance || !instance->model) return;
    const float* b = instance->model->bounds;
    const Matrix44& m = e->GetWorldTransform();
    for (int k = 0; k < 8; ++k) {
        const Vec3 p = m.TransformPoint({b[k & 1 ? 3 : 0], b[k & 2 ? 4 : 1], b[k & 4 ? 5 : 2]});
        int x = 0, y = 0;
        if (!ProjectToScreen(p, kWidth, kHeight, x, y)) continue;
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
    box[0] = std::max(box[0], 0), box[1] = std::max(box[1], 0);
    box[2] = std::min(box[2], kWidth - 1), box[3] = std::min(box[3], kHeight - 1);
}

// Pixels of a fighter's box that differ by more than 24 between the marked
// frame and the one just read, and their mean position.
int ChangedIn(int fighter, float* meanX = nullptr, float* meanY = nullptr)
{
    int box[4];
    FighterBox(Fighter(fighter), box);
    int n = 0;
    double sx = 0, sy = 0;
    for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x) {
            const size_t at = size_t(y) * kWidth + size_t(x);
            if (MaxChannelDifference(g_marked[at], g_capture.pixels[at]) <= 24) continue;
            ++n, sx += x, sy += y;
        }
    if (meanX) *meanX = n ? float(sx / n) : -1.0f;
    if (meanY) *meanY = n ? float(sy / n) : -1.0f;
    return n;
}

// Whether the point (x, y) lies nearer the struck fighter's side that faces
// the striker than its far side, on screen.
bool OnTheStrikersSide(float x, float y)
{
    ai::BaseEntity* struck = Fighter(g_struck);
    ai::BaseEntity* striker = Fighter(1 - g_struck);
    if (!struck || !striker) return false;
    Vec3 towards = striker->GetPos() - struck->GetPos();
    towards.y = 0;
    towards = towards.GetNormalized();
    const Vec3 centre = struck->GetCenter();
    int nx = 0, ny = 0, fx = 0, fy = 0;
    if (!ProjectToScreen(centre + towards, kWidth, kHeight, nx, ny) ||
        !ProjectToScreen(centre - towards, kWidth, kHeight, fx, fy))
        return false;
    const float dn = (x - nx) * (x - nx) + (y - ny) * (y - ny), df = (x - fx) * (x - fx) + (y - fy) * (y - fy);
    return dn < df;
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
    const std::string settled = "Mission:HumanMayAct() and #board.slides == 0 and Mission.fight == nil";
    StepRun* run = new StepRun();
    CurrentStepRun() = run;
    g_out = std::fopen(outPath.c_str(), "w");
    run->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        Do("fixed steps",
           [] {
               cvars::timer_fixedstep.SetInt(1);
               cvars::timer_fixedvalue.SetFloat(0.05f);
           }),
        Lua("the fixture", std::string("ChessHud.Draw = function() end ChessHud.HideWindows() Mission:NewGame('") +
                               kFixture + "')"),
        Until("the fixture stands", settled),
        Frames(40),
        // The table: the first of its places beyond the frame on screen.
        Do("the places",
           [] {
               for (const Vec3& p : {Vec3{20.5f, -1.5f, 0}, Vec3{0, -1.5f, 20.5f}, Vec3{0, -1.5f, -20.5f},
                                     Vec3{-20.5f, -1.5f, 0}}) {
                   int x = 0, y = 0;
                   if (PointOnScreen(p, kWidth, kHeight, x, y) && x > 10 && y > 10 && x < kWidth - 10 &&
                       y < kHeight - 10) {
                       g_targets[0].point = p;
                       break;
                   }
               }
               for (Target& t : g_targets)
                   if (!PointOnScreen(t.point, kWidth, kHeight, t.x, t.y)) Reportf("OFFSCREEN %s", t.name);
           }),
        Capture(g_capture, "bare",
                [] {
                    for (Target& t : g_targets) t.bare = MeanAt(t.x, t.y);
                }),
        Do("the decals",
           [] {
               GameApp* game = GetGameApp();
               for (const Target& t : g_targets) {
                   game->mainWindow->cursorX = t.x;
                   game->mainWindow->cursorY = t.y;
                   Vec3 hit;
                   ai::BaseEntity* entity = nullptr;
                   const bool found = PickUnderCursor(131, 8000.0f, &hit, &entity);
                   Reportf("PICK %s %s %.2f", t.name, found ? WhatIs(entity) : "missed",
                           found ? (hit - t.point).Length() : -1.0f);
                   ExecuteCommandLine("add_decal 1.5");
               }
           }),
        Frames(5),
        Capture(g_capture, "marked",
                [] {
                    for (const Target& t : g_targets) {
                        const uint32_t now = MeanAt(t.x, t.y);
                        Reportf("MARK %s %06x %06x %d", t.name, t.bare, now, DarkerBy(now, t.bare, 0.9) ? 1 : 0);
                    }
                }),
        // A quick-time fight: the knight takes the bishop.
        Lua("the fight", "Mission.captureMode = 'qte'; Mission:NewGame('4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1')"),
        Until("the fight's board", settled),
        Lua("the capture", "Mission:SendMove('e3d5')"),
        {"the arena", 600,
         [] {
             if (LuaString("Mission.fight ~= nil") != "true" || cvars::cam_mode.GetInt() != 9) return false;
             for (int i = 0; i < 2; ++i) {
                 ai::BaseEntity* e = Fighter(i);
                 if (!e) return false;
                 g_health[i] = e->GetHealth();
             }
             return true;
         }},
        // Unanswered prompts: a blow lands; the game's time is held there.
        {"a blow", 1200,
         [] {
             for (int i = 0; i < 2; ++i) {
                 ai::BaseEntity* e = Fighter(i);
                 if (e && e->GetHealth() < g_health[i]) {
                     g_struck = i;
                     cvars::timer_fixedvalue.SetFloat(0.0f);
                     Reportf("STRUCK %s", kFighters[i]);
                     return true;
                 }
             }
             return false;
         }},
        Frames(4),
        Capture(g_capture, "struck", [] { g_marked = g_capture.pixels; }),
        // The same pose with the marks taken off: the render object's model
        // set again drops its marks.
        Do("marks off",
           [] {
               for (int i = 0; i < 2; ++i) {
                   ai::BaseEntity* e = Fighter(i);
                   ai::EntityRenderInstance* instance = e ? e->GetRenderInstance() : nullptr;
                   auto* r = instance ? static_cast<rend::RenderEntity*>(instance->renderEntity) : nullptr;
                   if (r) r->SetModel(r->Model(), r->WantedSkin());
               }
           }),
        Frames(4),
        Capture(g_capture, "clean",
                [] {
                    if (g_struck < 0 || g_marked.empty()) return Reportf("NO BLOW");
                    float x = 0, y = 0;
                    const int struck = ChangedIn(g_struck, &x, &y);
                    Reportf("CHANGED struck %d striker %d facing %d", struck, ChangedIn(1 - g_struck),
                            OnTheStrikersSide(x, y) ? 1 : 0);
                    cvars::timer_fixedvalue.SetFloat(0.05f);
                }),
    };
    ListenToTicks([] {
        if (CurrentStepRun()) CurrentStepRun()->Tick();
    });
    GetShellObservers().framePresented = OnPresented;
}

class MarksRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
    std::string OutPath() const { return (root / "marks.txt").string(); }
};

TEST_F(MarksRun, DecalsLandWhereThePlayerPointsAndBlowsMarkTheStruck)
{
    const std::string out = OutPath();
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\"" + kOpenChessLevelOption, [out] { StartRun(out); },
                        300);
    const std::string text = ReadFile(out);
    ASSERT_EQ(r.exitCode, 0) << text << OutputTail(r);
    ASSERT_NE(text.find("DONE"), std::string::npos) << text;
    EXPECT_EQ(text.find("LUA"), std::string::npos) << text;
    EXPECT_EQ(text.find("OFFSCREEN"), std::string::npos) << text;

    // The pick finds what is drawn under the cursor, close to the point aimed at.
    struct Want {
        const char* name;
        const char* what;
    };
    for (const Want& w : {Want{"table", "scene"}, Want{"board", "Board"}, Want{"piece", "rook"}}) {
        const size_t at = text.find(std::string("PICK ") + w.name + " ");
        ASSERT_NE(at, std::string::npos) << w.name << "\n" << text;
        std::istringstream words(text.substr(at));
        std::string tag, name, what;
        float off = -1;
        words >> tag >> name >> what >> off;
        EXPECT_EQ(what, w.what) << text;
        EXPECT_GE(off, 0.0f) << text;
        EXPECT_LT(off, 1.5f) << text;
        // And the decal darkens the pixels there.
        EXPECT_NE(text.find(std::string("MARK ") + w.name + " "), std::string::npos) << text;
        const size_t mark = text.find(std::string("MARK ") + w.name + " ");
        if (mark != std::string::npos) {
            const std::string line = text.substr(mark, text.find('\n', mark) - mark);
            EXPECT_EQ(line.back(), '1') << line << "\n" << text;
        }
    }

    // The blow's mark shows on the struck fighter only.
    ASSERT_NE(text.find("STRUCK "), std::string::npos) << text;
    const size_t changed = text.find("CHANGED ");
    ASSERT_NE(changed, std::string::npos) << text;
    std::istringstream words(text.substr(changed));
    std::string tag, a, b;
    int struck = 0, striker = 0;
    words >> tag >> a >> struck >> b >> striker;
    std::string c;
    int facing = 0;
    words >> c >> facing;
    EXPECT_GT(struck, 20) << text;
    EXPECT_LE(striker, struck / 10) << text;
    // Where the blow came from.
    EXPECT_EQ(facing, 1) << text;

    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
