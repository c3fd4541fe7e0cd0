// The level entities in the running game: a small level of clips, a reverb
// location wired to a counter and a HUD message, a hurt trigger behind a
// name filter, a camera entity chosen by a console command at map load,
// and a falling crate; then a save and a load in the middle of the hits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "game/game_app.h"
#include "game_run.h"
#include "level/hurt_trigger.h"
#include "level/logic_entities.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// A floor clip (physics clip, its top at 0.5) under a player clip at 6; a
// reverb location from 0 to 8 holding the camera entity; a hurt trigger on
// the floor that lets through names starting "cra"; the crate (2 m box,
// health 20) falls from 12 once the map load wakes it (a level's bodies
// start asleep). The map load also puts the cameras in the track mode
// (a console variable is set through "set") and onto the camera entity.
const char* const kScene = R"(<Scene><EntityContainer>
  <Entity Name="floor" Def="BaseClip" Pos="0 0 0" clip_type="3" box_size="20 1 20"/>
  <Entity Name="playerClip" Def="BaseClip" Pos="0 6 0" clip_type="0" box_size="20 1 20"/>
  <Entity Name="room" Def="Location" Pos="0 4 0" box_dimensions="10 8 10" reverb_volume="1">
    <ActionList Name="m_enterEvent"><FireAction Target="count" Action="Add" Params="1"/></ActionList>
  </Entity>
  <Entity Name="count" Def="LogicCounter" Pos="0 0 0" min_value="0" max_value="1">
    <ActionList Name="m_onReachedMaxValue"><FireAction Target="hud" Action="ShowMessage"/></ActionList>
  </Entity>
  <Entity Name="hud" Def="LogicHudMessage" Pos="0 0 0" message="The crate is in"/>
  <Entity Name="craFilter" Def="FilterName" Pos="0 0 0" filter_name="cra*"/>
  <Entity Name="hurt" Def="TriggerHurt" Pos="0 1.5 0" box_dimensions="6 2 6" filter="craFilter"
          max_damage_per_second="10"/>
  <Entity Name="start" Def="LogicMapLoad" Pos="0 0 0">
    <ActionList Name="m_onLoad"><FireAction Target="cmd" Action="ExecCommand" Params="set cam_mode 3; cam_set levelCam"/>
      <FireAction Target="crate" Action="WakeUp"/></ActionList>
  </Entity>
  <Entity Name="cmd" Def="LogicConsoleCommand" Pos="0 0 0"/>
  <Entity Name="levelCam" Def="CameraEntity" Pos="0 4 4" fov="1.5707964"/>
  <Entity Name="crate" Def="level_run_crate" Pos="0 12 0"/>
</EntityContainer></Scene>
)";

// The game's message that a level (a loaded game's too) has started.
constexpr int32_t kMsgLevelStarted = 50001;

// What the child saw, shared by its steps.
struct Seen {
    std::vector<std::pair<float, float>> hits;  // (game time, health after)
    float lastHealth = -1.0f;
    int hudMessages = 0;
    std::string hudText;
    float lowestCrate = 1e9f;
    float hurtTimer = -1.0f;  // the crate's entry in the hurt trigger, -1 when none
    int levelStarts = 0;
    float timerAtSave[2] = {-1.0f, -1.0f};  // on the tick of the save's request and the next
    float loadedTimer = -1.0f, loadedAt = 0.0f, loadedHealth = -1.0f;
    size_t hitsBeforeLoad = 0;
};

ai::BaseEntity* Named(const char* name)
{
    ai::EntityContainer* c = ai::GetEntityContainer();
    return c ? c->GetEntityByName(name) : nullptr;
}

void Post(int32_t id)
{
    GetMessageBus()->Post(BusMessage{id, 0, 0});
}

// Each tick: the crate's health changes with their game time, its lowest
// height and its timer in the hurt trigger.
void Watch(Seen& seen)
{
    ai::BaseEntity* crate = Named("crate");
    if (!crate) return;
    const float health = crate->GetHealth();
    if (health != seen.lastHealth) {
        if (seen.lastHealth >= 0.0f) seen.hits.emplace_back(GameClock::gameTime, health);
        seen.lastHealth = health;
    }
    seen.lowestCrate = std::min(seen.lowestCrate, crate->GetPos().y);
    auto* hurt = dynamic_cast<ai::TriggerHurt*>(Named("hurt"));
    seen.hurtTimer = -1.0f;
    for (int i = 0; hurt && i < hurt->VictimCount(); ++i)
        if (hurt->VictimAt(i).entity == crate->GetHandle()) seen.hurtTimer = hurt->VictimAt(i).timer;
}

class LevelEntitiesRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
        WriteFile(root / "data" / "gamedata" / "def" / "main.lua",
                  ReadFile(root / "data" / "gamedata" / "def" / "main.lua") +
                      "\nDef.level_run_crate = { class = \"BaseEntity\", health = 20, damageable = true,"
                      " physics = { solid_type = 2 } }\n");
        WriteFile(root / "data" / "levels" / "work" / "triggers.map", "");
        fs::copy(BundledData() / "sound", root / "data" / "sound", fs::copy_options::recursive);
        WriteFile(root / "alsoft.conf", "[wave]\nfile = " + (root / "out.wav").string() + "\n");
        WriteFile(root / "data" / "levels" / "work" / "triggers" / "Scene.xml", kScene);
    }
    std::string OutPath() const { return (root / "out.txt").string(); }
};

TEST_F(LevelEntitiesRun, ACrateFallsIntoTheLevelsTriggersAndTheHitsKeepTheirRhythmOverASave)
{
    const std::string out = OutPath();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"wait 1; map levels/work/triggers\"",
        [out, conf = (root / "alsoft.conf").string()]() {
            // Sound through OpenAL's wave writer, so the listener and the
            // reverb run as with a device.
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            auto seen = std::make_shared<Seen>();
            const int slot = ListenToBus([seen](const BusMessage& m) {
                if (m.id == kMsgTick) return Watch(*seen);
                if (m.id == kMsgLevelStarted) {
                    ++seen->levelStarts;
                    return;
                }
                if (m.id != ai::LogicHudMessage::kMsgHudMessage) return;
                ++seen->hudMessages;
                ai::EntityContainer* c = ai::GetEntityContainer();
                auto* hud = c ? dynamic_cast<ai::LogicHudMessage*>(c->GetEntity(ai::EntityHandle(m.a))) : nullptr;
                seen->hudText = hud ? hud->m_message : "?";
                if (m.b != 0) seen->hudText += " (b " + std::to_string(m.b) + ")";
            });
            GetMessageBus()->Subscribe(slot, ai::LogicHudMessage::kMsgHudMessage);
            GetMessageBus()->Subscribe(slot, kMsgLevelStarted);
            auto hitsAt = [seen](size_t n) { return [seen, n] { return seen->hits.size() >= n; }; };
            auto starts = std::make_shared<int>(0);
            StartSteps(
                out,
                {{"the level", 3000,
                  [] {
                      ai::GameLogic* logic = ai::GetGameLogic();
                      if (!logic || !logic->levelRunning || !Named("crate")) return false;
                      cvars::timer_fixedstep.SetInt(1);
                      cvars::timer_fixedvalue.SetFloat(0.05f);
                      plat::SeedRandom(1);
                      return true;
                  }},
                 {"two hits", 600, hitsAt(2)},
                 {"the crate and the camera", 1,
                  [seen] {
                      ai::BaseEntity* crate = Named("crate");
                      Reportf("CRATE rests %s, passed the player clip %s",
                              crate->GetPos().y > 0.5f && crate->GetPos().y < 2.0f ? "on the floor" : "elsewhere",
                              seen->lowestCrate < 5.0f ? "yes" : "no");
                      Reportf("HUD %d '%s'", seen->hudMessages, seen->hudText.c_str());
                      Reportf("HEALTH 20 %g %g, %.2f s apart", double(seen->hits[0].second),
                              double(seen->hits[1].second), double(seen->hits[1].first - seen->hits[0].first));
                      const rend::Camera* camera = rend::GetActiveCamera();
                      ai::BaseEntity* cam = Named("levelCam");
                      const float at = camera && cam ? (camera->position - cam->GetPos()).Length() : -1.0f;
                      // The horizontal angle of the view's vertical one, by
                      // the cameras' fixed ratio.
                      const double horizontal =
                          camera ? 2.0 * std::atan(std::tan(double(camera->fov) / 2.0) / 0.625) * 180.0 / M_PI : -1.0;
                      Reportf("CAMERA at levelCam %s, fov %.1f", at >= 0.0f && at < 1e-3f ? "yes" : "no", horizontal);
                      Reportf("REVERB %g", double(SoundSystem::Get() ? SoundSystem::Get()->GetReverbLevel() : -1.0f));
                      return true;
                  }},
                 {"save", 1,
                  [seen] {
                      seen->timerAtSave[0] = seen->hurtTimer;
                      Post(kMsgSaveGame);
                      return true;
                  }},
                 {"the next tick", 1,
                  [seen] {
                      seen->timerAtSave[1] = seen->hurtTimer;
                      return true;
                  }},
                 {"a hit after the save", 600, hitsAt(3)},
                 {"load", 1,
                  [seen, starts] {
                      Reportf("SAVED, then %g %.2f s later", double(seen->hits[2].second),
                              double(seen->hits[2].first - seen->hits[1].first));
                      *starts = seen->levelStarts;
                      Post(kMsgLoadGame);
                      return true;
                  }},
                 {"loaded", 600,
                  [seen, starts] {
                      ai::BaseEntity* crate = Named("crate");
                      if (seen->levelStarts == *starts || !crate) return false;
                      seen->lastHealth = seen->loadedHealth = crate->GetHealth();
                      seen->loadedTimer = seen->hurtTimer;
                      seen->loadedAt = GameClock::gameTime;
                      seen->hitsBeforeLoad = seen->hits.size();
                      return true;
                  }},
                 {"a hit after the load", 600, [seen] { return seen->hits.size() > seen->hitsBeforeLoad; }},
                 {"after the load", 1, [seen] {
                      const auto& hit = seen->hits.back();
                      const bool kept = std::fabs(seen->loadedTimer - seen->timerAtSave[0]) < 1e-4f ||
                                        std::fabs(seen->loadedTimer - seen->timerAtSave[1]) < 1e-4f;
                      // The hit comes when the loaded timer has run out: on
                      // the tick that takes it to 0 or below.
                      const float waited = hit.first - seen->loadedAt;
                      const bool onTime = waited >= seen->loadedTimer - 0.051f && waited <= seen->loadedTimer + 0.051f;
                      Reportf("LOADED health %g, timer kept %s; next hit %g %s", double(seen->loadedHealth),
                              kept ? "yes" : "no", double(hit.second), onTime ? "on time" : "off time");
                      if (!kept || !onTime)
                          Reportf("TIMES save %g/%g loaded %g waited %g", double(seen->timerAtSave[0]),
                                  double(seen->timerAtSave[1]), double(seen->loadedTimer), double(waited));
                      return true;
                  }}})();
        },
        300);
    const std::string log = ReadFile(UserFolder() / "game.log");
    ASSERT_EQ(r.exitCode, 0) << ReadFile(out) << OutputTail(r) << log;
    EXPECT_EQ(Lines(ReadFile(out)), (std::vector<std::string>{"CRATE rests on the floor, passed the player clip yes",
                                                              "HUD 1 'The crate is in'", "HEALTH 20 15 10, 0.50 s apart",
                                                              "CAMERA at levelCam yes, fov 90.0", "REVERB 1",
                                                              "SAVED, then 5 0.50 s later",
                                                              "LOADED health 10, timer kept yes; next hit 5 on time",
                                                              "DONE"}))
        << log;
    // No errors from the level entities' code.
    for (const std::string& line : Lines(r.output + log))
        EXPECT_FALSE(line.find("[ERROR]") != std::string::npos && line.find("src/level/") != std::string::npos) << line;
}

}  // namespace
}  // namespace vk2::game_test
