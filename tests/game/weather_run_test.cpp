// The sky dome and the weather in the running game: a level with a floor
// clip, six boxes round a tornado on a four-point path, a lightning whose
// strike point holds a vehicle of the test's own and a sky dome. The boxes
// rise and are thrown out, the tornado announces itself, the vehicle is
// paralysed and damaged, and a scripted thunderbolt reaches the dome's
// render entity.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "game_run.h"
#include "level_run_helpers.h"
#include "level/sky_dome.h"
#include "level/weather.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// A "Vehicle" of the test's: a box body in the vehicles' collision group
// that a shock pushes away from the strike.
class WeatherRunVehicle : public ai::BaseEntity, public ai::ShockableVehicle {
public:
    // The record is a function-local static, built on the first call, and its parent is looked up
    // by name at that moment. The first call therefore has to come after the entity classes are
    // registered; the resetClassRegistry hook in the test keeps that order. Later calls return the
    // same object.
    static ClassInfo& Record()
    {
        static ClassInfo record("WeatherRunVehicle", sizeof(WeatherRunVehicle),
                                &CreateClassInstance<WeatherRunVehicle>, &DestroyClassInstance,
                                FindClassInfo("Vehicle"));
        return record;
    }
    WeatherRunVehicle() { SetClassInfo(&Record()); }
    bool CreatePhysics() override
    {
        // The collision group belongs to the body, so it is set only after the base has built one.
        // A failure of the base is passed on; success without a body is accepted and leaves the
        // group unset.
        if (!BaseEntity::CreatePhysics()) return false;
        if (PhysicsObject* body = GetPhysicsObject()) body->SetCollisionGroup(13);
        return true;
    }
    void ApplyShockImpulse(const Vec3& centre, float, float force) override
    {
        // Counted before the body is looked up, so the step that waits for a strike sees it even
        // if there is nothing to push.
        ++shocks;
        Vec3 away = GetPos() - centre;
        // Only the level direction is kept here; the upward part is added in full when the force
        // is applied.
        away.y = 0.0f;
        const float len = away.Length();
        // A strike straight below leaves no level direction: the car at (120, 0.6, 0) and a centre
        // at (120, 0, 0) give a length of 0. The threshold avoids the division and pushes along +x
        // instead.
        const Vec3 dir = len > 1e-4f ? away * (1.0f / len) : Vec3{1, 0, 0};
        // The level and the upward unit vectors are summed without normalising. With direction +x
        // and a force of 3 the body gets (150, 150, 0).
        if (PhysicsObject* body = GetPhysicsObject()) body->AddForce((dir + Vec3{0, 1, 0}) * (force * 50.0f), 1);
    }
    // A point on the game clock, not a duration: the test compares it with GameClock::gameTime.
    // The initial 0 means not paralysed.
    float GetParalyzedUntil() const override { return paralyzeUntil; }
    void SetParalyzedUntil(float time) override { paralyzeUntil = time; }

    int shocks = 0;
    float paralyzeUntil = 0.0f;
};

// Appended to the game's own main.lua. The values leave margins for the checks: the loop stays
// within 3 units of the origin, so a radius of 40 covers the boxes but not the car at 120, and
// health starts at 100 so that damage shows as anything lower.
constexpr const char* kDefs = R"(
Def.weather_box = { class = "BaseEntity", physics = { solid_type = 2, mass = 10 } }
Def.weather_twister = { class = "Tornado", speed = 2, radius = 40, inner_radius = 3, catch_force = 300,
                        rot_force = 200, rot_time = 4, drop_time = 30 }
Def.weather_bolt = { class = "Lightning", timeout_min = 1, timeout_max = 2, shock_radius = 6, warp_force = 3,
                     shock_damage = 25, paralyze_time = 60 }
Def.weather_vehicle = { class = "WeatherRunVehicle", damageable = true, health = 100,
                        physics = { solid_type = 2, mass = 50 } }
Def.weather_sky = { class = "SkyDome", model = "models/chess/pawn" }
)";

// The floor's top at 0; the tornado's loop of four points round the
// origin; the boxes 10 to 14 units from it; the vehicle on the strike
// point, far out of the tornado's reach.
constexpr const char* kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 -1 0" clip_type="3" box_size="400 2 400"/>
  <Entity Name="loop" Def="PathObject" Pos="0 0 0">
    <Point p="-2 0 -2"/><Point p="2 0 -2"/><Point p="2 0 2"/><Point p="-2 0 2"/>
  </Entity>
  <Entity Name="twister" Def="weather_twister" Pos="-2 0 -2" path_name="loop"/>
  <Entity Name="box0" Def="weather_box" Pos="12 0.6 0"/>
  <Entity Name="box1" Def="weather_box" Pos="-12 0.6 0"/>
  <Entity Name="box2" Def="weather_box" Pos="0 0.6 12"/>
  <Entity Name="box3" Def="weather_box" Pos="0 0.6 -12"/>
  <Entity Name="box4" Def="weather_box" Pos="9 0.6 9"/>
  <Entity Name="box5" Def="weather_box" Pos="-9 0.6 -9"/>
  <Entity Name="strike1" Def="TagPoint" Pos="120 0 0"/>
  <Entity Name="car" Def="weather_vehicle" Pos="120 0.6 0"/>
  <Entity Name="bolt" Def="weather_bolt" Pos="120 30 0" tag_prefix="strike"/>
  <Entity Name="sky" Def="weather_sky" Pos="0 0 0"/>
</EntityContainer></Scene>
)";

// Material parameter 2 of the entity's render instance, -1 without one.
float SkyParam2(ai::BaseEntity* e)
{
    const ai::EntityRenderHooks& hooks = ai::GetEntityRenderHooks();
    const ai::EntityRenderInstance* instance = e ? e->GetRenderInstance() : nullptr;
    // Each missing piece answers -1, which the flash step takes as "not yet" and tries again on
    // the next tick.
    if (!instance || !instance->renderEntity || !hooks.saveRuntime) return -1.0f;
    std::vector<uint8_t> image;
    hooks.saveRuntime(instance->renderEntity, &image);
    // The size is checked before the copy below, which reads bytes 24 to 27 of the image.
    if (image.size() < ai::kRenderStateBytes) return -1.0f;
    float value = 0.0f;
    // The offset is tied to the layout of the saved state and must move with it if a field is
    // added in front. Copying the bytes avoids reading a float through a pointer of another type.
    std::memcpy(&value, image.data() + 24, 4);  // after skin, pins, transparency and params 0 and 1
    return value;
}

// What the bus listener gathers over the ticks and the steps read later. The heights start far
// below the level so that the first one seen replaces them.
struct Seen {
    int announced = 0;
    int32_t announcedHandle = -1;
    float highest[6] = {-1e9f, -1e9f, -1e9f, -1e9f, -1e9f, -1e9f};
    // Stays set once seen, since a later tick need not find the box in the tornado's list any
    // more.
    bool thrown[6] = {};
    float flashAt = 0.0f;
};

// Runs on every tick, including those before the level is loaded, so a missing tornado or box is
// passed over. The entities are looked up afresh each time and no pointer is kept between ticks.
void Watch(Seen& seen)
{
    auto* t = ai::Tornado::Cast(LevelEntity("twister"));
    for (int i = 0; i < 6; ++i) {
        const std::string name = "box" + std::to_string(i);
        ai::BaseEntity* b = LevelEntity(name.c_str());
        if (!b) continue;
        // The maximum is kept because a box that was lifted may be down again by the time a step
        // looks.
        seen.highest[i] = std::max(seen.highest[i], b->GetPos().y);
        // Entries are matched to the box by handle, and only the dropped state counts: a box that
        // is merely caught is not yet thrown out.
        for (int k = 0; t && k < t->CaughtCount(); ++k)
            if (t->CaughtAt(k).entity == b->GetHandle() && t->CaughtAt(k).state == ai::Tornado::kDropped)
                seen.thrown[i] = true;
    }
}

class WeatherRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        // The old text is read in full as an argument before the write begins, so the same file
        // can be both source and target.
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") + kDefs);
        // The level is named by the empty .map file, while its content is the Scene.xml in the
        // folder of the same name.
        WriteFile(root / "data" / "levels" / "work" / "weather.map", "");
        WriteFile(root / "data" / "levels" / "work" / "weather" / "Scene.xml", kScene);
    }
    std::string OutPath() const { return (root / "weather.txt").string(); }
};

TEST_F(WeatherRun, TornadoLightningAndTheSky)
{
    const std::string out = OutPath();
    // The fixed step makes each tick 0.05 s of game time, so 200 frames are 10 s and the delay of
    // the flash can be compared as exact text.
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() +
            "\" -concmd \"set timer_fixedstep 1; set timer_fixedvalue 0.05; wait 1; map levels/work/weather\"",
        [out]() {
            // The vehicle's record joins the entity classes when the kernel
            // starts the registry afresh, before the definitions are read.
            KernelHooks().resetClassRegistry = [] {
                // The order matters: the reset comes first, then the game's classes bring in
                // "Vehicle", and only then is the test's record built, with that class as its
                // parent.
                ResetClassRegistry();
                ai::RegisterEntityClasses();
                RegisterClassInfo(WeatherRunVehicle::Record());
            };
            // Shared ownership, because this function returns before the first tick while the
            // listener and the steps go on using the data.
            auto seen = std::make_shared<Seen>();
            const int slot = ListenToBus([seen](const BusMessage& m) {
                if (m.id == kMsgTick) return Watch(*seen);
                if (m.id == ai::kMsgTornadoCreated) {
                    ++seen->announced;
                    seen->announcedHandle = m.a;
                }
            });
            // ListenToBus enables the slot for the tick only; the tornado's message needs its own
            // subscription, made before the level loads so that the announcement is not missed.
            GetMessageBus()->Subscribe(slot, ai::kMsgTornadoCreated);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !LevelEntity("twister") || !LevelEntity("car")) return false;
                      // Seeded here because the engine seeds from the clock as it starts, which
                      // would overwrite an earlier seed.
                      plat::SeedRandom(1);
                      return true;
                  }},
                 {"the boxes rise and are thrown out", 200,
                  [seen] {
                      // One box short of either condition ends the attempt, and the next tick
                      // tries again until the step's frames run out.
                      for (int i = 0; i < 6; ++i)
                          if (seen->highest[i] <= 5.0f || !seen->thrown[i]) return false;
                      ai::BaseEntity* t = LevelEntity("twister");
                      Reportf("BOXES rose above 5 and thrown out: 6");
                      Reportf("TORNADO announced %d, its own handle %s", seen->announced,
                              t && seen->announcedHandle == int32_t(t->GetHandle()) ? "yes" : "no");
                      return true;
                  }},
                 {"the vehicle is struck", 200,
                  [] {
                      auto* car = dynamic_cast<WeatherRunVehicle*>(LevelEntity("car"));
                      // The lightning works while the earlier steps run, so the strike may already
                      // have happened and this step may pass at once.
                      if (!car || car->shocks == 0) return false;
                      Reportf("VEHICLE paralysed %s, damaged %s",
                              car->paralyzeUntil > GameClock::gameTime ? "yes" : "no",
                              car->GetHealth() < 100.0f ? "yes" : "no");
                      return true;
                  }},
                 {"a thunderbolt", 1,
                  [seen] {
                      const std::string result = LuaString(
                          "SystemGetGlobalObject('EntityContainer'):FindEntityByName('sky'):Thunderbolt(2)");
                      // An error adds a line to the report, which is enough to fail the exact
                      // comparison in the parent.
                      if (result.rfind("error", 0) == 0) Reportf("LUA %s", result.c_str());
                      seen->flashAt = GameClock::gameTime;
                      return true;
                  }},
                 {"the flash on the dome", 10,
                  [seen] {
                      const float value = SkyParam2(LevelEntity("sky"));
                      // The step is first tried one tick after the thunderbolt, hence the expected
                      // 0.05 s; the value 2.00 equals the argument given to Thunderbolt.
                      if (value <= 0.0f) return false;
                      Reportf("SKY parameter 2 = %.2f after %.2f s", double(value),
                              double(GameClock::gameTime - seen->flashAt));
                      return true;
                  }}})();
        },
        240);
    // Read before the checks so that their failure messages can show it.
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    // The whole report is compared in order, so a timed-out step, an extra line or a missing
    // "DONE" fails here.
    EXPECT_EQ(Lines(ReadFile(out)),
              (std::vector<std::string>{"BOXES rose above 5 and thrown out: 6", "TORNADO announced 1, its own handle yes",
                                        "VEHICLE paralysed yes, damaged yes", "SKY parameter 2 = 2.00 after 0.05 s",
                                        "DONE"}))
        << ReadFile(out) << log;
    for (const std::string& line : Lines(r.output + log))
        EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
