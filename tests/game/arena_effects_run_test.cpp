// The action game's effects in the running game: every impact a game
// material plays names an effect and decals the data holds, the weather's
// and the explosions' effects load; a definition that names a missing
// model, animation, bone, sound or effect is told in one line naming the
// definition and the name, and the level still plays; a damaged or missing
// world graph leaves the level playing without a graph, with one line in
// the log.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/base_monster.h"
#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "particles/particles_storage.h"
#include "script/script_dict.h"
#include "whole_game_helpers.h"
#include "world/decals/decals_system.h"

namespace vk2::game_test {
namespace {

class ArenaEffectsRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
    }
    std::string OutPath() const { return (root / "arena_effects.txt").string(); }
    std::string Log() const { return ReadFile(UserFolder() / "game.log"); }
};

// The log's ERROR lines.
std::vector<std::string> ErrorLines(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(text))
        if (line.find("[ERROR]") != std::string::npos) out.push_back(line);
    return out;
}

bool HasEffect(const char* name) {
    rend::ParticlesStorage* s = rend::GetParticlesStorage();
    return s && s->FindEffect(name);
}

bool HasDecal(const char* name) {
    rend::DecalsSystem* d = rend::GetDecalsSystem();
    return d && d->FindDescription(name);
}

// Every impact table of every material: its particle effect and its
// decals (a name or a list of names) must be in the data, and no surface
// lacks one of the action game's impacts.
void CheckMaterials() {
    ai::GameMaterialManager* m = ai::GameMaterialManager::Get();
    int impacts = 0;
    for (int i = 0; m && i < m->Count(); ++i) {
        ai::GameMaterial* material = m->At(i);
        for (const char* kind :
             {"common_bullet", "plasma", "sword", "explosion", "annihilator", "colossus", "vehicle_hit"}) {
            ScriptDict t;
            if (!material->GetTable().GetDict(t, kind)) {
                // Every surface answers each of the action game's impacts.
                if (std::string(kind) != "vehicle_hit") Reportf("UNANSWERED %s.%s", material->GetName(), kind);
                continue;
            }
            ++impacts;
            const char* fx = nullptr;
            if (t.GetString("particle_effect", fx) && fx && !HasEffect(fx))
                Reportf("MISSING effect %s of %s.%s", fx, material->GetName(), kind);
            const char* decal = nullptr;
            ScriptDict list;
            if (t.GetFieldType("decal") == kScriptString && t.GetString("decal", decal) && !HasDecal(decal))
                Reportf("MISSING decal %s of %s.%s", decal, material->GetName(), kind);
            if (t.GetDict(list, "decal"))
                for (int k = 0; k < list.GetLength(); ++k)
                    if (list.GetStringAt(k, decal) && !HasDecal(decal))
                        Reportf("MISSING decal %s of %s.%s", decal, material->GetName(), kind);
        }
    }
    // The arena's surfaces each answer a bullet, a bolt, a blade and a blast.
    int surfaces = 0;
    for (const char* name : {"Concrete", "Metal", "Wood", "Flesh", "Grass", "Dirt"}) {
        ai::GameMaterial* material = m ? m->Find(name) : nullptr;
        ScriptDict t;
        bool all = material != nullptr;
        for (const char* kind : {"common_bullet", "plasma", "sword", "explosion", "annihilator", "colossus"})
            all = all && material->GetTable().GetDict(t, kind);
        const char* step = nullptr;
        if (all && material->GetTable().GetString("footstep_snd_<none>", step) && step &&
            std::string(step).rfind("vd/steps/", 0) == 0)
            ++surfaces;
        else
            Reportf("SURFACE %s incomplete", name);
    }
    Reportf("SURFACES %d, impacts %s", surfaces, impacts > 20 ? "many" : "few");
}

// The effects and decals the weather, the explosions, the blood splat
// entity and the monsters' blood name.
void CheckNamedEffects() {
    int missing = 0;
    // A file name with its extension finds the effect as well.
    for (const char* fx : {"particles/arena/tornado.psys", "particles/arena/lightning.psys",
                           "particles/arena/tornado", "particles/arena/lightning", "particles/arena/muzzle_flash",
                           "particles/arena/explosion_grenade", "particles/arena/explosion_kamikadze",
                           "particles/arena/explosion_annihilator", "particles/arena/explosion_colossus",
                           "particles/arena/blood", "particles/arena/sparks", "particles/special/screenblobs"})
        if (!HasEffect(fx)) {
            Reportf("MISSING effect %s", fx);
            ++missing;
        }
    for (const char* decal : {"blood", "man_blood_01", "man_blood_02", "man_blood_03", "bullet_hole", "scorch"})
        if (!HasDecal(decal)) {
            Reportf("MISSING decal %s", decal);
            ++missing;
        }
    Reportf("NAMED %s", missing ? "some missing" : "all there");
}

ai::BaseEntity* Named(const char* name) { return LevelEntity(name); }

// One entity for each kind of missing name, two for the model, and an
// entity whose names all exist.
constexpr const char* kDefs = R"(
Def.miss_model = { class = "BaseEntity", model = "models/none/gone_model" }
Def.miss_effect = { class = "BaseEntity", model = "models/chess/pawn", hit_effect = "particles/none/gone_effect" }
Def.miss_bone = { class = "AnimatedEntity", model = "models/chess/pawn", chest_bone = "gone_bone" }
Def.miss_anim = { class = "AnimatedEntity", model = "models/chess/pawn", idle_anim = "gone_activity" }
Def.miss_sound = { class = "BaseEntity", model = "models/chess/pawn", break_sound = "vd/none/gone_sound" }
Def.miss_monster = { class = "BaseMonster", model = "models/none/gone_monster", health = 100, damageable = true,
                     relationship_group = 2 }
Def.all_there = { class = "AnimatedEntity", model = "models/chess/pawn", hit_effect = "particles/arena/sparks" }
)";

constexpr const char* kMissScene = R"(<Scene><EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="60 2 60"/>
  <Entity Name="model1" Def="miss_model" Pos="-4 0 0"/>
  <Entity Name="model2" Def="miss_model" Pos="-2 0 0"/>
  <Entity Name="effect" Def="miss_effect" Pos="0 0 0"/>
  <Entity Name="bone" Def="miss_bone" Pos="2 0 0"/>
  <Entity Name="anim" Def="miss_anim" Pos="4 0 0"/>
  <Entity Name="sound" Def="miss_sound" Pos="6 0 0"/>
  <Entity Name="monster" Def="miss_monster" Pos="0 0.05 6"/>
  <Entity Name="fine" Def="all_there" Pos="0 0 -4"/>
</EntityContainer></Scene>
)";

TEST_F(ArenaEffectsRun, MaterialsEffectsAndDecalsAreThereAndMissingNamesAreToldOnce) {
    AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
    WriteWorkLevel(root, "arena_fx", "mainmenu/table", kMissScene);
    WriteFile(root / "alsoft.conf", "[wave]\nfile = " + (root / "out.wav").string() + "\n");
    ChildResult r = Run(FixedStepLevelArgs(Sources(), "arena_fx"),
                        [this, conf = (root / "alsoft.conf").string()]() {
                            setenv("ALSOFT_CONF", conf.c_str(), 1);
                            setenv("ALSOFT_DRIVERS", "wave", 1);
                            StartSteps(OutPath(),
                                       {{"the level", 3000,
                                         [] {
                                             ai::GameLogic* logic = ai::GetGameLogic();
                                             return logic && logic->levelRunning && Named("fine");
                                         }},
                                        Frames(20),
                                        {"the checks", 1,
                                         [] {
                                             CheckMaterials();
                                             CheckNamedEffects();
                                             int present = 0;
                                             for (const char* n : {"model1", "model2", "effect", "bone", "anim",
                                                                   "sound", "monster"})
                                                 if (Named(n)) ++present;
                                             Reportf("ENTITIES %d of 7 stand", present);
                                             return true;
                                         }}})();
                        });
    const std::string log = Log();
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(OutPath())),
              (std::vector<std::string>{"SURFACES 6, impacts many", "NAMED all there", "ENTITIES 7 of 7 stand",
                                        "DONE"}))
        << ReadFile(OutPath()) << log;
    // One line for each missing name, naming the definition and the name;
    // the second entity of a definition adds none, and nothing else errs.
    struct Told {
        const char* def;
        const char* name;
    };
    const Told told[] = {{"miss_model", "models/none/gone_model"},  {"miss_effect", "particles/none/gone_effect"},
                         {"miss_bone", "gone_bone"},                {"miss_anim", "gone_activity"},
                         {"miss_sound", "vd/none/gone_sound"},      {"miss_monster", "models/none/gone_monster"}};
    std::vector<std::string> errors = ErrorLines(log);
    for (const Told& t : told) {
        int lines = 0;
        for (auto it = errors.begin(); it != errors.end();) {
            if (it->find(std::string("'") + t.def + "'") != std::string::npos &&
                it->find(std::string("'") + t.name + "'") != std::string::npos) {
                ++lines;
                it = errors.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(lines, 1) << t.def << " " << t.name << "\n" << log;
    }
    EXPECT_TRUE(errors.empty()) << "other errors:\n" << (errors.empty() ? "" : errors.front()) << "\n" << log;
    EXPECT_EQ(log.find("Failed to load particle effect"), std::string::npos) << log;
}

// The player and a marauder that sees it across open ground. Without a
// graph the marauder still takes the straight moves that need none.
constexpr const char* kGraphScene = R"(<Scene>
<RelationshipTable><Relationship entryIdx="65" entryVal="2"/><Relationship entryIdx="34" entryVal="2"/></RelationshipTable>
<EntityContainer>
  <Entity Name="ground" Def="BaseClip" Pos="0 -1 0" clip_type="2" box_size="120 2 120"/>
  <Entity Name="Player" Def="Player" Pos="0 0.05 0" Relationship="1"/>
  <Entity Name="raider" Def="Marauder" Pos="0 0.05 12" Relationship="2"/>
</EntityContainer></Scene>
)";

// Each case: the level's graph file (none, or damaged bytes under a name),
// and the text its one log line holds.
struct GraphCase {
    const char* file;      // "" for none
    const char* contents;
    const char* told;
};

TEST_F(ArenaEffectsRun, ADamagedOrMissingWorldGraphIsOneLineAndTheLevelPlaysOn) {
    const GraphCase cases[] = {
        {"", "", "has no worldgraph.wgb or worldgraph.wga"},
        {"worldgraph.wgb", "not a graph at all, only a few bytes of text", "World Graph"},
        {"worldgraph.wga", "WorldGraph = { valid = true, nodes = { { 1, 2", "World Graph"},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.file[0] ? c.file : "no graph file");
        const fs::path level = root / "data" / "levels" / "work" / "arena_graph";
        fs::remove_all(level);
        fs::remove_all(UserFolder());
        WriteWorkLevel(root, "arena_graph", "mainmenu/table", kGraphScene);
        if (c.file[0]) WriteFile(level / c.file, c.contents);
        ChildResult r = Run(FixedStepLevelArgs(Sources(), "arena_graph", "set npc_ignoreDormant 1; "), [this]() {
            StartSteps(OutPath(),
                       {{"the level", 3000,
                         [] {
                             ai::GameLogic* logic = ai::GetGameLogic();
                             return logic && logic->levelRunning && Named("raider") && Named("Player");
                         }},
                        Frames(120),
                        {"after 6 s", 1,
                         [] {
                             ai::WorldGraph* graph = ai::GetWorldGraph();
                             ai::BaseEntity* raider = Named("raider");
                             Reportf("GRAPH %s", graph && !graph->nodes.empty() ? "loaded" : "none");
                             Reportf("RAIDER %s", raider && raider->GetHealth() > 0 ? "alive" : "gone");
                             Reportf("LEVEL %s", ai::GetGameLogic()->levelRunning ? "plays" : "stopped");
                             return true;
                         }}})();
        });
        const std::string log = Log();
        ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r) << log;
        EXPECT_EQ(Lines(ReadFile(OutPath())),
                  (std::vector<std::string>{"GRAPH none", "RAIDER alive", "LEVEL plays", "DONE"}))
            << ReadFile(OutPath()) << log;
        int graphLines = 0;
        for (const std::string& line : Lines(log))
            if (line.find("World Graph") != std::string::npos || line.find("worldgraph") != std::string::npos)
                ++graphLines;
        EXPECT_EQ(graphLines, 1) << log;
        EXPECT_EQ(Count(log, c.told), 1) << log;
        EXPECT_EQ(ErrorLines(log).size(), c.file[0] ? 1u : 0u) << log;
    }
}

}  // namespace
}  // namespace vk2::game_test
