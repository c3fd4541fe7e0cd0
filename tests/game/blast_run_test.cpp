// A level of the blast entities in the running game: a timer breaks a crate
// whose explosion throws a stack of boxes apart, sets a breakable on fire and
// swings a box hung from the world, until the burnt breakable's "OnBreak"
// breaks the joint and the box falls. A level camera looks at the crate:
// its pixel shows the crate's colour before the break and the background
// after it.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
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
Def.blast_box = { class = "BaseEntity", physics = { solid_type = 2, mass = 10 } }
Def.blast_shard = { class = "BaseEntity", physics = { solid_type = 2, mass = 1 } }
Def.blast_boom = { class = "PhysExplosion", blast_radius = 14, intensity = 3000, apply_shake = false }
Def.blast_crate = { class = "BreakableEntity", damageable = true, health = 50, model = "models/chess/pawn",
                    skin = "black", physics = { solid_type = 2 },
                    explosion = "blast_boom", become_debris = true,
                    broken_defs = { { def = "blast_shard" }, { def = "blast_shard" } } }
Def.blast_victim = { class = "BaseEntity", model = "models/chess/pawn", skin = "white",
                     gibs = { { model = "models/chess/pawn", joint = "body" }, { model = "models/chess/pawn", joint = "root" } } }
Def.blast_burner = { class = "BreakableEntity", damageable = true, health = 100, burn_level = 0.95,
                     burn_rate_self = 40, physics = { solid_type = 2 } }
)";

// A floor clip (physics clip, top at 0, x and z from -3 to 9) under the
// crate, the stack and the burner; the hung box has none. The camera entity
// at -12 looks along +z at the crate; above the table zone's top only the
// crate is drawn (nothing else has a model), the background behind it.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="3 -1 3" clip_type="3" box_size="12 2 12"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 1 -12"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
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
    <!-- A timer fires at its first update: the crate breaks 3 s into the level. -->
    <ActionList Name="m_onTimer"><FireAction Target="crate" Action="Break" Delay="3" TimesToFire="1"/></ActionList>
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

constexpr int kWidth = 320, kHeight = 240;
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// The crate's pixel (its bounds' centre through the camera) and one on the
// same row far to its side, in the frame before the break; the same two
// pixels after it.
int g_crateX = -1, g_crateY = -1, g_sideX = -1;
uint32_t g_crateBefore = 0, g_sideBefore = 0;

RunStep CaptureStep(const std::string& name, std::function<bool()> use)
{
    return {name, 400, [use] {
                if (g_capture.state.load() == 0) g_capture.state.store(1);
                if (g_capture.state.load() != 2) return false;
                WaitRenderJobs();
                const bool done = use();
                g_capture.state.store(0);
                return done;
            }};
}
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
    AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
    // The table zone gives the scene something to be drawn through.
    WriteWorkLevel(root, "blast", "mainmenu/table", kScene);
    static std::vector<float> before;
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "blast", "set cl_debugExplosions 1; "),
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
                        Frames(10),
                        CaptureStep("the crate on screen",
                                    [] {
                                        ai::BaseEntity* crate = Named("crate");
                                        if (!crate) {
                                            Reportf("CRATE broke before the frame");
                                            return true;
                                        }
                                        int x = 0, y = 0, sx = 0, sy = 0;
                                        const Vec3 c = crate->GetBoundsCenter();
                                        if (!PointOnScreen(c, kWidth, kHeight, x, y) ||
                                            !PointOnScreen(c + Vec3{-4, 0, 0}, kWidth, kHeight, sx, sy)) {
                                            Reportf("CRATE off-screen");
                                            return true;
                                        }
                                        g_crateX = x, g_crateY = y, g_sideX = sx;
                                        g_crateBefore = g_capture.At(x, y);
                                        g_sideBefore = g_capture.At(sx, y);
                                        Reportf("PIX before %d %d crate %06x side %06x", x, y, g_crateBefore,
                                                g_sideBefore);
                                        return true;
                                    }),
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
                             // Behind the camera, its gibs out of the frame.
                             victim->SetPosition({0, 1, -20});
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
                         }},
                        CaptureStep("the background",
                                    [] {
                                        if (g_crateX < 0) return true;
                                        const uint32_t crate = g_capture.At(g_crateX, g_crateY);
                                        const uint32_t side = g_capture.At(g_sideX, g_crateY);
                                        Reportf("PIX after crate %06x side %06x", crate, side);
                                        // The crate stood out of what was beside it and
                                        // its pixel is now what is beside it.
                                        Reportf("CRATE SHOWN %s, THEN BACKGROUND %s",
                                                MaxChannelDifference(g_crateBefore, g_sideBefore) > 40 ? "yes" : "no",
                                                MaxChannelDifference(crate, side) <= 8 &&
                                                        MaxChannelDifference(crate, g_crateBefore) > 40
                                                    ? "yes"
                                                    : "no");
                                        return true;
                                    })})();
            GetShellObservers().framePresented = OnPresented;
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    // The pixel values themselves ("PIX" lines) are only shown on failure.
    const std::vector<std::string> lines = LinesWithoutPixels(ReadFile(OutPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"DEBRIS 2", "NEARER 0 MOVED 4", "SWING within reach", "GIBS 2 LIVE 2",
                                               "DEBRIS GONE", "CRATE SHOWN yes, THEN BACKGROUND yes", "DONE"}))
        << ReadFile(OutPath());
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
