// arenagen: writes the arena level "levels/work/arena" into a data folder:
//   arenagen <output folder> [seed]
// The same seed gives the same bytes. The level: a small hilly landscape
// round a flat yard ("levels/work/arena.land" with its surfaces, light and
// colour maps), the building of three rooms as zones with portals
// ("levels/work/arena.mdl", its skin and collision boxes), the level
// description ("arena.map"), the scene ("arena/Scene.xml") and the world
// graph's unlinked nodes ("arena/worldgraph.wga"). Bad arguments exit with
// 2 and write nothing; every file is written under a temporary name and
// renamed into place, and a failed run removes what it wrote.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "arena_geometry.h"
#include "arena_scene.h"

namespace fs = std::filesystem;
using namespace arenagen;

int main(int argc, char** argv) {
    fs::path root;
    uint64_t seed = 1;
    if (const int bad = levelkit::ParseLevelArguments("arenagen", argc, argv, root, seed)) return bad;

    Random r{seed};
    Files files;
    const Terrain terrain = BuildTerrain(r);
    if (!AddLandscape(files, terrain, r) || !AddBuilding(files, r)) {
        std::fprintf(stderr, "arenagen: the level's geometry could not be built\n");
        return 1;
    }
    files["levels/work/arena.map"] =
        Text("// The arena (written by tools/arenagen): the yard's landscape and the\n"
             "// building's zones in one file set.\nzone \"levels/work/arena\"\n");
    files["levels/work/arena/Scene.xml"] = Text(SceneXml(terrain, r));
    files["levels/work/arena/worldgraph.wga"] = Text(GraphNodesText(GraphNodes(terrain)));
    return levelkit::WriteAll(root, files, "arenagen") ? 0 : 1;
}
