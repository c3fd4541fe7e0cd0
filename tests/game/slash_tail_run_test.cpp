// Blade trails in the running game (SDL off-screen, software GL, 640 x 480,
// bundled data): a board piece given a red trail across the board draws it
// through its PrepareRender, the start-up's draw hook and the "SlashTail"
// pattern's shaders, reddening the pixels of the ribbon; half-way through
// its lifetime about half the red is left, and once the trail's strip is
// older than its lifetime the picture is as it was.
#include <array>
#include <cmath>
#include <memory>
#include <sstream>

#include "app/clock/game_clock.h"
#include "chess/battle/chess_piece_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

using Step = RunStep;
StepRun* g_driver = nullptr;
void OnTick() { g_driver->Tick(); }

// A world point in window pixels through the active camera; false behind it.
bool OnScreen(const Vec3& p, int& x, int& y) { return PointOnScreen(p, kWidth, kHeight, x, y); }

// The ribbon: tips at height 7, bases at 3, across the board along z.
constexpr float kTipY = 7.0f, kBaseY = 3.0f, kHalfSpan = 10.0f;
const Vec3 kMiddle{0.0f, 5.0f, 0.0f};

// A board piece drawn in the last frame.
ai::ChessPieceEntity* DrawnPiece()
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    if (!container || !ai::ChessPieceEntity::s_record) return nullptr;
    for (int i = 0; i < container->Updating().Count(); ++i) {
        ai::BaseEntity* e = container->Updating().At(i);
        if (e && e->IsKindOf(*ai::ChessPieceEntity::s_record) && !e->HasFlag(ai::EntityFlags::kHidden) &&
            ai::SceneItemDrawnThisFrame(e->GetSceneItem(), 0xFFFFFFFFu))
            return static_cast<ai::ChessPieceEntity*>(e);
    }
    return nullptr;
}

ai::ChessPieceEntity* g_piece = nullptr;
float g_trailTime = 0.0f;
std::vector<uint32_t> g_before;

void ReportFrame(const char* name)
{
    int x = 0, y = 0;
    if (!OnScreen(kMiddle, x, y)) return Reportf("%s off-screen", name);
    // Pixels much redder than before (red up by 64, green and blue not up).
    int redder = 0;
    if (!g_before.empty())
        for (size_t i = 0; i < g_capture.pixels.size(); ++i) {
            const uint32_t p = g_capture.pixels[i], q = g_before[i];
            redder += int((p >> 16) & 255) >= int((q >> 16) & 255) + 64 && ((p >> 8) & 255) <= ((q >> 8) & 255) + 4 &&
                      (p & 255) <= (q & 255) + 4;
        }
    Reportf("%s %06x %d", name, g_capture.At(x, y), redder);
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new StepRun();
    g_driver->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        Frames(40),
        {"a drawn piece", 100, [] { return (g_piece = DrawnPiece()) != nullptr; }},
        Capture(g_capture, "before",
                [] {
                    g_before = g_capture.pixels;
                    ReportFrame("BEFORE");
                }),
        {"the trail", 1,
         [] {
             // A trail of its own, fed by hand (no bone: the piece's think
             // leaves it as it is).
             ai::PieceSlashTail& slot = g_piece->m_slashTails[0];
             slot.bone = -1;
             g_piece->m_slashTailCount = std::max(g_piece->m_slashTailCount, 1u);
             ai::SlashTail& trail = slot.trail;
             trail.Reset();
             trail.Setup(nullptr, nullptr, 0xFFFF0000u, 1000.0f);
             const float now = GameClock::gameTime;
             g_trailTime = now;
             trail.Start(now);
             for (float z = -kHalfSpan; z <= kHalfSpan; z += 1.0f)
                 trail.Update({0.0f, kTipY, z}, {0.0f, kBaseY, z}, now, 0.0f);
             return true;
         }},
        Frames(5),
        Capture(g_capture, "trail", [] { ReportFrame("TRAIL"); }),
        // Half-way through its lifetime the ribbon is half transparent.
        {"a half-faded trail", 2000,
         [] {
             const float age = GameClock::gameTime - g_trailTime;
             if (age < 2.0f) return false;
             g_piece->m_slashTails[0].trail.lifetime = 2.0f * age;
             return true;
         }},
        Capture(g_capture, "half", [] { ReportFrame("HALF"); }),
        {"an old trail", 1,
         [] {
             g_piece->m_slashTails[0].trail.lifetime = 0.05f;
             return true;
         }},
        Frames(30),
        Capture(g_capture, "gone", [] { ReportFrame("GONE"); }),
    };
    ListenToTicks(OnTick);
    GetShellObservers().framePresented = OnPresented;
}

// ---- The parent's side ----------------------------------------------------------

struct Seen {
    bool found = false;
    uint32_t rgb = 0;
    int redder = 0;
};

class SlashTailRun : public GameRunTest {
protected:
    std::string OutPath() const { return (root / "trail.txt").string(); }
    std::string Output() const { return ReadFile(OutPath()); }
    Seen Find(const std::string& name) const
    {
        std::istringstream in(Output());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(name + " ", 0) != 0) continue;
            std::istringstream words(line.substr(name.size() + 1));
            Seen s;
            std::string hex;
            if (words >> hex >> s.redder) {
                s.rgb = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
                s.found = true;
            }
            return s;
        }
        return {};
    }
};

int Red(uint32_t rgb) { return int(rgb >> 16) & 255; }
int Green(uint32_t rgb) { return int(rgb >> 8) & 255; }
int Blue(uint32_t rgb) { return int(rgb) & 255; }

TEST_F(SlashTailRun, APiecesTrailIsDrawnAndFadesAway)
{
    WriteFile(root / "data" / "config.cfg",
              "set r_fullscreen 0\nset r_width " + std::to_string(kWidth) + "\nset r_height " +
                  std::to_string(kHeight) + "\nset cl_skipStartupLogos 1\n");
    const std::string out = OutPath();
    // The chess level loads the bundled model packs.
    fs::copy(BundledData() / "models", root / "data" / "models", fs::copy_options::recursive);
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\"" + kOpenChessLevelOption, [out] { StartRun(out); }, 240);
    ASSERT_EQ(r.exitCode, 0) << Output() << OutputTail(r);
    ASSERT_NE(Output().find("DONE"), std::string::npos) << Output();
    const Seen before = Find("BEFORE"), trail = Find("TRAIL"), half = Find("HALF"), gone = Find("GONE");
    ASSERT_TRUE(before.found && trail.found && half.found && gone.found) << Output();
    // The ribbon's middle turns red; a good part of the frame with it
    // (the ribbon is 20 units long and 4 high across the board).
    EXPECT_GE(Red(trail.rgb), Red(before.rgb) + 64) << Output();
    EXPECT_LE(Green(trail.rgb), Green(before.rgb) + 4) << Output();
    EXPECT_LE(Blue(trail.rgb), Blue(before.rgb) + 4) << Output();
    EXPECT_GT(trail.redder, 1000) << Output();
    // At half its lifetime about half the red is left.
    const double left = double(Red(half.rgb) - Red(before.rgb)) / double(Red(trail.rgb) - Red(before.rgb));
    EXPECT_GT(left, 0.35) << Output();
    EXPECT_LT(left, 0.65) << Output();
    // Past its lifetime the strip is not drawn.
    EXPECT_EQ(gone.redder, 0) << Output();
    EXPECT_LE(std::abs(Red(gone.rgb) - Red(before.rgb)), 4) << Output();

    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
