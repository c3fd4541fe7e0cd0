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
#include <system_error>

#include "level_kit.h"
#include "race_course.h"
#include "race_ground.h"
#include "race_scene.h"

namespace fs = std::filesystem;
using namespace racegen;

namespace {

int Usage(const char* why) {
    std::fprintf(stderr, "racegen: %s\nusage: racegen <output folder> [seed]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return Usage("expected an output folder and an optional seed");
    const fs::path root = argv[1];
    if (root.empty()) return Usage("the output folder is empty");
    std::error_code ec;
    if (fs::exists(root, ec) && !fs::is_directory(root, ec)) return Usage("the output path is not a folder");
    uint64_t seed = 1;
    if (argc == 3 && !levelkit::ParseSeed(argv[2], seed)) return Usage("the seed must be a decimal number");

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
