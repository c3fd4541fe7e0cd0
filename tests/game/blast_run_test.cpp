// A level of the blast entities in the running game: a timer breaks a crate
// whose explosion throws a stack of boxes apart, sets a breakable on fire and
// swings a box hung from the world, until the burnt breakable's "OnBreak"
// breaks the joint and the box falls.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "game_run.h"
#include "level/gibs.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

class BlastRun : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
    }
    std::string OutPath() const { return (root / "blast.txt").string(); }
};

constexpr const char* kDefs = R"(
Def.blast_floor = { class = "BaseEntity", physics = { solid_type = 2, static = true } }
Def.blast_box = { class = "BaseEntity", physics = { solid_type = 2, mass = 10 } }
Def.blast_shard = { class = "BaseEntity", physics = { solid_type = 2, mass = 1 } }
Def.blast_boom = { class = "PhysExplosion", blast_radius = 14, intensity = 3000, apply_shake = false }
Def.blast_crate = { class = "BreakableEntity", damageable = true, health = 50, physics = { solid_type = 2 },
                    explosion = "blast_boom", become_debris = true,
                    broken_defs = { { def = "blast_shard" }, { def = "blast_shard" } } }
Def.blast_victim = { class = "BaseEntity", model = "models/chess/pawn", skin = "white",
                     gibs = { { model = "models/chess/pawn", joint = "body" }, { model = "models/chess/pawn", joint = "root" } } }
Def.blast_burner = { class = "BreakableEntity", damageable = true, health = 100, burn_level = 0.95,
                     burn_rate_self = 40, physics = { solid_type = 2 } }
)";

// Floor tiles under the crate, the stack and the burner; the hung box has none.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor0" Def="blast_floor" Pos="0 -1 0"/>
  <Entity Name="floor1" Def="blast_floor" Pos="6 -1 0"/>
  <Entity Name="floor2" Def="blast_floor" Pos="0 -1 7"/>
  <Entity Name="crate" Def="blast_crate" Pos="0 1 0"/>
  <Entity Name="box0" Def="blast_box" Pos="6 1 0"/>
  <Entity Name="box1" Def="blast_box" Pos="6 3 0"/>
  <Entity Name="box2" Def="blast_box" Pos="6 5 0"/>
  <Entity Name="box3" Def="blast_box" Pos="6 7 0"/>
  <Entity Name="hung" Def="blast_box" Pos="-7 4 0"/>
  <Entity Name="hinge" Def="PhysSphericalJointEntity" Pos="-7 5 0" entity1="hung" twist="90" swing1="90" swing2="90"/>
  <Entity Name="burner" Def="blast_burner" Pos="0 1 7">
    <ActionList Name="m_breakEvent"><FireAction Target="hinge" Action="Break" Delay="1" TimesToFire="1"/></ActionList>
  </Entity>
  <Entity Name="breaker" Def="LogicTimer" Pos="0 0 0" timeout="100">
    <!-- A timer fires at its first update: the crate breaks as the level starts. -->
    <ActionList Name="m_onTimer"><FireAction Target="crate" Action="Break" TimesToFire="1"/></ActionList>
  </Entity>
</EntityContainer></Scene>
)";

ai::BaseEntity* Named(const char* name) {
    ai::EntityContainer* c = ai::GetEntityContainer();
    ai::BaseEntity* e = c ? c->GetEntityByName(name) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

int Shards() {
    ai::EntityContainer* c = ai::GetEntityContainer();
    int n = 0;
    for (int i = 0; c && i < c->Entities().Count(); ++i) {
        ai::BaseEntity* e = c->Entities().At(i);
        const char* def = e->GetEntityDefName();
        if (def && std::string(def) == "blast_shard" && !e->IsRemoved()) ++n;
    }
    return n;
}

const Vec3 kCentre{0, 1, 0};
const Vec3 kAnchor{-7, 5, 0};
float g_farthestSwing = 0.0f;

// The hung box's farthest distance from the hinge while the hinge holds;
// false once the hinge is gone.
bool TrackSwing() {
    ai::BaseEntity* hung = Named("hung");
    if (!hung || !Named("hinge")) return false;
    g_farthestSwing = std::max(g_farthestSwing, (hung->GetPos() - kAnchor).Length());
    return true;
}

TEST_F(BlastRun, CrateStackHingeAndBurner) {
    WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
              ReadFile(root / "data" / "gamedata" / "def" / "main.lua") + kDefs);
    WriteFile(root / "data" / "levels" / "work" / "blast.map", "\n");
    WriteFile(root / "data" / "levels" / "work" / "blast" / "Scene.xml", kScene);
    static std::vector<float> before;
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; set cl_debugExplosions 1; wait 1; "
            "map levels/work/blast\"",
        [&]() {
            ai::SeedRandom(1);
            StartSteps(OutPath(),
                       {{"the level", 3000,
                         [] {
                             ai::GameLogic* logic = ai::GetGameLogic();
                             if (!logic || !logic->levelRunning || !Named("crate") || !Named("box3")) return false;
                             before.clear();
                             for (const char* b : {"box0", "box1", "box2", "box3"})
                                 before.push_back((Named(b)->GetPos() - kCentre).Length());
                             return true;
                         }},
                        {"the crate breaks", 400,
                         [] {
                             if (Named("crate")) return false;
                             Reportf("DEBRIS %d", Shards());
                             return true;
                         }},
                        {"the burner breaks", 400,
                         [] {
                             TrackSwing();
                             return Named("burner") == nullptr;
                         }},
                        {"the stack flies apart", 1,
                         [] {
                             int nearer = 0, moved = 0;
                             const char* names[] = {"box0", "box1", "box2", "box3"};
                             for (int i = 0; i < 4; ++i) {
                                 ai::BaseEntity* b = Named(names[i]);
                                 const float now = b ? (b->GetPos() - kCentre).Length() : 0.0f;
                                 if (!b || now < before[size_t(i)] - 0.01f) ++nearer;
                                 if (b && now > before[size_t(i)] + 0.5f) ++moved;
                             }
                             Reportf("NEARER %d MOVED %d", nearer, moved);
                             return true;
                         }},
                        {"the hinge breaks", 400,
                         [] {
                             if (!Named("hung")) return false;
                             return !TrackSwing();
                         }},
                        {"the hung box falls", 200,
                         [] {
                             ai::BaseEntity* hung = Named("hung");
                             if (!hung || hung->GetPos().y > -5.0f) return false;
                             const bool near = g_farthestSwing > 0.5f && g_farthestSwing < 2.5f;
                             Reportf("SWING %s", near ? "within reach" : "out");
                             return true;
                         }},
                        {"gibs", 1,
                         [] {
                             ai::BaseEntity* victim =
                                 ai::GetEntityContainer()->SpawnEntityByDefName("blast_victim", "victim");
                             if (!victim) return false;
                             victim->SetPosition({0, 1, -6});
                             ai::BaseEntity* gibs[12] = {};
                             const int n = ai::SpawnGibs(victim, Vec3{1, 0, 0}, 12, gibs);
                             int live = 0;
                             for (int i = 0; i < n; ++i) live += gibs[i] && !gibs[i]->IsRemoved() ? 1 : 0;
                             Reportf("GIBS %d LIVE %d", n, live);
                             victim->Remove();
                             return true;
                         }},
                        {"the debris fades", 400,
                         [] {
                             if (Shards() != 0) return false;
                             Reportf("DEBRIS GONE");
                             return true;
                         }}})();
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    EXPECT_EQ(Lines(ReadFile(OutPath())),
              (std::vector<std::string>{"DEBRIS 2", "NEARER 0 MOVED 4", "SWING within reach", "GIBS 2 LIVE 2", "DEBRIS GONE", "DONE"}));
    const std::string log = ReadFile(UserFolder() / "game.log");
    // One line for the blast, one for each entity it reached: the two
    // shards, the four boxes, the hung box and the burner (only the burner
    // takes the damage).
    EXPECT_EQ(Count(log, "^1Explosion: minDist 0.000, maxDist 14.000, maxDamage 120.000, total damageable "
                         "entities: 8"),
              1)
        << log;
    for (const char* name : {"box0", "box1", "box2", "box3", "hung", "burner"})
        EXPECT_EQ(Count(log, std::string("Entity '") + name + "', distance"), 1) << name;
}

}  // namespace
}  // namespace vk2::game_test
