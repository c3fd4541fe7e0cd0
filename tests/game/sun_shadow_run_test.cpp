// The board scene's lighting in a whole run (llvmpipe, off-screen 640 x 480):
// in the top view the default sun throws the rook's shadow onto its square
// (at the device's setting and at g_drawShadows 2; nothing with 0), a dynamic light brightens the square
// under it and nothing far off, and in the default view the level's table
// shows round the board's frame with g_drawStatic 1, the background with 0,
// and takes a light that reaches it.
#include <array>
#include <cmath>
#include <memory>
#include <sstream>

#include "core/console/cvar_table.h"
#include "game_run.h"
#include "game/shell_hooks.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"
#include "world/drawing/scene_lights.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kFixture = "k7/8/8/8/4R3/8/8/4K3 w - - 0 1";
// g_backColor's default ("128 128 128 0").
constexpr uint32_t kBackground = 0x808080u;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// A square's centre (row = rank, column = file) on the board's top.
Vec3 SquareCentre(int row, int column) { return {18.0f - 4.0f * float(row), 0.0f, -18.0f + 4.0f * float(column)}; }

// A world point in window pixels through the active camera; false behind it.
bool OnScreen(const Vec3& p, int& x, int& y) { return PointOnScreen(p, kWidth, kHeight, x, y); }

// One step of the run, called on every tick until it answers true.
using Step = RunStep;
StepRun* g_driver = nullptr;

void OnTick() { g_driver->Tick(); }

// "<name> <x> <y> <rrggbb>" of a world point in the last frame.
void ReportPoint(const char* name, const Vec3& p)
{
    int x = 0, y = 0;
    if (!OnScreen(p, x, y)) return Reportf("%s off-screen", name);
    Reportf("%s %d %d %06x", name, x, y, g_capture.At(x, y));
}

void ReportCorners(const char* name)
{
    Reportf("%s %06x %06x %06x %06x", name, g_capture.At(0, 0), g_capture.At(kWidth - 1, 0),
            g_capture.At(0, kHeight - 1), g_capture.At(kWidth - 1, kHeight - 1));
}

const Vec3 kE4 = SquareCentre(4, 5);
const Vec3 kShadowOffset{0.88f, 0.0f, 1.04f};
const Vec3 kB4 = SquareCentre(4, 2);
const Vec3 kG4 = SquareCentre(4, 7);
// On the table, beyond the frame's near side (white's: +x).
const Vec3 kTable{21.5f, -1.5f, 0.0f};

// A white light of inner radius 1 and outer radius 6 at the point.
rend::LightDesc WhiteLight(const Vec3& at)
{
    rend::LightDesc desc;
    desc.position = at;
    desc.innerRadius = 1;
    desc.outerRadius = 6;
    desc.diffuseColor = desc.specularColor = 0xFFFFFFFFu;
    desc.intensity = 1;
    return desc;
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new StepRun();
    auto light = std::make_shared<uint8_t>(rend::kNoLight);
    g_driver->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        Frames(40),
        Capture(g_capture, "default view", [] {
            ReportPoint("TABLE static", kTable);
            ReportCorners("CORNERS static");
            cvars::g_drawStatic.SetInt(0);
        }),
        Frames(5),
        Capture(g_capture, "no static", [] {
            ReportPoint("TABLE none", kTable);
            ReportCorners("CORNERS none");
            cvars::g_drawStatic.SetInt(1);
        }),
        // The table's leaves take the lights that reach them.
        Do("a table light", [light] { *light = rend::Scene::AddLight(WhiteLight(kTable + Vec3{0, 3, 0})); }),
        Frames(5),
        Capture(g_capture, "table lit", [light] {
            ReportPoint("TABLE lit", kTable);
            rend::Scene::RemoveLight(*light);
        }),
        // The new game the menu key starts, from the position of game.nextFen.
        Do("the fixture",
           [] {
               g_scriptServer.ExecString(
                   (std::string("game.nextFen = '") + kFixture + "'; Mission:NewGame(game.nextFen)").c_str(),
                   "sun_shadow");
           }),
        {"the fixture stands", 600,
         [] {
             return FenHead(LuaString("Chess_GetChessEngineFen()")) == FenHead(kFixture) &&
                    LuaString("#board.slides") == "0";
         }},
        Do("the top view", [] { LuaString("RuleConsole('camShowTop')"); }),
        Frames(60),
        // The device's setting first (llvmpipe: 1, two-channel maps), then
        // the four-channel maps of 2.
        Capture(g_capture, "shadows", [] {
            Reportf("MODE %d", cvars::g_drawShadows.GetInt());
            ReportPoint("SHADOW shipped", kE4 + kShadowOffset);
            ReportPoint("LIT shipped", kE4 - kShadowOffset);
            cvars::g_drawShadows.SetInt(2);
        }),
        Frames(5),
        Capture(g_capture, "shadows 2", [] {
            ReportPoint("SHADOW on", kE4 + kShadowOffset);
            ReportPoint("LIT on", kE4 - kShadowOffset);
            cvars::g_drawShadows.SetInt(0);
        }),
        Frames(5),
        Capture(g_capture, "no shadows", [] {
            ReportPoint("SHADOW off", kE4 + kShadowOffset);
            ReportPoint("LIT off", kE4 - kShadowOffset);
            ReportPoint("B4 before", kB4);
            ReportPoint("G4 before", kG4);
        }),
        Do("a light", [light] { *light = rend::Scene::AddLight(WhiteLight(kB4 + Vec3{0, 3, 0})); }),
        Frames(5),
        Capture(g_capture, "lit", [] {
            ReportPoint("B4 lit", kB4);
            ReportPoint("G4 lit", kG4);
        }),
        Do("no light", [light] { rend::Scene::RemoveLight(*light); }),
        Frames(5),
        Capture(g_capture, "unlit", [] { ReportPoint("B4 after", kB4); }),
    };
    ListenToTicks(OnTick);
    GetShellObservers().framePresented = OnPresented;
}

// ---- The parent's side ----------------------------------------------------------

struct Pixel {
    int x = -1, y = -1;
    uint32_t rgb = 0;
    bool found = false;
};


class SunShadowRun : public GameRunTest {
protected:
    std::string OutPath() const { return (root / "light.txt").string(); }
    std::string Output() const { return ReadFile(OutPath()); }

    Pixel Find(const std::string& name) const
    {
        std::istringstream in(Output());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(name + " ", 0) != 0) continue;
            std::istringstream words(line.substr(name.size() + 1));
            Pixel p;
            std::string hex;
            if (words >> p.x >> p.y >> hex) {
                p.rgb = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
                p.found = true;
            }
            return p;
        }
        return {};
    }
    std::vector<uint32_t> Corners(const std::string& name) const
    {
        std::istringstream in(Output());
        std::vector<uint32_t> out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(name + " ", 0) != 0) continue;
            std::istringstream words(line.substr(name.size() + 1));
            for (std::string hex; words >> hex;) out.push_back(uint32_t(std::strtoul(hex.c_str(), nullptr, 16)));
        }
        return out;
    }
};

TEST_F(SunShadowRun, TheRookShadowsItsSquareALightBrightensOneSquareAndTheTableShowsRoundTheBoard)
{
    WriteFile(root / "data" / "config.cfg",
              "set r_fullscreen 0\nset r_width " + std::to_string(kWidth) + "\nset r_height " +
                  std::to_string(kHeight) + "\nset cl_skipStartupLogos 1\n");
    // The chess level loads the bundled model packs.
    fs::copy(BundledData() / "models", root / "data" / "models", fs::copy_options::recursive);
    const std::string out = OutPath();
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\"" + kOpenChessLevelOption, [out] { StartRun(out); }, 240);
    ASSERT_EQ(r.exitCode, 0) << Output() << OutputTail(r);
    ASSERT_NE(Output().find("DONE"), std::string::npos) << Output();

    // The rook's shadow under the default sun, and none with shadows off.
    const Pixel shadowShipped = Find("SHADOW shipped"), litShipped = Find("LIT shipped");
    const Pixel shadowOn = Find("SHADOW on"), litOn = Find("LIT on");
    const Pixel shadowOff = Find("SHADOW off"), litOff = Find("LIT off");
    ASSERT_TRUE(shadowShipped.found && litShipped.found && shadowOn.found && litOn.found && shadowOff.found &&
                litOff.found)
        << Output();
    EXPECT_EQ(Output().find("MODE 0"), std::string::npos) << Output();
    EXPECT_TRUE(DarkerBy(shadowShipped.rgb, litShipped.rgb, 0.75)) << Output();
    EXPECT_TRUE(DarkerBy(shadowOn.rgb, litOn.rgb, 0.75)) << Output();
    EXPECT_LE(MaxChannelDifference(shadowOff.rgb, litOff.rgb), 3) << Output();

    // The light brightens b4 and leaves g4; gone, b4 is as before.
    const Pixel b4 = Find("B4 before"), b4Lit = Find("B4 lit"), b4After = Find("B4 after");
    const Pixel g4 = Find("G4 before"), g4Lit = Find("G4 lit");
    ASSERT_TRUE(b4.found && b4Lit.found && b4After.found && g4.found && g4Lit.found) << Output();
    EXPECT_TRUE(DarkerBy(b4.rgb, b4Lit.rgb, 1.0 / 1.2)) << Output();
    EXPECT_LE(MaxChannelDifference(g4.rgb, g4Lit.rgb), 3) << Output();
    EXPECT_LE(MaxChannelDifference(b4.rgb, b4After.rgb), 3) << Output();

    // The table round the frame, drawn by the static pass only.
    const Pixel table = Find("TABLE static"), none = Find("TABLE none");
    ASSERT_TRUE(table.found && none.found) << Output();
    EXPECT_NE(table.rgb, kBackground) << Output();
    EXPECT_GT(MaxChannelDifference(table.rgb, kBackground), 16) << Output();
    EXPECT_EQ(none.rgb, kBackground) << Output();
    const Pixel tableLit = Find("TABLE lit");
    ASSERT_TRUE(tableLit.found) << Output();
    EXPECT_TRUE(DarkerBy(table.rgb, tableLit.rgb, 1.0 / 1.2)) << Output();
    for (const char* name : {"CORNERS static", "CORNERS none"})
        EXPECT_EQ(Corners(name), (std::vector<uint32_t>(4, kBackground))) << name << "\n" << Output();

    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
