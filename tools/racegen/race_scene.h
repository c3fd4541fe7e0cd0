#pragma once
// The race's scene ("levels/work/race/Scene.xml") and its race description
// ("levels/work/race/race.lua": the gates in lap order, the grid, the road).
#include <string>

#include "race_course.h"

namespace racegen {

constexpr int kGates = 8;
constexpr int kRoadPaths = 8;

std::string SceneXml(const Course& c, Random& r);
std::string RaceLua();

}  // namespace racegen
