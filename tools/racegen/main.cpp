// racegen: writes the race level "levels/work/race" into a data folder:
//   racegen <output folder> [seed]
// The same seed gives the same bytes. The level: a closed road of about
// 1.5 km over hills with a bridge over a lake ("levels/work/race/track.land"
// and the zone file set "levels/work/race/track"), the level description
// ("race.map"), the scene ("race/Scene.xml") and the race's description
// ("race/race.lua"). Bad arguments exit with 2 and write nothing; every
// file is written under a temporary name and renamed into place, and a
// failed run removes what it wrote.
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "level_kit.h"
#include "race_course.h"
#include "race_ground.h"
#include "race_scene.h"

namespace fs = std::filesystem;
using namespace racegen;

int main(int argc, char** argv) {
    fs::path root;
    uint64_t seed = 1;
    if (const int bad = levelkit::ParseLevelArguments("racegen", argc, argv, root, seed)) return bad;

    Random r{seed};
    levelkit::Files files;
    const Course course = BuildCourse(r);
    if (!AddLandscape(files, course, r) || !AddTrackZone(files, course, r)) {
        std::fprintf(stderr, "racegen: the level's ground could not be built\n");
        return 1;
    }
    files["levels/work/race.map"] =
        levelkit::Text("// The race (written by tools/racegen): the landscape and the bridge's\n"
                       "// zone in one file set.\nzone \"levels/work/race/track\"\n");
    files["levels/work/race/Scene.xml"] = levelkit::Text(SceneXml(course, r));
    files["levels/work/race/race.lua"] = levelkit::Text(RaceLua());
    return levelkit::WriteAll(root, files, "racegen") ? 0 : 1;
}
