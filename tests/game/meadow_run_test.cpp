// The test meadow in the running application (SDL off-screen, software
// GL): "map levels/test/meadow" loads the generated level with its
// landscape and grass, logging no error, and the frames that follow draw
// the sectors and the grass.
#include <string>
#include <vector>

#include "game_run.h"
#include "whole_game_helpers.h"
#include "world/grass/grass_system.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::game_test {
namespace {

struct MeadowDriver {
    int frame = 0;
    int loadedAt = -1;
};
MeadowDriver* g_meadow = nullptr;

void MeadowSteps(MeadowDriver& d) {
    ++d.frame;
    const rend::Landscape* land = rend::GetLandscape();
    const rend::GrassSystem* grass = rend::GetGrassSystem();
    if (d.loadedAt < 0) {
        if (land && grass && grass->KindCount() > 0) {
            d.loadedAt = d.frame;
            uint32_t drawn = 0;
            const rend::SceneState& s = rend::GetSceneState();
            for (uint16_t i = 0; i < s.zoneCount; ++i) {
                const rend::SceneZone& z = *s.zones[i].zone;
                for (uint32_t n = z.innerCount; n < z.nodeCount; ++n) drawn += z.nodes[n].landscapeSector != nullptr;
            }
            Reportf("LAND %u %u %u %u", land->sectorCount, drawn, unsigned(land->surfaceCount),
                    unsigned(land->gameMaterialIds[0] != land->gameMaterialIds[1]));
            Reportf("GRASS %u %u %zu %zu", grass->GetTotalInstanceCount(), grass->KindCount(),
                    grass->alphaTestedLists.size(), grass->blendedLists.size());
        } else if (d.frame > 3000) {
            Report("FAIL the meadow did not load");
            d.frame = -100000;
        }
    }
}

class MeadowRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        outPath = (root / "out.txt").string();
    }
    std::string outPath;
};

TEST_F(MeadowRun, TheLevelLoadsItsLandscapeAndGrassWithoutErrors) {
    const std::string path = outPath;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"wait 3; map levels/test/meadow; wait 20; wait 20; quit\"",
        [path]() {
            g_out = std::fopen(path.c_str(), "w");
            g_meadow = new MeadowDriver();
            ListenToTicks([] {
                if (g_meadow) MeadowSteps(*g_meadow);
            });
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    ASSERT_EQ(lines.size(), 2u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "LAND 16 16 3 1");
    EXPECT_EQ(lines[1], "GRASS 3840 2 16 16");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
    EXPECT_EQ(Count(log, "[FATAL]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
