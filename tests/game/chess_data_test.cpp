// The bundled chess data in a whole run of the game (off-screen, on the
// data and the generated chess folder as the build mounts them): the first
// level places the board at the origin and the two selection markers, each
// with its model, skin and the def's "always_visible" (the markers only: the
// board is seen through the level's zone), and the start logs nothing about
// them; in a frame seen from straight above, the pixel at
// each square's projected centre has its square's class of the colour
// table the data tool writes.
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "chess/chess_board_controller.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/tracked_states.h"
#include "render/device/render_device.h"
#include "render/model/render_model.h"
#include "support/chess_colours.h"
#include "world/scene_item.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

using vk2::test::ChessColourClass;
using vk2::test::ChessColourDistance;
using vk2::test::ReadChessColourTable;

std::string g_resultPath;
int g_frames = 0;

// Writes "<name> <found> <model> <skin> <always visible> <x> <y> <z>" for
// the level's chess entities, a few frames into the run (on the main
// thread's tick: the game's state is not the render job's to read), then
// "board seen <0|1>": whether the board's scene item is visible in view 0.
void OnFrame()
{
    if (++g_frames != 5)
        return;
    std::FILE* f = std::fopen(g_resultPath.c_str(), "w");
    if (!f)
        return;
    ai::EntityContainer* container = ai::GetEntityContainer();
    for (const char* name : {"Board", "Selection_Current", "Selection_Piece"}) {
        ai::BaseEntity* e = container ? container->GetEntityByName(name) : nullptr;
        if (!e) {
            std::fprintf(f, "%s 0\n", name);
            continue;
        }
        const Vec3 p = e->GetPos();
        const char* skin = e->GetSkinName();
        std::fprintf(f, "%s 1 %s %s %d %.3f %.3f %.3f\n", name, e->GetModel() ? e->GetModel()->name.CStr() : "-",
                     skin && *skin ? skin : "-", e->HasFlag(ai::EntityFlags::kAlwaysVisible) ? 1 : 0, p.x, p.y, p.z);
    }
    ai::BaseEntity* board = container ? container->GetEntityByName("Board") : nullptr;
    std::fprintf(f, "board seen %d\n", board && rend::Scene::IsItemVisible(board->GetSceneItem(), 1u) ? 1 : 0);
    std::fclose(f);
}

class ChessDataRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        // The level as its file places it: without the mission, no pieces
        // stand on the squares and the selection stays where the file puts it.
        fs::remove(root / "data" / "levels" / "work" / "mainmenu" / "mission.lua");
        g_resultPath = (root / "entities.txt").string();
    }
};

TEST_F(ChessDataRun, TheFirstLevelPlacesTheBoardAndTheMarkers)
{
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 20; quit\"", [] {
        g_frames = 0;
        ListenToTicks(OnFrame);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("[ERROR]") != std::string::npos) {
            EXPECT_EQ(line.find("/render/"), std::string::npos) << line;
            EXPECT_EQ(line.find("/entity/"), std::string::npos) << line;
            EXPECT_EQ(line.find("/world/"), std::string::npos) << line;
        }
    EXPECT_EQ(ReadFile(root / "entities.txt"),
              "Board 1 models\\chess\\board default 0 0.000 0.000 0.000\n"
              "Selection_Current 1 models\\chess\\marker current 1 14.000 0.000 -14.000\n"
              "Selection_Piece 1 models\\chess\\marker piece 1 0.000 -10.000 0.000\n"
              "board seen 1\n");
}


// --- The board seen from above ------------------------------------------------

constexpr int kWidth = 640, kHeight = 480;

// The back buffer read into a system-memory surface; its pixel (RGB).
class BackBuffer {
public:
    BackBuffer()
    {
        plat::GpuDevice* d = rend::GetDevice();
        if (d && d->CreateOffscreenPlainSurface(kWidth, kHeight, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &m_surface) ==
                     plat::GPU_OK)
            m_ok = d->GetRenderTargetData(rend::BackBufferSurface(), m_surface) == plat::GPU_OK;
    }
    ~BackBuffer()
    {
        if (m_surface)
            rend::GetDevice()->Release(m_surface);
    }
    bool Ok() const { return m_ok; }
    uint32_t Pixel(int x, int y) const
    {
        plat::GpuLockedRect lr;
        if (rend::GetDevice()->LockRect(m_surface, 0, 0, nullptr, plat::LOCK_READONLY, &lr) != plat::GPU_OK)
            return 0;
        uint32_t p = 0;
        std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
        rend::GetDevice()->UnlockRect(m_surface, 0, 0);
        return p & 0xFFFFFFu;
    }

private:
    plat::GpuHandle m_surface = plat::kNoGpuHandle;
    bool m_ok = false;
};

// The board camera's top view (cam_mode 8, the zoom presets, then the view
// mode of "camShowTop"), set on the main thread's tick; a few frames later
// the render job, once its frame is presented, writes every square's
// projected centre as "<row> <column> <x> <y> <pixel>". It projects through
// the matrices the frame was drawn with (the active camera's, applied to the
// render state before the job was handed the frame), never through the live
// camera, which the main thread moves meanwhile.
std::atomic<int> g_mode{-1};
std::atomic<bool> g_topViewSet{false};

void OnTopTick()
{
    ++g_frames;
    if (g_frames == 2)
        cvars::cam_mode.SetInt(8);
    if (g_frames == 3 && g_chessBoardController) {
        g_chessBoardController->LoadZoomPresets();
        g_chessBoardController->SetViewMode(2, true);
    }
    if (g_frames == 8 && rend::GetActiveCamera()) {
        g_mode.store(cvars::cam_mode.GetInt());
        g_topViewSet.store(true);
    }
}

void OnTopFrame(const char* kind)
{
    static int shown = 0;
    if (std::strcmp(kind, "frame") != 0 || !g_topViewSet.load() || ++shown != 2)
        return;
    std::FILE* f = std::fopen(g_resultPath.c_str(), "w");
    if (!f)
        return;
    std::fprintf(f, "mode %d\n", g_mode.load());
    BackBuffer frame;
    const Matrix44 m = Matrix44::Multiply(rend::ViewStack().Top(), rend::ProjStack().Top());
    for (int r = 1; r <= 8 && frame.Ok(); ++r)
        for (int c = 1; c <= 8; ++c) {
            const float p[4] = {18.0f - 4.0f * float(r), 0, -18.0f + 4.0f * float(c), 1};
            float q[4] = {};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    q[j] += p[i] * m.m[i][j];
            const int x = int((q[0] / q[3] + 1) * 0.5f * kWidth), y = int((1 - q[1] / q[3]) * 0.5f * kHeight);
            const bool inside = x >= 0 && x < kWidth && y >= 0 && y < kHeight;
            std::fprintf(f, "%d %d %d %d %06x\n", r, c, x, y, inside ? frame.Pixel(x, y) : 0u);
        }
    std::fclose(f);
}

// The colour table: class name -> RGB.

TEST_F(ChessDataRun, SeenFromAboveEachSquareCentreShowsItsClass)
{
    const auto table = ReadChessColourTable();
    ASSERT_EQ(table.size(), 4u);
    WriteFile(root / "data" / "config.cfg",
              "set r_fullscreen 0\nset r_width " + std::to_string(kWidth) + "\nset r_height " +
                  std::to_string(kHeight) + "\n");
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 20; quit\"", [] {
        g_frames = 0;
        ListenToTicks(OnTopTick);
        GetShellObservers().framePresented = OnTopFrame;
    }, 120);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream in(ReadFile(g_resultPath));
    std::string mode;
    std::getline(in, mode);
    EXPECT_EQ(mode, "mode 8");  // the board camera is the active one
    int squares = 0;
    for (std::string line; std::getline(in, line); ++squares) {
        std::istringstream words(line);
        int row = 0, column = 0, x = 0, y = 0;
        std::string hex;
        ASSERT_TRUE(words >> row >> column >> x >> y >> hex) << line;
        EXPECT_EQ(ChessColourClass(uint32_t(std::strtoul(hex.c_str(), nullptr, 16)), table),
                  (row + column) % 2 == 0 ? "dark_square" : "light_square")
            << line;
        if (row == 1 && column == 1) {  // a1 lies at the lower left
            EXPECT_LT(x, kWidth / 2) << line;
            EXPECT_GT(y, kHeight / 2) << line;
        }
    }
    EXPECT_EQ(squares, 64);
}
}  // namespace
}  // namespace vk2::game_test
