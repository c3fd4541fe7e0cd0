// The arena's props: the actordata tool writes each model with the files
// its description names, and in the running game each Arena_* def spawns
// its entity with its model. Pulling the lever opens the door to its end
// ("OnFullyOpen" from the door's frame command), the crate breaks into its
// planks, the lamp hangs from its joint and swings when pushed, the valve
// turns, a hit on the button starts the generator, and nothing logs an
// ERROR.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/kernel/message_bus.h"
#include "entity/animated_entity.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "level/doors.h"
#include "level/generators.h"
#include "level/levers.h"
#include "level/logic_entities.h"
#include "level_run_helpers.h"
#include "physics/physics_object.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

#ifdef VK2_CHESS_DATA_DIR
// Each prop's description, the files it names and the activities its class
// plays.
struct PropFiles {
    const char* name;
    std::vector<const char*> activities;
    bool collision;
};

const PropFiles kProps[] = {
    {"door", {"OPEN", "CLOSE", "IDLE"}, false},
    {"lever", {"OPEN", "CLOSE", "IDLE"}, false},
    {"valve", {"IDLE"}, false},
    {"button", {"OPEN", "CLOSE", "IDLE"}, false},
    {"generator", {"OPEN", "CLOSE", "IDLE"}, false},
    {"crate", {}, true},
    {"crate_gib", {}, true},
    {"lamp", {}, true},
    {"plant", {"IDLE", "FALL"}, false},
    {"bird", {"IDLE", "WALK", "ROT_LEFT", "ROT_RIGHT", "STAND_ATTACK", "AGGRESSIVE_IDLE"}, false},
    {"skydome", {}, false},
};

TEST(ArenaProps, ActordataWritesEachPropWithTheFilesItsDescriptionNames)
{
    const fs::path folder = fs::path(VK2_CHESS_DATA_DIR) / "models" / "objects" / "arena";
    for (const PropFiles& p : kProps) {
        SCOPED_TRACE(p.name);
        const std::string name = p.name;
        ASSERT_TRUE(fs::exists(folder / (name + ".model")));
        const std::string description = ReadFile(folder / (name + ".model"));
        EXPECT_NE(description.find("mesh " + name + "\n"), std::string::npos);
        EXPECT_TRUE(fs::exists(folder / (name + ".mdl")));
        EXPECT_TRUE(fs::exists(folder / (name + "_default.mdf")));
        for (const char* activity : p.activities)
            EXPECT_NE(description.find(std::string("activity ") + activity + "\n"), std::string::npos) << activity;
        EXPECT_EQ(description.find("physics " + name + "\n") != std::string::npos, p.collision);
        EXPECT_EQ(fs::exists(folder / (name + ".mdp")), p.collision);
        // Every animation file a sequence plays ("file x" or a line of
        // "files") was written.
        for (const std::string& line : Lines(description)) {
            std::string file = line;
            while (!file.empty() && (file[0] == '\t' || file[0] == ' ')) file.erase(0, 1);
            if (file.rfind("file ", 0) == 0) file = file.substr(5);
            else if (file.rfind(name + "_", 0) != 0) continue;
            EXPECT_TRUE(fs::exists(folder / (file + ".anim"))) << file;
        }
    }
    // The door reports its full opening; the generator's effect bone and the
    // valve's pose parameter are there.
    EXPECT_NE(ReadFile(folder / "door.model").find("locTime 0.95 open"), std::string::npos);
    EXPECT_NE(ReadFile(folder / "generator.mdl").find("exhaust"), std::string::npos);
    EXPECT_NE(ReadFile(folder / "valve.model").find("poseParameter User1 -180 180"), std::string::npos);
}
#endif

// Every prop on a floor clip; the lamp hangs from the hinge at its origin.
const char* const kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 -1 0" clip_type="3" box_size="28 2 28"/>
  <Entity Name="sky" Def="Arena_SkyDome" Pos="0 0 0"/>
  <Entity Name="lever_1" Def="Arena_Lever" Pos="2 0 -4">
    <ActionList Name="m_usedEvent"><FireAction Target="door_1" Action="Open"/></ActionList>
  </Entity>
  <Entity Name="door_1" Def="Arena_Door" Pos="0 0 -6">
    <ActionList Name="m_fullyOpen"><FireAction Target="hud" Action="ShowMessage"/></ActionList>
  </Entity>
  <Entity Name="hud" Def="LogicHudMessage" Pos="0 0 0" message="open"/>
  <Entity Name="valve" Def="Arena_Valve" Pos="-3 0 -4"/>
  <Entity Name="button" Def="Arena_Button" Pos="-5 1.5 0">
    <ActionList Name="m_activatedEvent"><FireAction Target="generator" Action="Activate"/></ActionList>
  </Entity>
  <Entity Name="generator" Def="Arena_Generator" Pos="9 0 6" usable="1"/>
  <Entity Name="crate" Def="Arena_Crate" Pos="0 0 3"/>
  <Entity Name="lamp" Def="Arena_Lamp" Pos="-4 4 4"/>
  <Entity Name="hinge" Def="PhysSphericalJointEntity" Pos="-4 4 4" entity1="lamp" twist="90" swing1="60" swing2="60"/>
  <Entity Name="plant" Def="Arena_Plant" Pos="5 0 -3"/>
  <Entity Name="bird" Def="Arena_Bird" Pos="-6 0 -6"/>
</EntityContainer></Scene>
)";

const Vec3 kAnchor{-4, 4, 4};

class ArenaPropsRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        WriteFloorRoom(root, "arena_props_room",
                       "materials\n{\n\tmaterial \"chess/static\"\n\t{\n"
                       "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/table\" } }\n\t}\n}\n");
        WriteWorkLevel(root, "arena_props", "arena_props_room", kScene);
    }
    std::string OutPath() const { return (root / "out.txt").string(); }
};

struct Seen {
    int fullyOpen = 0;
    float farthest = 0.0f;      // the shade's farthest sideways distance from the hinge
    float lengthError = 0.0f;   // the most the shade's distance from the hinge strayed from 1.2
    float originDrift = 0.0f;   // the most the lamp's origin left the hinge
    float valveStart = 0.0f;
    int frames = 0, valveFrames = 0;
    Vec3 wheelAxis;  // the valve wheel's x axis before the turn
};

// The lamp's shade (the centre of its body) in the world.
Vec3 Shade(ai::BaseEntity* lamp) { return lamp->GetWorldTransform().TransformPoint(Vec3{0, -1.2f, 0}); }

// The x axis of the valve's wheel bone in the world.
Vec3 WheelAxis(ai::BaseEntity* valve)
{
    const Matrix44 m = valve->GetBoneTransform(valve->FindBone("wheel"));
    return Vec3{m.m[0][0], m.m[0][1], m.m[0][2]}.GetNormalized();
}

int LiveOfDef(const char* defName, bool withBody)
{
    ai::EntityContainer* c = ai::GetEntityContainer();
    int n = 0;
    for (int i = 0; c && i < c->Entities().Count(); ++i) {
        ai::BaseEntity* e = c->Entities().At(i);
        const char* def = e->GetEntityDefName();
        if (def && std::string(def) == defName && !e->IsRemoved() && (!withBody || e->GetPhysicsObject())) ++n;
    }
    return n;
}

TEST_F(ArenaPropsRun, EachDefSpawnsWithItsModelAndTheMechanismsWork)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena_props"),
        [out]() {
            auto seen = std::make_shared<Seen>();
            const int slot = ListenToBus([seen](const BusMessage& m) {
                if (m.id == ai::LogicHudMessage::kMsgHudMessage) ++seen->fullyOpen;
            });
            GetMessageBus()->Subscribe(slot, ai::LogicHudMessage::kMsgHudMessage);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      return logic && logic->levelRunning && LevelEntity("bird");
                  }},
                 Frames(20),
                 {"the props", 1,
                  [] {
                      for (const char* name : {"sky", "lever_1", "door_1", "valve", "button", "generator", "crate",
                                               "lamp", "plant", "bird"}) {
                          ai::BaseEntity* e = LevelEntity(name);
                          Reportf("%s model %s body %s", name, e && e->GetModel() ? "yes" : "no",
                                  e && e->GetPhysicsObject() ? "yes" : "no");
                      }
                      auto* bird = dynamic_cast<ai::AnimatedEntity*>(LevelEntity("bird"));
                      Reportf("BIRD idle %s", bird && bird->GetCurrentActivity() == ai::kActivityIdle ? "yes" : "no");
                      return true;
                  }},
                 {"the lamp hangs", 1,
                  [] {
                      ai::BaseEntity* lamp = LevelEntity("lamp");
                      if (!lamp) return false;
                      const Vec3 s = Shade(lamp);
                      const float side = std::hypot(s.x - kAnchor.x, s.z - kAnchor.z);
                      Reportf("LAMP hangs %s", side < 0.05f && s.y < kAnchor.y - 1.1f ? "yes" : "no");
                      if (PhysicsObject* body = lamp->GetPhysicsObject()) {
                          body->WakeUp();
                          body->SetLinearVelocity(Vec3{3, 0, 0});
                      }
                      return true;
                  }},
                 {"the lamp swings", 61,
                  [seen] {
                      ai::BaseEntity* lamp = LevelEntity("lamp");
                      if (!lamp) return false;
                      const Vec3 s = Shade(lamp);
                      seen->farthest = std::max(seen->farthest, std::hypot(s.x - kAnchor.x, s.z - kAnchor.z));
                      seen->lengthError = std::max(seen->lengthError, std::fabs((s - kAnchor).Length() - 1.2f));
                      seen->originDrift = std::max(seen->originDrift, (lamp->GetPos() - kAnchor).Length());
                      return ++seen->frames >= 60;
                  }},
                 {"report the lamp", 1,
                  [seen] {
                      Reportf("LAMP swings %s", seen->farthest > 0.4f ? "yes" : "no");
                      Reportf("LAMP held %s", seen->lengthError < 0.1f && seen->originDrift < 0.1f ? "yes" : "no");
                      if (seen->farthest <= 0.4f || seen->lengthError >= 0.1f || seen->originDrift >= 0.1f)
                          Reportf("PIX lamp farthest %.2f, length off %.2f, origin off %.2f", double(seen->farthest),
                                  double(seen->lengthError), double(seen->originDrift));
                      return true;
                  }},
                 {"pull the lever", 1,
                  [] {
                      ai::BaseEntity* lever = LevelEntity("lever_1");
                      return lever && lever->AcceptEvent("Use", nullptr, nullptr, ai::Variant{});
                  }},
                 {"the door open", 200,
                  [seen] {
                      auto* door = dynamic_cast<ai::SimpleDoor*>(LevelEntity("door_1"));
                      return seen->fullyOpen > 0 && door && door->GetState() == ai::SimpleDoor::kOpen;
                  }},
                 {"report the door", 1,
                  [seen] {
                      auto* lever = dynamic_cast<ai::SwitchLever*>(LevelEntity("lever_1"));
                      Reportf("LEVER used %s, DOOR fully open %d", lever && lever->m_used ? "yes" : "no",
                              seen->fullyOpen);
                      return true;
                  }},
                 {"break the crate", 1, [] { return SendToEntity("crate", "Break"); }},
                 {"report the crate", 1,
                  [] {
                      Reportf("CRATE gone %s, PLANKS %d", LevelEntity("crate") ? "no" : "yes",
                              LiveOfDef("Arena_CrateGib", true));
                      return true;
                  }},
                 {"turn the valve", 21,
                  [seen] {
                      auto* valve = dynamic_cast<ai::Valve*>(LevelEntity("valve"));
                      if (!valve) return false;
                      if (seen->valveFrames == 0) {
                          seen->valveStart = valve->m_curValue;
                          seen->wheelAxis = WheelAxis(valve);
                      }
                      valve->Use(nullptr, nullptr, 0);
                      return ++seen->valveFrames >= 20;
                  }},
                 {"report the valve", 1,
                  [seen] {
                      auto* valve = dynamic_cast<ai::Valve*>(LevelEntity("valve"));
                      // 20 frames of 0.05 s at 60 a second.
                      const float turned = valve ? valve->m_curValue - seen->valveStart : 0.0f;
                      Reportf("VALVE turned %s", std::fabs(turned - 60.0f) < 4.0f ? "yes" : "no");
                      // The pose follows: the wheel turned as far about its axle.
                      const float cosine = valve ? std::clamp(WheelAxis(valve).Dot(seen->wheelAxis), -1.0f, 1.0f) : 1.0f;
                      const float degrees = std::acos(cosine) * 57.29578f;
                      Reportf("WHEEL turned %s", std::fabs(degrees - turned) < 6.0f ? "with it" : "otherwise");
                      Reportf("PIX valve %.1f wheel %.1f", double(turned), double(degrees));
                      return true;
                  }},
                 {"press the button", 1,
                  [] {
                      ai::BaseEntity* button = LevelEntity("button");
                      if (!button) return false;
                      ai::DamageInfo hit;
                      hit.InitAtPoint(button->GetPos() + Vec3{0, 0, -0.1f}, 5.0f, nullptr, nullptr, 0x4);
                      button->TakeDamage(hit);
                      return true;
                  }},
                 {"the generator working", 200,
                  [] {
                      auto* g = dynamic_cast<ai::Generator*>(LevelEntity("generator"));
                      return g && g->CurrentStateId() == ai::Generator::kStateActive && g->GetGlow() == 2.0f;
                  }},
                 {"report the button", 1, [] {
                      auto* b = dynamic_cast<ai::MonsterButton*>(LevelEntity("button"));
                      auto* g = dynamic_cast<ai::AnimatedEntity*>(LevelEntity("generator"));
                      Reportf("BUTTON closed %s, GENERATOR idle %s", b && b->IsDisabled() ? "yes" : "no",
                              g && g->GetCurrentActivity() == ai::kActivityIdle ? "yes" : "no");
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{
                  "sky model yes body no", "lever_1 model yes body yes", "door_1 model yes body no",
                  "valve model yes body yes", "button model yes body yes", "generator model yes body yes",
                  "crate model yes body yes", "lamp model yes body yes", "plant model yes body yes",
                  "bird model yes body yes", "BIRD idle yes", "LAMP hangs yes", "LAMP swings yes", "LAMP held yes",
                  "LEVER used yes, DOOR fully open 1", "CRATE gone yes, PLANKS 6", "VALVE turned yes",
                  "WHEEL turned with it",
                  "BUTTON closed yes, GENERATOR idle yes", "DONE"}))
        << ReadFile(out) << log;
    // Nothing fails, and nothing warns about the props' models or defs.
    for (const std::string& line : Lines(r.output + log)) {
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
        if (line.find("[WARNING]") != std::string::npos)
            EXPECT_TRUE(line.find("arena") == std::string::npos && line.find("Arena_") == std::string::npos) << line;
    }
}

// The props in a row before a level camera, each in its own colour: the
// window box round each (its bounds through the camera) holds pixels of
// that colour, and the sky dome fills the top of the frame.
const char* const kLineUp = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 -1 0" clip_type="3" box_size="28 2 28"/>
  <Entity Name="view" Def="CameraEntity" Pos="0 1.5 -12"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set view"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="sky" Def="Arena_SkyDome" Pos="0 0 0"/>
  <Entity Name="door" Def="Arena_Door" Pos="-3.6 0 0"/>
  <Entity Name="lever" Def="Arena_Lever" Pos="-2.2 0 0"/>
  <Entity Name="valve" Def="Arena_Valve" Pos="-1.2 0 0"/>
  <Entity Name="button" Def="Arena_Button" Pos="0 1.2 0"/>
  <Entity Name="generator" Def="Arena_Generator" Pos="1.6 0 0"/>
  <Entity Name="crate" Def="Arena_Crate" Pos="3.4 0 0"/>
  <Entity Name="plant" Def="Arena_Plant" Pos="-2.8 0 4"/>
  <Entity Name="bird" Def="Arena_Bird" Pos="0.9 0 -4"/>
  <Entity Name="lamp" Def="Arena_Lamp" Pos="-0.6 4 1"/>
  <Entity Name="hinge" Def="PhysSphericalJointEntity" Pos="-0.6 4 1" entity1="lamp" twist="90" swing1="60" swing2="60"/>
</EntityContainer></Scene>
)";

constexpr int kWidth = 320, kHeight = 240;
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

struct Rgb {
    float r, g, b;
};
Rgb Channels(uint32_t p) { return {float((p >> 16) & 255), float((p >> 8) & 255), float(p & 255)}; }

// The colour kinds of the props' own slots, told apart by the channels'
// ratios (the light scales all three alike).
bool Purple(Rgb c) { return c.b > 1.5f * c.g && c.r > 1.4f * c.g && c.b > 30; }
bool Red(Rgb c) { return c.r > 2.5f * c.g && c.r > 2.5f * c.b && c.r > 40; }
bool Blue(Rgb c) { return c.b > 1.6f * c.r && c.b > 1.3f * c.g && c.g > 1.4f * c.r && c.b > 40; }
bool Cyan(Rgb c) { return c.g > 2.5f * c.r && c.b > 2.5f * c.r && std::fabs(c.g - c.b) < 0.2f * c.g; }
bool Yellow(Rgb c) { return c.r > 3 * c.b && c.g > 3 * c.b && c.g > 0.65f * c.r && c.r > 50; }
bool Brown(Rgb c) { return c.r > 1.25f * c.g && c.g > 1.5f * c.b && c.g > 0.55f * c.r && c.r > 40; }
bool Green(Rgb c) { return c.g > 1.8f * c.r && c.g > 1.8f * c.b && c.g > 30; }
bool White(Rgb c) { return std::min({c.r, c.g, c.b}) > 90 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 30; }
bool Bulb(Rgb c) { return c.r > 200 && c.g > 190 && c.b > 110 && c.b < c.g - 30; }
bool Sky(Rgb c) { return c.b > 1.5f * c.r && c.b > 150; }

// The pixels of the kind inside the window box round the entity's bounds.
int PixelsOfKind(const char* name, bool (*kind)(Rgb))
{
    ai::BaseEntity* e = LevelEntity(name);
    if (!e) return -1;
    Vec3 lo, hi;
    e->GetWorldBounds(lo, hi);
    ScreenBox box;
    for (int c = 0; c < 8; ++c) {
        int x = 0, y = 0;
        const Vec3 p{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
        if (!ProjectToScreen(p, kWidth, kHeight, x, y)) continue;
        box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
    }
    int n = 0;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, kHeight - 1); ++y)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, kWidth - 1); ++x) n += kind(Channels(g_capture.At(x, y)));
    return n;
}

TEST_F(ArenaPropsRun, EachPropShowsItsOwnColoursUnderTheSky)
{
    WriteWorkLevel(root, "arena_line_up", "arena_props_room", kLineUp);
    const std::string out = OutPath();
    ChildResult r = Run(
        FixedStepLevelArgs(Sources(), "arena_line_up"),
        [out]() {
            StartSteps(out, {{"the level", 3000,
                              [] {
                                  ai::GameLogic* logic = ai::GetGameLogic();
                                  return logic && logic->levelRunning && LevelEntity("lamp");
                              }},
                             Frames(20),
                             Capture(g_capture, "the line-up", [] {
                                 struct Kind {
                                     const char* name;
                                     bool (*kind)(Rgb);
                                 };
                                 const Kind kinds[] = {{"door", Purple},   {"lever", Red},    {"valve", Blue},
                                                       {"button", Cyan},   {"generator", Yellow}, {"crate", Brown},
                                                       {"plant", Green},   {"bird", White},   {"lamp", Bulb}};
                                 for (const Kind& k : kinds) {
                                     const int n = PixelsOfKind(k.name, k.kind);
                                     Reportf("%s %s", k.name, n >= 4 ? "shown" : "missing");
                                     int x = 0, y = 0;
                                     ai::BaseEntity* e = LevelEntity(k.name);
                                     const bool on = e && ProjectToScreen(e->GetBoundsCenter(), kWidth, kHeight, x, y);
                                     Reportf("PIX %s %d, centre %d %d %06x", k.name, n, on ? x : -1, on ? y : -1,
                                             on ? g_capture.At(x, y) : 0u);
                                 }
                                 int sky = 0;
                                 for (int x = 0; x < kWidth; x += 8) sky += Sky(Channels(g_capture.At(x, 4)));
                                 Reportf("SKY %s", sky >= kWidth / 8 - 2 ? "shown" : "missing");
                                 Reportf("PIX sky %d top %06x", sky, g_capture.At(kWidth / 2, 4));
                             })})();
            GetShellObservers().framePresented = OnPresented;
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(LinesWithoutPixels(ReadFile(out)),
              (std::vector<std::string>{"door shown", "lever shown", "valve shown", "button shown",
                                        "generator shown", "crate shown", "plant shown", "bird shown", "lamp shown",
                                        "SKY shown", "DONE"}))
        << ReadFile(out);
    for (const std::string& line : Lines(r.output + log))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
