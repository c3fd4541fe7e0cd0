#pragma once
// The race benchmarks' data: the race level's car and course defs, until
// the race cars land, stand in for by the landed test defs.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

namespace vk2::bench {

// Until the race cars land: the landed test defs stand in for the race's
// car and course defs.
inline const char* const kRaceDefStandIns = R"(
-- until the race cars land
Def.RaceCar_1 = Def.RaceCar_1 or Def.Vehicle_TEST1
Def.RaceCar_2 = Def.RaceCar_2 or Def.Vehicle_TEST1
Def.RaceCar_3 = Def.RaceCar_3 or Def.Vehicle_TEST1
Def.RaceCar_4 = Def.RaceCar_4 or Def.Vehicle_TEST1
Def.Race_Gate = Def.Race_Gate or Def.CheckpointGate_TEST
Def.Race_Bonus_Boost = Def.Race_Bonus_Boost or Def.Bonus_TEST
Def.Race_Bonus_Repair = Def.Race_Bonus_Repair or Def.Bonus_TEST
Def.Race_PhysBonus = Def.Race_PhysBonus or Def.PhysBonus_TEST
Def.Race_Artifact = Def.Race_Artifact or Def.Artifact_TEST
Def.Race_Flag = Def.Race_Flag or Def.GameFlag_TEST
Def.Race_RoadTrain = Def.Race_RoadTrain or Def.RoadTrain_TEST1
)";

// Writes `folder`, to be listed in `sources` before the bundled data
// folder `data` (the first listed folder's files win), whose vehicles.lua
// is the bundled one with the stand-in defs after it; false (told on
// stderr) when it cannot.
inline bool WriteRaceStandIns(const std::filesystem::path& data, const std::filesystem::path& folder,
                              std::ostream& sources)
{
    namespace fs = std::filesystem;
    const fs::path bundled = data / "gamedata" / "def" / "vehicles.lua";
    std::ifstream in(bundled, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", bundled.c_str());
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder / "gamedata" / "def", ec);
    std::ofstream out(folder / "gamedata" / "def" / "vehicles.lua", std::ios::binary);
    out << in.rdbuf() << kRaceDefStandIns;
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write the race's stand-in defs in %s\n", folder.c_str());
        return false;
    }
    sources << "\"" << folder.string() << "\"\n";
    return true;
}

}  // namespace vk2::bench
