// The weapons in the running game (SDL off-screen, software GL, 320 x 240)
// on a room of one box zone: a bullet launcher ("fire_rate" 120, no spread,
// damage 10) switched on by "StartFire" for 2.1 s takes a target from 100
// health to 50, and its tracers light pixels along the line from it to the
// target (and the line is clear again once it stops); one shot at the floor
// leaves an impact mark where it strikes; a player preview
// drawn from an interface window's owner-drawn layer ("F_DrawLayer") shows
// the player in its rectangle, and a drag turns it. No ERROR is logged.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "actors/player_character.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/traces.h"
#include "entity/variant.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "physics/collision_writer.h"
#include "render/geometry/vertex_types.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"
#include "world/world_fixture.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

// The floor's collision: a box whose top is the floor, so that a shot at
// the floor strikes the zone where it is drawn.
std::string RoomPhysicsFile()
{
    CollisionWriter image;
    CollisionWriter::Body body;
    body.transform[10] = -0.5f;
    image.bodies.push_back(body);
    CollisionWriter::Shape floor = CollisionWriter::Box(12.0f, 0.5f, 12.0f);
    floor.material = "Default";
    image.shapes.push_back(floor);
    const std::vector<uint8_t> file = BuildModelPhysicsFile(image.Build());
    return std::string(file.begin(), file.end());
}

constexpr const char* kSkin =
    "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
    "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n";

// A slow bullet, so that its tracer stays in flight for a good part of a
// second (10 units a second over the 5.5 units to the target).
constexpr const char* kDefs = R"(
Def.wr_launcher = { class = "BulletLauncherEntity", fire_rate = 120, shot_dispersion = 0, bullet_damage = 10,
                    bullet_speed = 10 }
Def.wr_preview = { class = "PlayerInHud" }
Def.wr_target = { class = "BaseEntity", damageable = true, health = 100, model = "models/chess/pawn",
                  skin = "white", physics = { solid_type = 2, static = true } }
)";

// The camera looks along +z across the line the launcher fires along.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="view" Def="CameraEntity" Pos="0 2 -9"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="gun" Def="wr_launcher" Pos="-3 1 4"/>
  <Entity Name="target" Def="wr_target" Pos="3 0 4"/>
</EntityContainer></Scene>
)";

// The preview's level: the player stands behind the camera, out of view.
constexpr const char* kHudScene = R"(<Scene><EntityContainer>
  <Entity Name="view" Def="CameraEntity" Pos="0 2 -9"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="hero" Def="Player" Pos="0 0 -11"/>
</EntityContainer></Scene>
)";

const Vec3 kMuzzle{-3, 1, 4};

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The pixels of a band along the line from the muzzle to 1.5 short of the
// target that differ from the frame before the fire; -1 off screen.
int LitAlongTheLine(const std::vector<uint32_t>& before)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, lit = 0;
    if (before.size() != g_capture.pixels.size() || !PointOnScreen(kMuzzle, kWidth, kHeight, x0, y0) ||
        !PointOnScreen(Vec3{1.5f, 1, 4}, kWidth, kHeight, x1, y1))
        return -1;
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
        const float t = x1 == x0 ? 0.0f : float(x - x0) / float(x1 - x0);
        const int y = int(std::lround(float(y0) + t * float(y1 - y0)));
        for (int dy = -3; dy <= 3; ++dy) {
            const size_t i = size_t(std::clamp(y + dy, 0, kHeight - 1)) * kWidth + size_t(x);
            lit += MaxChannelDifference(g_capture.pixels[i], before[i]) > 24 ? 1 : 0;
        }
    }
    return lit;
}

// Where the shot at the floor is aimed.
const Vec3 kFloorAim{-1, 0, 2};

// The pixels within r of the point's place on screen that differ from the
// frame given; -1 off screen.
int ChangedAbout(const std::vector<uint32_t>& before, const Vec3& point, int r)
{
    int cx = 0, cy = 0, n = 0;
    if (before.size() != g_capture.pixels.size() || !PointOnScreen(point, kWidth, kHeight, cx, cy)) return -1;
    for (int y = std::max(0, cy - r); y <= std::min(kHeight - 1, cy + r); ++y)
        for (int x = std::max(0, cx - r); x <= std::min(kWidth - 1, cx + r); ++x) {
            const size_t i = size_t(y) * kWidth + size_t(x);
            n += MaxChannelDifference(g_capture.pixels[i], before[i]) > 24 ? 1 : 0;
        }
    return n;
}

class WeaponsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        WriteFloorRoom(root, "weapons_room", kSkin);
        WriteFile(root / "data" / "levels" / "work" / "weapons_room.mdp", RoomPhysicsFile());
        WriteWorkLevel(root, "weapons", "weapons_room", kScene);
        WriteWorkLevel(root, "weapons_hud", "weapons_room", kHudScene);
    }
    std::string OutPath() const { return (root / "weapons.txt").string(); }
};

TEST_F(WeaponsRun, LauncherHalvesATargetWithTracersAlongItsLine)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "weapons"),
        [out]() {
            auto before = std::make_shared<std::vector<uint32_t>>();
            auto started = std::make_shared<float>(-1.0f);
            auto impact = std::make_shared<Vec3>();
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && LevelEntity("gun") && LevelEntity("target");
                  }},
                 Frames(20),
                 Capture(g_capture, "before firing", [before] { *before = g_capture.pixels; }),
                 Do("fire",
                    [started] {
                        ai::BaseEntity* gun = LevelEntity("gun");
                        // Aimed at the target, in a group of its own (its own is friendly).
                        gun->SetPositionDirection({1, 0, 0}, kMuzzle);
                        gun->ApplyRelationshipGroup(1);
                        Reportf("HEALTH before %.0f", LevelEntity("target")->GetHealth());
                        SendToEntity("gun", "StartFire");
                        *started = GameClock::gameTime;
                    }),
                 // Frames read back one after another while the shots fly,
                 // until one shows the line lit (at most 36: the launcher
                 // fires twice a second, and a busy machine's read-back can
                 // miss the first shot's few frames).
                 {"a tracer in flight", 800,
                  [before, taken = std::make_shared<int>(0), most = std::make_shared<int>(-1)] {
                      if (!g_capture.Taken()) return false;
                      WaitRenderJobs();
                      *most = std::max(*most, LitAlongTheLine(*before));
                      if (*most <= 0 && ++*taken < 36) return false;
                      Reportf("PIX lit in flight %d after %d frames", *most, *taken);
                      Reportf("TRACER %s", *most > 0 ? "lit" : "dark");
                      return true;
                  }},
                 {"2.1 s of fire", 400,
                  [started] {
                      if (GameClock::gameTime < *started + 2.1f) return false;
                      SendToEntity("gun", "StopFire");
                      Reportf("HEALTH after %.0f", LevelEntity("target")->GetHealth());
                      return true;
                  }},
                 Frames(20),
                 Capture(g_capture, "stopped",
                         [before] {
                             Reportf("HEALTH stopped %.0f", LevelEntity("target")->GetHealth());
                             const int lit = LitAlongTheLine(*before);
                             Reportf("PIX lit stopped %d", lit);
                             Reportf("LINE %s", lit == 0 ? "clear" : "still lit");
                             *before = g_capture.pixels;
                         }),
                 Do("a shot at the floor",
                    [impact] {
                        // Down at the floor between the muzzle and the camera's
                        // axis, clear of the target.
                        const Vec3 d = (kFloorAim - kMuzzle).GetNormalized();
                        LevelEntity("gun")->SetPositionDirection(d, kMuzzle);
                        ai::TraceResult hit;
                        ai::TraceLine(nullptr, kMuzzle, kMuzzle + d * 10.0f, hit, 3, 0x10B3);
                        Reportf("PIX floor hit %d at %.2f %.2f %.2f by %s", hit.count, hit.point.x, hit.point.y,
                                hit.point.z, hit.entity ? hit.entity->GetName() : "none");
                        *impact = hit.count > 0 ? hit.point : kFloorAim;
                        SendToEntity("gun", "FireOnce");
                    }),
                 // The tracer and the sparks die out; the mark stays.
                 Frames(60),
                 Capture(g_capture, "the mark",
                         [before, impact] {
                             const int n = ChangedAbout(*before, *impact, 6);
                             Reportf("PIX decal %d", n);
                             Reportf("DECAL %s", n > 8 ? "shown" : "missing");
                         })})();
            GetShellObservers().framePresented = OnPresented;
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"HEALTH before 100", "TRACER lit", "HEALTH after 50",
                                               "HEALTH stopped 50", "LINE clear", "DECAL shown", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

// An interface window whose owner-drawn layer draws the player preview
// while WpnDraw is set, into the screen rows 40 to 200 about the column 160
// (the preview takes screen pixels; the layer's own rectangle is in the
// interface's units).
constexpr const char* kPreviewWindow = R"(
WpnPreview = SystemGetGlobalObject("EntityContainer"):SpawnEntity("wr_preview")
WpnDraw = false
UI.WpnPreview = { def = { className = "Wnd", stretch = true,
    props = { name = "wpnPreview", rect = Quat(600, 80, 300, 560) },
    layers = { { layerType = 1, texture = "white", color = 0xFFFFFFFF, layerStyle = "WLS_OWNERDRAW" } } } }
function UI.WpnPreview:F_DrawLayer(x, y, w, h, cx, cy, cw, ch, i)
    WpnLayerDrawn = true
    if WpnDraw and WpnPreview then WpnPreview:Draw(160, 40, 200, 0.6) end
end
local m = SystemGetGlobalObject("UiManager")
m:CreateUiObjFromScript("UI.WpnPreview")
m:ShowWindow(UI.WpnPreview.w:GetUiHandle())
)";

bool Lua(const char* code) { return g_scriptServer.ExecString(code, "weapons_run_test"); }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
const Rect g_rect{100, 40, 120, 160};

// Pixels of the preview's rectangle that differ between two frames.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    if (a.size() != b.size()) return -1;
    for (int y = std::max(0, g_rect.y); y < std::min(kHeight, g_rect.y + g_rect.h); ++y)
        for (int x = std::max(0, g_rect.x); x < std::min(kWidth, g_rect.x + g_rect.w); ++x) {
            const size_t i = size_t(y) * kWidth + size_t(x);
            n += MaxChannelDifference(a[i], b[i]) > 24 ? 1 : 0;
        }
    return n;
}

TEST_F(WeaponsRun, PlayerPreviewShowsInItsLayerAndTurnsOnADrag)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "weapons_hud"),
        [out]() {
            auto plain = std::make_shared<std::vector<uint32_t>>();
            auto shown = std::make_shared<std::vector<uint32_t>>();
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && ai::PlayerCharacter::s_player;
                  }},
                 Frames(10),
                 Do("the window", [] { Reportf("WINDOW %s", Lua(kPreviewWindow) ? "made" : "failed"); }),
                 Frames(5),
                 Capture(g_capture, "without the model",
                         [plain] {
                             *plain = g_capture.pixels;
                             Reportf("LAYER %s", LuaString("tostring(WpnLayerDrawn)").c_str());
                             Lua("WpnDraw = true");
                         }),
                 Frames(5),
                 Capture(g_capture, "with the model",
                         [plain, shown] {
                             *shown = g_capture.pixels;
                             const int n = Differing(*plain, *shown);
                             Reportf("PIX shown %d of %d", n, g_rect.w * g_rect.h);
                             Reportf("PLAYER %s", n > 50 ? "shown" : "missing");
                             // Outside the rectangle nothing changed (beyond a band of two
                             // pixels: the viewport's edges round from the interface's scale,
                             // and the model's top row touches the edge in some poses).
                             int outside = 0;
                             constexpr int kEdge = 2;
                             for (int y = 0; y < kHeight; ++y)
                                 for (int x = 0; x < kWidth; ++x) {
                                     if (x >= g_rect.x - kEdge && x < g_rect.x + g_rect.w + kEdge &&
                                         y >= g_rect.y - kEdge && y < g_rect.y + g_rect.h + kEdge)
                                         continue;
                                     const size_t i = size_t(y) * kWidth + size_t(x);
                                     outside += MaxChannelDifference((*plain)[i], (*shown)[i]) > 24 ? 1 : 0;
                                 }
                             Reportf("PIX outside %d", outside);
                             Reportf("OUTSIDE %s", outside < 20 ? "unchanged" : "changed");
                             Lua("WpnPreview:MouseDown() WpnPreview:MouseMove(100, 0) WpnPreview:MouseUp()");
                         }),
                 // The zoom of the drag shrinks back (1.6 a second) before the look.
                 Frames(30),
                 Capture(g_capture, "turned",
                         [shown] {
                             const int n = Differing(*shown, g_capture.pixels);
                             Reportf("PIX turned %d", n);
                             Reportf("TURNED %s", n > 20 ? "yes" : "no");
                         })})();
            GetShellObservers().framePresented = OnPresented;
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"WINDOW made", "LAYER true", "PLAYER shown", "OUTSIDE unchanged", "TURNED yes",
                                               "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
