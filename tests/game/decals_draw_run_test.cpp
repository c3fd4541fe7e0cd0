// Decals on the screen in a whole run (llvmpipe, off-screen 640 x 480, the
// top view of a fixture position): a dark flat level decal darkens its
// square's centre and nothing beyond its edge, and nothing with
// g_drawDecals 0; the occlusion blob a caller asks for every frame darkens
// its square while it is asked for and is gone once it is not; add_warp on
// the rook's top dents it from then on and leaves the king as it was.
#include <array>
#include <cmath>
#include <memory>
#include <sstream>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "game/tool_targets.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"
#include "world/decals/decal_render.h"
#include "world/decals/decals_system.h"
#include "world/decals/level_decals.h"
#include "world/decals/scene_decals.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kFixture = "k7/8/8/8/4R3/8/8/4K3 w - - 0 1";

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

Vec3 SquareCentre(int row, int column) { return {18.0f - 4.0f * float(row), 0.0f, -18.0f + 4.0f * float(column)}; }

bool OnScreen(const Vec3& p, int& x, int& y) { return PointOnScreen(p, kWidth, kHeight, x, y); }

StepRun* g_driver = nullptr;
void OnTick() { g_driver->Tick(); }

// A frame read back, then `use` with it; `each` runs on every tick until
// then, and the frame is asked for from its fifth tick on (a frame is
// presented after the tick that asked for it).
RunStep Capture(const std::string& name, std::function<void()> use, std::function<void()> each = {})
{
    auto ticks = std::make_shared<int>(0);
    return {name, 400, [use, each, ticks] {
                if (each) each();
                if (each && ++*ticks < 5) return false;
                if (g_capture.state.load() == 0) g_capture.state.store(1);
                if (g_capture.state.load() != 2) return false;
                use();
                g_capture.state.store(0);
                return true;
            }};
}

// The pixel at p, or with a radius the mean of the square of pixels round it.
void ReportPoint(const char* name, const Vec3& p, int radius = 0)
{
    int x = 0, y = 0;
    if (!OnScreen(p, x, y)) return Reportf("%s off-screen", name);
    uint32_t sums[3] = {0, 0, 0};
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const uint32_t c = g_capture.At(x + dx, y + dy);
            sums[0] += (c >> 16) & 255;
            sums[1] += (c >> 8) & 255;
            sums[2] += c & 255;
        }
    const uint32_t n = uint32_t((2 * radius + 1) * (2 * radius + 1));
    Reportf("%s %d %d %06x", name, x, y, (sums[0] / n) << 16 | (sums[1] / n) << 8 | (sums[2] / n));
}

// The rook's and the king's tops (the rook's lathe ends at 2.8, the king's
// cross at 4.9).
const Vec3 kRookTop = SquareCentre(4, 5) + Vec3{0, 2.8f, 0};
const Vec3 kKingTop = SquareCentre(1, 5) + Vec3{0, 4.9f, 0};

// The entity standing on the square (row, column), or null.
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

ai::BaseEntity* g_rook = nullptr;
bool PickRook(uint32_t, float, Vec3* hit, ai::BaseEntity** entity)
{
    *hit = kRookTop;
    if (entity) *entity = g_rook;
    return g_rook != nullptr;
}

const Vec3 kC5 = SquareCentre(5, 3);
const Vec3 kC5Beyond = kC5 + Vec3{1.8f, 0.0f, 1.8f};
const Vec3 kG4 = SquareCentre(4, 7);

void ReportAll(const char* tag)
{
    char name[64];
    std::snprintf(name, sizeof name, "C5 %s", tag);
    ReportPoint(name, kC5);
    std::snprintf(name, sizeof name, "C5OUT %s", tag);
    ReportPoint(name, kC5Beyond);
    std::snprintf(name, sizeof name, "G4 %s", tag);
    ReportPoint(name, kG4);
    std::snprintf(name, sizeof name, "ROOK %s", tag);
    ReportPoint(name, kRookTop);
    std::snprintf(name, sizeof name, "KING %s", tag);
    ReportPoint(name, kKingTop, 4);
}

void PlaceScorch()
{
    rend::DecalsSystem* decals = rend::GetDecalsSystem();
    if (!decals) return Reportf("NO SYSTEM");
    decals->Descriptions().LoadText(
        "test", "test_scorch { diffuse { texture \"textures/chess/decal_scorch\" } blend alpha }", true);
    rend::LevelDecalRecord r;
    std::snprintf(r.name, sizeof r.name, "test_scorch");
    r.centre = kC5;
    r.direction = {0, 1, 0};
    r.uAxis = {1, 0, 0};
    r.sizeU = r.sizeV = 3;
    r.sizeDirection = 1;
    r.alpha = 1;
    r.flags = 1;
    rend::DecalHandle handles[rend::kMaxLevelDecalParts];
    Reportf("PLACED %u", rend::Scene::PlaceLevelDecal(r, handles));
}

void StartRun(const std::string& outPath)
{
    g_out = std::fopen(outPath.c_str(), "w");
    g_driver = new StepRun();
    g_driver->steps = {
        {"the board", 3000,
         [] { return LuaString("Mission and Mission:HumanMayAct()") == "true" && rend::GetActiveCamera(); }},
        Do("the fixture",
           [] {
               g_scriptServer.ExecString(
                   (std::string("game.nextFen = '") + kFixture + "'; Mission:NewGame(game.nextFen)").c_str(),
                   "decals");
           }),
        {"the fixture stands", 600,
         [] {
             return FenHead(LuaString("Chess_GetChessEngineFen()")) == FenHead(kFixture) &&
                    LuaString("#board.slides") == "0";
         }},
        Do("the top view", [] { LuaString("RuleConsole('camShowTop')"); }),
        Frames(60),
        Capture("bare", [] { ReportAll("bare"); }),
        Do("the scorch", [] { PlaceScorch(); }),
        Frames(5),
        Capture("scorched", [] {
            ReportAll("scorched");
            if (const rend::DecalRenderer* r = rend::GetDecalRenderer())
                Reportf("QUEUED %u %u", r->QueuedDraws(), r->QueuedVertices());
            cvars::g_drawDecals.SetInt(0);
        }),
        Frames(5),
        Capture("off", [] {
            ReportAll("off");
            cvars::g_drawDecals.SetInt(1);
        }),
        Frames(5),
        Capture(
            "blob",
            [] {
                ReportAll("blob");
            },
            [] { rend::Scene::PlaceOcclusionDecal(kG4, 1.2f, 1.2f, 1.0f, 1.0f); }),
        Frames(3),
        Capture("after", [] { ReportAll("after"); }),
        // The console's warp on the rook under the cursor.
        Do("the warp",
           [] {
               g_rook = PieceOn(4, 5);
               Reportf("ROOK %s", g_rook ? "found" : "missing");
               SetCursorPick(PickRook);
               ExecuteCommandLine("add_warp 1.5");
               SetCursorPick(nullptr);
           }),
        Frames(5),
        Capture("warped", [] { ReportAll("warped"); }),
        Frames(30),
        Capture("warped later", [] { ReportAll("later"); }),
    };
    ListenToTicks(OnTick);
    GetShellObservers().framePresented = OnPresented;
}

// ---- The parent's side ----------------------------------------------------------

struct Pixel {
    uint32_t rgb = 0;
    bool found = false;
};


class DecalsDrawRun : public GameRunTest {
protected:
    std::string OutPath() const { return (root / "decals.txt").string(); }
    std::string Output() const { return ReadFile(OutPath()); }

    Pixel Find(const std::string& name) const
    {
        std::istringstream in(Output());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(name + " ", 0) != 0) continue;
            std::istringstream words(line.substr(name.size() + 1));
            int x = 0, y = 0;
            std::string hex;
            Pixel p;
            if (words >> x >> y >> hex) {
                p.rgb = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
                p.found = true;
            }
            return p;
        }
        return {};
    }
};

TEST_F(DecalsDrawRun, ALevelDecalAndAnOcclusionBlobDarkenTheirSquaresOnly)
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
    EXPECT_NE(Output().find("PLACED 1"), std::string::npos) << Output();

    const Pixel bare = Find("C5 bare"), scorched = Find("C5 scorched"), off = Find("C5 off");
    const Pixel outBare = Find("C5OUT bare"), outScorched = Find("C5OUT scorched");
    ASSERT_TRUE(bare.found && scorched.found && off.found && outBare.found && outScorched.found) << Output();
    EXPECT_TRUE(DarkerBy(scorched.rgb, bare.rgb, 0.6)) << Output();
    EXPECT_LE(MaxChannelDifference(outScorched.rgb, outBare.rgb), 3) << Output();
    EXPECT_LE(MaxChannelDifference(off.rgb, bare.rgb), 3) << Output();

    const Pixel g4 = Find("G4 bare"), blob = Find("G4 blob"), after = Find("G4 after");
    ASSERT_TRUE(g4.found && blob.found && after.found) << Output();
    EXPECT_TRUE(DarkerBy(blob.rgb, g4.rgb, 0.8)) << Output();
    EXPECT_LE(MaxChannelDifference(after.rgb, g4.rgb), 3) << Output();

    // The dent stays; the king is not marked. Its breathing turns the cross's
    // faces to and from the light, so the king is read as the mean of the
    // pixels round its top and held after the warp against the darkest it
    // was before it.
    EXPECT_NE(Output().find("ROOK found"), std::string::npos) << Output();
    const Pixel rook = Find("ROOK bare"), rookWarped = Find("ROOK warped"), rookLater = Find("ROOK later");
    ASSERT_TRUE(rook.found && rookWarped.found && rookLater.found) << Output();
    EXPECT_TRUE(DarkerBy(rookWarped.rgb, rook.rgb, 0.85)) << Output();
    EXPECT_TRUE(DarkerBy(rookLater.rgb, rook.rgb, 0.85)) << Output();
    Pixel kingDarkest;
    for (const char* tag : {"bare", "scorched", "off", "blob", "after"}) {
        const Pixel king = Find(std::string("KING ") + tag);
        ASSERT_TRUE(king.found) << tag << "\n" << Output();
        if (!kingDarkest.found || DarkerBy(king.rgb, kingDarkest.rgb, 1.0)) kingDarkest = king;
    }
    for (const char* tag : {"warped", "later"}) {
        const Pixel king = Find(std::string("KING ") + tag);
        ASSERT_TRUE(king.found) << tag << "\n" << Output();
        EXPECT_FALSE(DarkerBy(king.rgb, kingDarkest.rgb, 0.85)) << tag << "\n" << Output();
    }

    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
