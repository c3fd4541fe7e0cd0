// The bundled chess data in a whole run of the game (off-screen, on the
// data and the generated chess folder as the build mounts them): the first
// level places the board at the origin and the two selection markers, each
// with its model, skin and the def's "always_visible", and the start logs
// nothing about them.
#include <cstring>
#include <sstream>

#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "render/model/render_model.h"

namespace vk2::game_test {
namespace {

std::string g_resultPath;
int g_frames = 0;

// Writes "<name> <found> <model> <skin> <always visible> <x> <y> <z>" for
// the level's chess entities, a few frames into the run.
void OnFrame(const char* kind)
{
    if (std::strcmp(kind, "frame") != 0 || ++g_frames != 5)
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
    std::fclose(f);
}

class ChessDataRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        g_resultPath = (root / "entities.txt").string();
    }
};

TEST_F(ChessDataRun, TheFirstLevelPlacesTheBoardAndTheMarkers)
{
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 20; quit\"", [] {
        g_frames = 0;
        GetShellObservers().framePresented = OnFrame;
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("[ERROR]") != std::string::npos) {
            EXPECT_EQ(line.find("/render/"), std::string::npos) << line;
            EXPECT_EQ(line.find("/entity/"), std::string::npos) << line;
        }
    EXPECT_EQ(ReadFile(root / "entities.txt"),
              "Board 1 models\\chess\\board default 1 0.000 0.000 0.000\n"
              "Selection_Current 1 models\\chess\\marker current 1 14.000 0.000 -14.000\n"
              "Selection_Piece 1 models\\chess\\marker piece 1 0.000 -10.000 0.000\n");
}

}  // namespace
}  // namespace vk2::game_test
