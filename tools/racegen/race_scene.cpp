// The race's scene (see race_scene.h).
//
// Where things stand along the road (by the share of a lap from the start
// line, driving anticlockwise seen from above):
//   0      the start line; the grid of four cars in two rows just after it,
//          lamps on both sides; the last gate (the finish) just before it
//   k/8    gate_k (gate_8 at the finish)
//   0.1    the game flag by the road
//   0.15 ... zombies on the verges and armed zombies farther off
//   0.2, 0.6  boost bonuses on the road; 0.75 a repair bonus
//   0.3, 0.7, 0.9  concrete walls on the outside of the bend
//   0.33   the supply drop (physics bonus) on the grass verge
//   0.44   the bridge over the lake (the water's clip volume), lamps at its ends
//   0.66   the artifact at the road's edge
//   0.85   the road train parked beside the road
// The road is the level paths road_1 .. road_8 of a share each, each
// followed by the next and road_8 by road_1.
#include "race_scene.h"

#include <cmath>

namespace racegen {
namespace {

using levelkit::Num;
using levelkit::Scene;
using levelkit::V3;
using vk2::Vec3;

int At(const Course& c, float share) { return c.Wrap(int(std::lround(share * float(c.Count())))); }

}  // namespace

std::string RaceLua() {
    std::string gates, sep;
    for (int k = 1; k <= kGates; ++k) gates += sep + "\"gate_" + std::to_string(k) + "\"", sep = ", ";
    return "-- The race (written by tools/racegen): the gates in lap order (the last\n"
           "-- is the finish), the grid (the player's car first), the computer cars'\n"
           "-- road and the time limit in seconds.\n"
           "Race = {\n    gates = { " +
           gates +
           " },\n    grid = { \"grid_1\", \"grid_2\", \"grid_3\", \"grid_4\" },\n    road = \"road_1\",\n"
           "    time_limit = 600,\n}\n";
}

std::string SceneXml(const Course& c, Random& r) {
    Scene s;
    s.xml = "<Scene>\n  <EntityContainer>\n";
    const int n = c.Count();
    auto yaw = [&](int i) { return YawToward(c.tangent[size_t(c.Wrap(i))]); };
    auto lift = [](Vec3 p, float y) { return Vec3{p.x, p.y + y, p.z}; };

    s.Add("sky", "Arena_SkyDome", {0, 0, 0});

    // --- The road.
    for (int k = 0; k < kRoadPaths; ++k) {
        const int from = n * k / kRoadPaths, to = n * (k + 1) / kRoadPaths;
        std::string inner = "     ";
        for (int i = from; i < to; ++i) inner += " <Point p=\"" + V3(lift(c.centre[size_t(i)], 0.3f)) + "\"/>";
        inner += "\n      <FollowingPath name=\"road_" + std::to_string((k + 1) % kRoadPaths + 1) + "\"/>\n";
        s.Add("road_" + std::to_string(k + 1), "PathObject", lift(c.centre[size_t(from)], 0.3f),
              "default_size=\"" + Num(kRoadHalf) + "\" path_type=\"0\"", {}, "", inner);
    }

    // --- The gates: gate_k at k/8 of the lap, gate_8 three samples before the
    // start line.
    for (int k = 1; k <= kGates; ++k) {
        const int i = c.Wrap(n * k / kGates - 3);
        s.Add("gate_" + std::to_string(k), "Race_Gate", c.centre[size_t(i)], "", {}, yaw(i));
    }

    // --- The grid: two rows of two after the start line, the player's car
    // (grid_1) on the left of the front row.
    for (int k = 0; k < 4; ++k) {
        const int i = (k < 2 ? 9 : 4);
        const float side = (k % 2 == 0) ? 2.0f : -2.0f;
        const Vec3 p = c.centre[size_t(i)] + c.Left(i) * side;
        s.Add("grid_" + std::to_string(k + 1), "RaceCar_" + std::to_string(k + 1), lift(p, 1.5f), "", {}, yaw(i));
    }
    for (float side : {-8.0f, 8.0f}) {
        const std::string name = side < 0 ? "light_grid_right" : "light_grid_left";
        s.Add(name, "PointLight", lift(c.Beside(6, side), 5.0f),
              "start_off=\"0\" ext_rad=\"16\" int_rad=\"4\" diffuse_color=\"0xFFFFE8C0\"");
    }

    // --- The course's pick-ups.
    s.Add("flag_1", "Race_Flag", c.Beside(At(c, 0.1f), 7.0f), "", {}, yaw(At(c, 0.1f)));
    s.Add("bonus_boost_1", "Race_Bonus_Boost", lift(c.centre[size_t(At(c, 0.2f))], 0.5f));
    s.Add("bonus_boost_2", "Race_Bonus_Boost", lift(c.centre[size_t(At(c, 0.6f))], 0.5f));
    s.Add("bonus_repair_1", "Race_Bonus_Repair", lift(c.centre[size_t(At(c, 0.75f))], 0.5f));
    s.Add("phys_bonus_1", "Race_PhysBonus", lift(c.Beside(At(c, 0.33f), -8.0f), 0.6f));
    s.Add("artifact_1", "Race_Artifact", lift(c.Beside(At(c, 0.66f), 3.0f), 0.5f),
          "start_active=\"1\" respawn_time=\"30\"");

    // --- Zombies on the verges, armed ones farther off.
    const float zombieAt[4] = {0.15f, 0.4f, 0.55f, 0.8f};
    for (int k = 0; k < 4; ++k) {
        const float side = (k % 2 ? -1.0f : 1.0f) * r.Range(10.0f, 13.0f);
        s.Add("zombie_" + std::to_string(k + 1), "Zombie", lift(c.Beside(At(c, zombieAt[k]), side), 0.05f));
    }
    const float armedAt[2] = {0.27f, 0.72f};
    for (int k = 0; k < 2; ++k) {
        const float side = (k % 2 ? 1.0f : -1.0f) * r.Range(15.0f, 18.0f);
        s.Add("armed_zombie_" + std::to_string(k + 1), "ArmedZombie", lift(c.Beside(At(c, armedAt[k]), side), 0.05f));
    }

    // --- The road train parked beside the road.
    {
        const int i = At(c, 0.85f);
        s.Add("road_train", "Race_RoadTrain", c.Beside(i, -16.0f), "", {}, yaw(i));
    }

    // --- The bridge: the lake's water and lamps at the deck's ends.
    {
        const int i = c.bridge;
        const float bed = c.DeckTop() - kLakeDepth, water = c.DeckTop() - kWaterBelowDeck;
        const Vec3 b = c.centre[size_t(i)];
        s.Add("lake_water", "BaseClip", {b.x, (bed + water) * 0.5f, b.z},
              "clip_type=\"6\" box_size=\"" + Num(2.0f * kLakeAcross) + " " + Num(water - bed) + " " +
                  Num(2.0f * kLakeAlong) + "\"",
              {}, yaw(i));
        const int steps = int(kDeckHalfLength / kStep);
        s.Add("light_bridge_1", "PointLight", lift(c.Beside(i - steps, 6.0f), 4.0f),
              "start_off=\"0\" ext_rad=\"14\" int_rad=\"3\" diffuse_color=\"0xFFC8D8FF\"");
        s.Add("light_bridge_2", "PointLight", lift(c.Beside(i + steps, -6.0f), 4.0f),
              "start_off=\"0\" ext_rad=\"14\" int_rad=\"3\" diffuse_color=\"0xFFC8D8FF\"");
    }

    s.xml += "  </EntityContainer>\n</Scene>\n";
    return s.xml;
}

}  // namespace racegen
