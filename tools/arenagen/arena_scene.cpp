// The arena's scene and world graph nodes (see arena_scene.h).
//
// Where things stand (y up; the yard is flat at 0, the building's floor too):
//   yard      the player's start at (0, -30) facing the building; a squad of
//             three soldiers behind the concrete barriers before the
//             entrance, set on the player by the trigger across the yard
//             (if they have not seen it first); the colossus
//             to the east, out of the fight until the player steps into
//             its trigger; the annihilator, disrupter, kamikadze, explorer
//             (with its "ExplorePoint" tag points) and sparg round the
//             yard; the sentry gun on the building's front; the lever that
//             opens door_1 beside the entrance; the monster button, the
//             spawner's marauder and the elevator to the east; the sky
//             dome, tornado (on its path in the south-west), snowstorm,
//             lightning (at its tag points) with thunder, plants round the
//             hills and birds on the north-eastern ones;
//             spawn spots east, west and in room 1.
//   room 1    door_1 at its doorway from the yard; the autosave just inside;
//             crates, the hanging lamp on its joint, the pick-ups, a cocoon,
//             the steam vent (the hurt trigger), the generator and its hum.
//   room 2    the marauder, hunter, terminator and gunner that the counter
//             counts; when all four are dead it opens exit_door (the doorway
//             to room 3); a projector, a lens flare and the room tone.
//   room 3    the surgeon and two parasites; the exit trigger at the far
//             wall, which runs the mission's level end.
#include "arena_scene.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "ai/world_graph.h"

namespace arenagen {
namespace {

using vk2::Vec3;

using levelkit::Fire;
using levelkit::Num;
using levelkit::Scene;
using levelkit::V3;

// The level's triggers are Locations, the trigger class that fires its
// enter and leave events.
constexpr const char* kTriggerKeys = "start_disabled=\"0\" reverb_volume=\"0\" filter=\"player_filter\"";
// A quarter turn about y (the doors in the walls along z). Entities without
// a turn face -z: the soldiers and the sentry gun face the yard.
constexpr const char* kQuarterTurn = "0 0.7071068 0 0.7071068";
// Monsters' common level keys. The level's "Relationship" (the group in the
// relationship table) replaces the definition's, 0 when left out: the
// monsters are group 2, the player group 1.
std::string MonsterKeys(bool inactive, const std::string& squad = "") {
    return std::string("Relationship=\"2\" start_inactive=\"") + (inactive ? "1" : "0") +
           "\" ignore_dormant=\"0\" start_ambush=\"0\" squad_name=\"" + squad + "\"";
}

}  // namespace

std::string SceneXml(const Terrain& terrain, Random& r) {
    auto ground = [&](float x, float z) { return Vec3{x, terrain.At(x, z), z}; };
    Scene s;
    s.xml = "<Scene>\n  <EntityContainer>\n";

    // --- Rules, the player, the filters.
    s.Add("level_rules", "LogicLevelRules", {0, 0, 0}, "zombie_respawn=\"0\"");
    // The player starts facing north, to the yard and the building (a half
    // turn: entities without one face -z, the hills at the yard's edge).
    s.Add("player_start", "SpawnSpot", {0, 0, -30}, "spawn_dir=\"0\"", {}, "0 1 0 0");
    s.Add("Player", "Player", {0, 0.05f, -30}, "Relationship=\"1\"", {}, "0 1 0 0");
    // Further spawn spots: the yard's east and west, and room 1.
    s.Add("spawn_yard_east", "SpawnSpot", {24, 0, -30}, "spawn_dir=\"0\"");
    s.Add("spawn_yard_west", "SpawnSpot", {-24, 0, -30}, "spawn_dir=\"0\"");
    s.Add("spawn_room1", "SpawnSpot", {-9, 0, 17}, "spawn_dir=\"0\"");
    s.Add("player_filter", "FilterPlayer", {0, 0, 0}, "negate=\"0\"");

    // --- Sky and weather.
    s.Add("sky", "Arena_SkyDome", {0, 0, 0});
    // The tornado circles the far south-western hills, its pull (the plain
    // definition's reaches 100 units) short of the yard's loose bodies.
    s.Add("tornado_path", "PathObject", {-100, 0, -100}, "default_size=\"1\" path_type=\"0\"", {}, "",
          "      <Point p=\"" + V3(ground(-108, -108)) + "\"/><Point p=\"" + V3(ground(-92, -110)) +
              "\"/><Point p=\"" + V3(ground(-90, -92)) + "\"/><Point p=\"" + V3(ground(-110, -90)) + "\"/>\n");
    s.Add("tornado", "Tornado", ground(-108, -108), "path_name=\"tornado_path\"");
    s.Add("snowstorm", "Snowstorm", {0, 10, 0});
    for (int i = 0; i < 3; ++i) {
        const float x = -30.0f + 30.0f * float(i), z = -52.0f + 4.0f * float(i);
        s.Add("lightning_spot" + std::to_string(i + 1), "TagPoint", ground(x, z), "type=\"0\"");
    }
    s.Add("lightning", "Lightning", {0, 40, -50}, "tag_prefix=\"lightning_spot\"");
    // Thunder rolls over the southern hills now and then, besides the yard
    // soundscape's distant thunder.
    s.Add("thunder", "AmbientSound", {0, 20, -52},
          "soundname=\"vd/level/thunder\" max_distance=\"200\" volume=\"1\" flags=\"0\" start_silent=\"1\"");
    s.Add("thunder_timer", "LogicTimer", {0, 0, -52}, "disabled=\"0\" timeout=\"23\"",
          {{"m_onTimer", {{"thunder", "Play"}}}});

    // --- Plants on the hills; birds on the north-eastern ones, beyond the
    // tornado's reach.
    for (int i = 0; i < 10; ++i) {
        const float angle = 6.2831853f * (float(i) + r.Range(0.0f, 0.6f)) / 10.0f;
        const float radius = r.Range(50.0f, 90.0f);
        const float x = std::cos(angle) * radius, z = std::sin(angle) * radius;
        s.Add("plant_" + std::to_string(i + 1), "Arena_Plant", ground(x, z), "scale=\"" + Num(r.Range(0.8f, 1.3f)) + "\"");
    }
    for (int i = 0; i < 3; ++i)
        s.Add("bird_" + std::to_string(i + 1), "Arena_Bird",
              ground(r.Range(38.0f, 52.0f), r.Range(38.0f, 52.0f)) + Vec3{0, 0.05f, 0});

    // --- Sound: the yard's wind and soundscape, the rooms' tone and hum.
    s.Add("yard_wind", "AmbientSound", {0, 2, -20},
          "soundname=\"vd/ambience/arena_wind\" max_distance=\"90\" volume=\"0.6\" flags=\"0\" start_silent=\"0\"");
    s.Add("yard_soundscape", "EnvSoundscape", {0, 2, -20}, "soundscape=\"ArenaYard\" enable=\"1\"");
    s.Add("rooms_soundscape", "EnvSoundscape", {0, 2, 16}, "soundscape=\"ArenaRooms\" enable=\"0\"");
    // The rooms' soundscape follows the player in and out (not the monsters).
    s.Add("building_location", "Location", {0, 2, 16}, "box_dimensions=\"36 4 12\" reverb_volume=\"1\" filter=\"player_filter\"",
          {{"m_enterEvent", {{"rooms_soundscape", "Enable"}, {"yard_soundscape", "Disable"}}},
           {"m_leaveEvent", {{"yard_soundscape", "Enable"}, {"rooms_soundscape", "Disable"}}}});
    s.Add("room_tone", "AmbientSound", {0, 2, 16},
          "soundname=\"vd/ambience/room_tone\" max_distance=\"14\" volume=\"0.5\" flags=\"0\" start_silent=\"0\"");
    s.Add("machine_hum", "AmbientSound", {-16.5f, 1, 11.5f},
          "soundname=\"vd/level/machine_hum\" max_distance=\"12\" volume=\"0.8\" flags=\"0\" start_silent=\"0\"");

    // --- The entrance: door_1 opened by lever_1; the squad's trigger.
    // The doors have no body of their own: a clip fills each doorway
    // until its door is fully open.
    s.Add("door_1", "Arena_Door", {kEntranceX, 0, kBuildingZ0}, "startOpened=\"0\"",
          {{"m_fullyOpen", {{"door_1_clip", "DisableClip"}}}});
    s.Add("door_1_clip", "BaseClip", {kEntranceX, 1.5f, kBuildingZ0}, "clip_type=\"2\" box_size=\"2 3 0.3\"");
    s.Add("lever_1", "Arena_Lever", {-9, 0, 8.5f}, "reset_time=\"0\" usable_many_times=\"0\"",
          {{"m_usedEvent", {{"door_1", "Open"}}}});
    s.Add("squad1", "Squad", {-8, 0, 5});
    const Vec3 soldiers[3] = {{-5, 0.05f, 2.6f}, {-15.5f, 0.05f, 3.6f}, {4.5f, 0.05f, 4.6f}};
    std::vector<Fire> wake;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "soldier" + std::to_string(i + 1);
        s.Add(name, "Soldier", soldiers[i],
              MonsterKeys(false, "squad1") + " do_patrol=\"0\" hold_position=\"0\" num_grenades=\"2\"");
        wake.push_back({name, "SetEnemy", "Player", 1});
    }
    // The annihilator (below) waits for the same trigger: awake from the
    // start, its bolts killed a player standing at the start in 5 s.
    wake.push_back({"annihilator", "ActivateMonster", "", 1});
    wake.push_back({"annihilator", "SetEnemy", "Player", 1});
    s.Add("squad_trigger", "Location", {0, 1.5f, -14}, std::string("box_dimensions=\"40 3 4\" ") + kTriggerKeys,
          {{"m_enterEvent", wake}});
    // The sentry gun's origin is its gun's pivot, 1.15 above its tripod's feet.
    s.Add("sentry", "SentryGun", {10, 1.15f, 8.8f}, MonsterKeys(false));
    // A mounted gun by the yard's path to the building.
    s.Add("turret", "Turret", {6, 0, -22});

    // --- The yard's other monsters.
    // The colossus waits out of the fight (hidden) in the yard's east until
    // the player walks into its trigger, which wakes it after the player:
    // one standing at the start, 14 units west of the trigger, is left alone.
    s.Add("colossus", "Colossus", {30, 0.05f, -28}, MonsterKeys(true));
    s.Add("colossus_trigger", "Location", {26, 1.5f, -28}, std::string("box_dimensions=\"24 3 24\" ") + kTriggerKeys,
          {{"m_enterEvent", {{"colossus", "ActivateMonster", "", 1}, {"colossus", "SetEnemy", "Player", 1}}}});
    s.Add("annihilator", "Annihilator", {-30, 0.05f, -8}, MonsterKeys(true));
    s.Add("disrupter", "Disrupter", {26, 0.05f, 2}, MonsterKeys(false));
    s.Add("kamikadze", "Kamikadze", {-26, 0.05f, -26}, MonsterKeys(false) + " hang=\"0\"");
    s.Add("sparg", "Sparg", {-20, 0.05f, -38}, MonsterKeys(false) + " spawn_invisible=\"0\"");
    s.Add("explorer", "Explorer", {20, 0.05f, -16}, MonsterKeys(false));
    const Vec3 explore[4] = {{14, 0, -10}, {28, 0, -10}, {28, 0, -22}, {14, 0, -22}};
    for (int i = 0; i < 4; ++i) s.Add("ExplorePoint" + std::to_string(i + 1), "TagPoint", explore[i], "type=\"0\"");
    // The monster button raises the spawner, which sends copies of its
    // marauder after the player.
    s.Add("squad_spawn", "Squad", {34, 0, 16});
    s.Add("spawn_marauder", "Marauder", {34, 0.05f, 18}, MonsterKeys(false, "squad_spawn"));
    s.Add("spawner", "MonsterSpawner", {34, 0, 14},
          "prototype_npc=\"spawn_marauder\" squad_name=\"squad_spawn\" goal_entity=\"Player\" command_type=\"0\" is_active=\"0\" "
          "spawn_delay=\"4\" max_active_npc=\"2\" max_spawn_npc=\"3\" min_distance=\"6\" max_distance=\"40\" "
          "force_runto=\"0\"");
    s.Add("monster_button", "Arena_Button", {30, 1, 9}, "start_closed=\"0\"",
          {{"m_activatedEvent", {{"spawner", "Activate", "", 1}}}});
    s.Add("lift", "Elevator", {24, 0, 14}, "distace=\"3\" speed=\"1\" axis=\"1\" finish=\"0\" start_disabled=\"0\"");

    // --- Room 1.
    s.Add("autosave", "LogicAutoSave", {kEntranceX, 0, 12});
    s.Add("autosave_trigger", "Location", {kEntranceX, 1.5f, 11.5f},
          std::string("box_dimensions=\"2 3 1\" ") + kTriggerKeys,
          {{"m_enterEvent", {{"autosave", "Save", "", 1}}}});
    const Vec3 crates[3] = {{-16.8f, 0.5f, 13.0f}, {-16.8f, 0.5f, 14.2f}, {-15.6f, 0.5f, 20.6f}};
    for (int i = 0; i < 3; ++i) s.Add("crate_" + std::to_string(i + 1), "Arena_Crate", crates[i]);
    s.Add("cover_crate", "Arena_Crate", {-9.5f, 0.5f, 4.5f});
    // The lamp's origin is the top of its cord: it hangs from the ceiling
    // by a joint at that point.
    s.Add("lamp_1", "Arena_Lamp", {-12, 3.95f, 16});
    s.Add("lamp_joint", "PhysSphericalJointEntity", {-12, 3.95f, 16},
          "entity0=\"\" entity1=\"lamp_1\" body0=\"0\" body1=\"0\" twist=\"90\" swing1=\"60\" swing2=\"60\"");
    s.Add("light_room1", "PointLight", {-12, 3.2f, 16},
          "start_off=\"0\" ext_rad=\"9\" int_rad=\"2\" diffuse_color=\"0xFFFFE0B0\"");
    s.Add("flare_room1", "Flare", {-12, 3.2f, 16}, "start_disabled=\"0\"");
    s.Add("healthkit", "ItemHealthkit", {-7.5f, 0.3f, 12});
    s.Add("ammo_box", "ItemAmmoBox", {-7.5f, 0.3f, 13.2f});
    s.Add("grenade_box", "ItemGrenadeBox", {-7.5f, 0.3f, 14.4f});
    s.Add("cocoon_1", "Cocoon", {-17, 0.05f, 20.5f});
    s.Add("hurt_trigger", "TriggerHurt", {-12, 0.5f, 19.5f},
          "box_dimensions=\"3 1 2\" start_disabled=\"0\" filter=\"player_filter\" max_damage_per_second=\"20\" "
          "min_damage_per_second=\"10\" damage_type=\"0\"");
    s.Add("generator", "Arena_Generator", {-16.5f, 0, 11.5f}, "active=\"1\" usable=\"0\"");
    s.Add("valve", "Arena_Valve", {-17.6f, 1.2f, 17}, "reset_time=\"0\" usable_many_times=\"1\"",
          {{"m_usedEvent", {{"hurt_trigger", "ToggleTrigger"}}}});

    // --- Room 2: the counted monsters and the exit door.
    const struct {
        const char* name;
        const char* def;
        Vec3 at;
    } counted[4] = {{"marauder", "Marauder", {0, 0.05f, 19}},
                    {"hunter", "Hunter", {3, 0.05f, 13}},
                    {"terminator", "Terminator", {-3, 0.05f, 20}},
                    {"gunner", "Gunner", {4, 0.05f, 20}}};
    for (const auto& m : counted)
        s.Add(m.name, m.def, m.at, MonsterKeys(false), {{"m_diedEvent", {{"room_counter", "Add", "1", 1}}}});
    s.Add("room_counter", "LogicCounter", {0, 0, 16}, "current_value=\"0\" min_value=\"0\" max_value=\"4\"",
          {{"m_onReachedMaxValue", {{"exit_door", "Open", "", 1}, {"exit_message", "ShowMessage", "", 1}}}});
    s.Add("exit_message", "LogicHudMessage", {0, 0, 16},
          "message=\"The way out is open\" time_to_show=\"4\" message_mode=\"0\"");
    s.Add("exit_door", "Arena_Door", {RoomX0(2), 0, kInnerDoorZ}, "startOpened=\"0\"",
          {{"m_fullyOpen", {{"exit_door_clip", "DisableClip"}}}}, kQuarterTurn);
    s.Add("exit_door_clip", "BaseClip", {RoomX0(2), 1.5f, kInnerDoorZ}, "clip_type=\"2\" box_size=\"0.3 3 2\"");
    s.Add("projector", "Projector", {0, 3.8f, 16}, "fov=\"0.9\" near_dist=\"0.05\" far_dist=\"6\" width=\"1\" height=\"1\" "
          "enabled=\"1\" base_color=\"0xFFB0C8FF\"", {}, "0.7071068 0 0 0.7071068");
    s.Add("light_room2", "PointLight", {0, 3.4f, 16},
          "start_off=\"0\" ext_rad=\"9\" int_rad=\"2\" diffuse_color=\"0xFFC0D0FF\"");
    s.Add("flare_room2", "Flare", {0, 3.4f, 16}, "start_disabled=\"0\"");

    // --- Room 3: the surgeon and its parasites; the exit.
    s.Add("squad_surgeon", "Squad", {12, 0, 16});
    s.Add("surgeon", "Surgeon", {13, 0.05f, 19}, MonsterKeys(false, "squad_surgeon"));
    s.Add("parasite_1", "Parasite", {10, 0.05f, 13}, MonsterKeys(false, "squad_surgeon"));
    s.Add("parasite_2", "Parasite", {15, 0.05f, 13}, MonsterKeys(false, "squad_surgeon"));
    s.Add("light_room3", "PointLight", {12, 3.4f, 16},
          "start_off=\"0\" ext_rad=\"9\" int_rad=\"2\" diffuse_color=\"0xFFFFB0B0\"");
    s.Add("exit_script", "LogicEvalScript", {16.5f, 0, 16});
    s.Add("exit_trigger", "Location", {16.8f, 1.5f, 16},
          std::string("box_dimensions=\"2 3 3\" ") + kTriggerKeys,
          {{"m_enterEvent", {{"exit_script", "Eval", "ArenaMission.LevelComplete()", 1}}}});
    // The player takes up the rifle where the level starts: a trigger round
    // the start spot runs the console's "give akm" once (a saved game keeps
    // both the rifle and the spent trigger).
    s.Add("give_rifle", "LogicConsoleCommand", {0, 0, -30});
    s.Add("start_trigger", "Location", {0, 1.5f, -30}, std::string("box_dimensions=\"6 3 6\" ") + kTriggerKeys,
          {{"m_enterEvent", {{"give_rifle", "ExecCommand", "give akm", 1}}}});

    s.xml += "  </EntityContainer>\n";
    // Groups 1 (the player) and 2 (the monsters) are hostile both ways
    // (entry = 32 x group + other group; 2 = hostile). Both regard group 0
    // (the crates, the lamp: every pair left out is friendly, and shots
    // spare friends) as neutral, so that their shots break the props.
    s.xml += "  <RelationshipTable>\n    <Relationship entryIdx=\"34\" entryVal=\"2\"/>\n"
             "    <Relationship entryIdx=\"65\" entryVal=\"2\"/>\n"
             "    <Relationship entryIdx=\"32\" entryVal=\"1\"/>\n"
             "    <Relationship entryIdx=\"64\" entryVal=\"1\"/>\n  </RelationshipTable>\n";
    s.xml += "</Scene>\n";
    return s.xml;
}

std::vector<Vec3> GraphNodes(const Terrain& terrain) {
    std::vector<Vec3> nodes;
    auto blocked = [](float x, float z) {
        for (const Box& b : Barriers())
            if (x > b.min.x - 0.8f && x < b.max.x + 0.8f && z > b.min.z - 0.8f && z < b.max.z + 0.8f) return true;
        return false;
    };
    // The yard: every 4 units over its flat part south of the building
    // and round its sides.
    for (float z = -42.0f; z <= 30.0f; z += 4.0f)
        for (float x = -38.0f; x <= 38.0f; x += 4.0f) {
            if (x > kBuildingX0 - 1.5f && x < kBuildingX1 + 1.5f && z > kBuildingZ0 - 1.5f && z < kBuildingZ1 + 1.5f)
                continue;
            if (blocked(x, z)) continue;
            nodes.push_back({x, terrain.At(x, z) + 0.5f, z});
        }
    // The rooms: a 4 x 4 grid in each.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                nodes.push_back({RoomX0(k) + 1.5f + 3.0f * float(i), 0.5f, kBuildingZ0 + 1.5f + 3.0f * float(j)});
    // Both sides of each doorway.
    nodes.push_back({kEntranceX, 0.5f, kBuildingZ0 - 1.0f});
    nodes.push_back({kEntranceX, 0.5f, kBuildingZ0 + 1.0f});
    for (int k = 1; k < 3; ++k) {
        nodes.push_back({RoomX0(k) - 1.0f, 0.5f, kInnerDoorZ});
        nodes.push_back({RoomX0(k) + 1.0f, 0.5f, kInnerDoorZ});
    }
    return nodes;
}

std::string GraphNodesText(const std::vector<Vec3>& points) {
    vk2::ai::WorldGraph graph;
    for (const Vec3& p : points) {
        vk2::ai::WorldGraphNode n;
        n.x = p.x;
        n.y = p.y;
        n.z = p.z;
        n.acceptedHulls = 0x7F;
        graph.nodes.push_back(n);
    }
    graph.ComputeZones();
    graph.valid = true;
    return graph.WriteText();
}

}  // namespace arenagen
