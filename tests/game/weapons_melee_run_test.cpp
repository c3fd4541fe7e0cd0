// The shield and the hand grenade in the running game (SDL off-screen,
// software GL) on a room of one box zone, with the bundled defs and the
// actordata models: a raised "PlayerShield" that a bullet strikes returns
// it into the target its bearer aims at; a "HandGrenade" thrown against a
// crate's wall knocks it, stays there (its contact sweep strikes only
// moving hit-box bodies), then goes off at the end of its countdown and
// pushes the crate. No ERROR is logged.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/weapons/grenades.h"
#include "actors/weapons/hitscan.h"
#include "actors/weapons/shield.h"
#include "app/clock/game_clock.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "render/geometry/vertex_types.h"
#include "whole_game_helpers.h"
#include "world/world_fixture.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

constexpr const char* kSkin =
    "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
    "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n";

// The floor's and the crate's boxes are given their bounds by the test.
constexpr const char* kDefs = R"(
Def.wr_bearer = { class = "BaseEntity" }
Def.wr_target = { class = "BaseEntity", damageable = true, health = 100, physics = { solid_type = 2, static = true } }
Def.wr_floor = { class = "BaseEntity", physics = { solid_type = 2, static = true } }
Def.wr_crate = { class = "BaseEntity", physics = { solid_type = 2, mass = 10 } }
)";

constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="view" Def="CameraEntity" Pos="0 3 -10"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
</EntityContainer></Scene>
)";

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

ai::EntityContainer* Container() { return ai::GetEntityContainer(); }

// An entity of the def at the place with a box of the half extents and its body.
ai::BaseEntity* Box(const char* def, const char* name, const Vec3& at, const Vec3& half)
{
    ai::BaseEntity* e = Container()->SpawnEntityByDefName(def, name);
    if (!e) return nullptr;
    e->SetPosition(at);
    e->SetLocalBounds(-half, half);
    e->CreatePhysics();
    return e;
}

class WeaponsMeleeRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
        AppendToDataFile(root, "gamedata/def/main.lua", kDefs);
        WriteFloorRoom(root, "hand_room", kSkin);
        WriteWorkLevel(root, "hand", "hand_room", kScene);
    }
    std::string OutPath() const { return (root / "hand_weapons.txt").string(); }
};

TEST_F(WeaponsMeleeRun, AShieldReturnsABulletAndAGrenadePushesACrate)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "hand"),
        [out]() {
            auto crateStart = std::make_shared<Vec3>();
            auto thrown = std::make_shared<float>(0.0f);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && Container();
                  }},
                 Frames(10),
                 Do("the shield",
                    [] {
                        // The bearer at x = -4 holds the shield facing -x; the
                        // target stands 6 units behind the line of fire.
                        ai::BaseEntity* bearer = Container()->SpawnEntityByDefName("wr_bearer", "bearer");
                        bearer->SetPosition({-4, 1, 4});
                        bearer->ApplyRelationshipGroup(1);
                        Box("wr_target", "target", {-4, 1, 10}, {0.5f, 0.5f, 0.5f});
                        auto* shield = ai::Shield::Cast(Container()->SpawnEntityByDefName("PlayerShield", "shield"));
                        if (!shield) return Reportf("SHIELD missing");
                        ai::BaseEntity::BindToBone(0, shield, bearer);
                        shield->SetPositionDirection({0, 0, 1}, {-4, 1, 4});
                        shield->Activate();
                        shield->SetAimingPoint({-4, 1, 10});
                        Reportf("SHIELD %s", shield->GetPhysicsObject() ? "raised with a body" : "without a body");
                    }),
                 Frames(5),
                 Do("a bullet at the shield",
                    [] {
                        ai::ShotImpactRecord record;
                        ai::VolleyParams p;
                        p.origin = {-4, 1, -2};
                        p.direction = {0, 0, 1};
                        p.range = 100.0f;
                        p.speed = 250.0f;
                        p.mass = 0.03f;
                        p.damage = 10.0f;
                        p.tracerStart = p.origin;
                        ai::FireBullets(record, p);
                        auto* shield = ai::Shield::Cast(LevelEntity("shield"));
                        Reportf("PENDING %u", shield ? shield->GetReturnShotCount() : 99u);
                    }),
                 {"the return shot", 200,
                  [] {
                      ai::BaseEntity* target = LevelEntity("target");
                      if (!target || target->GetHealth() >= 100.0f) return false;
                      Reportf("TARGET %.0f", target->GetHealth());
                      return true;
                  }},
                 Do("a grenade at the crate",
                    [crateStart, thrown] {
                        Box("wr_floor", "floor", {5, -0.5f, 0}, {6, 0.5f, 6});
                        ai::BaseEntity* crate = Box("wr_crate", "crate", {6, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
                        auto* grenade =
                            static_cast<ai::HandGrenade*>(Container()->SpawnEntityByDefName("HandGrenade", "grenade"));
                        if (!crate || !grenade) return Reportf("CRATE or GRENADE missing");
                        *crateStart = crate->GetPos();
                        grenade->SetPosition({4.5f, 0.3f, 0});
                        grenade->Throw({4, 0, 0}, nullptr);
                        *thrown = GameClock::gameTime;
                        Reportf("THROWN %s", grenade->HasFlag(ai::EntityFlags::kUpdating) ? "counting" : "not");
                    }),
                 // The contact sweep strikes moving bodies of the hit-box
                 // groups only: the grenade meets the crate's wall (group 0)
                 // and waits there for its countdown.
                 {"the contact", 200,
                  [crateStart, thrown] {
                      if (GameClock::gameTime < *thrown + 1.0f) return false;
                      ai::BaseEntity* crate = LevelEntity("crate");
                      ai::BaseEntity* grenade = LevelEntity("grenade");
                      if (!crate || !grenade) return Reportf("GRENADE gone early"), true;
                      Reportf("POS grenade %.2f %.2f %.2f crate %.2f %.2f %.2f", grenade->GetPos().x,
                              grenade->GetPos().y, grenade->GetPos().z, crate->GetPos().x, crate->GetPos().y,
                              crate->GetPos().z);
                      // Where the blast starts from: the crate after the grenade's knock.
                      *crateStart = crate->GetPos();
                      Reportf("GRENADE %s", crate->GetPos().x - grenade->GetPos().x < 1.0f ? "at the crate" : "away");
                      return true;
                  }},
                 {"the blast", 200,
                  [crateStart, thrown] {
                      if (GameClock::gameTime < *thrown + 3.5f) return false;
                      ai::BaseEntity* crate = LevelEntity("crate");
                      const Vec3 d = crate ? crate->GetPos() - *crateStart : Vec3{};
                      Reportf("GRENADE %s", LevelEntity("grenade") ? "still there" : "gone");
                      Reportf("CRATE %s", d.Length() > 0.2f ? "pushed" : "still");
                      return true;
                  }}})();
            GetShellObservers().framePresented = OnPresented;
        },
        240);
    ASSERT_EQ(r.exitCode, 0) << ReadFile(OutPath()) << OutputTail(r);
    std::vector<std::string> lines;
    for (const std::string& line : Lines(ReadFile(OutPath())))
        if (line.rfind("POS ", 0) != 0) lines.push_back(line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"SHIELD raised with a body", "PENDING 1", "TARGET 95", "THROWN counting",
                                        "GRENADE at the crate", "GRENADE gone", "CRATE pushed", "DONE"}))
        << ReadFile(OutPath());
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(Count(log, "[ERROR]"), 0) << log;
}

}  // namespace
}  // namespace vk2::game_test
