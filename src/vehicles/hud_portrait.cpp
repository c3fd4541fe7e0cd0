// HudPortrait: the head in the HUD that reacts to the race's events with
// short animations, some in a spoken variant.
#include <algorithm>

#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/race_entities.h"

namespace vk2::ai {

// Turns race events into animations of a head. Events collect as bits in a shared field; Think
// lets ChooseReaction pick one when the head is free, then clears the one-shot bits and updates a
// smoothed reaction to braking and acceleration. Commands embedded in the animations come back
// through HandleFrameCommand, which limits how often the head speaks and shows info texts.
ClassInfo* HudPortrait::s_record = nullptr;

namespace {

constexpr float kSpeechInterval = 5.0f;
constexpr float kReactionSpeed = 5.555556f;  // 20 km/h
constexpr uint32_t kSpeechCommand = 1;
constexpr uint32_t kInfoTextCommand = 40;

float Random01() { return float(plat::Random()) / float(plat::kRandMax); }

void ShowInfoTextById(const char* text) {
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI")) return;
    ScriptDict fn;
    if (!ui.GetFunction(fn, "ShowInfoTextById") || !ui.BeginCall("ShowInfoTextById")) return;
    ui.PushString(text);
    ui.Call();
}

}  // namespace

HudPortrait* HudPortrait::Cast(BaseEntity* e) {
    return e && s_record && e->IsKindOf(*s_record) ? static_cast<HudPortrait*>(e) : nullptr;
}

HudPortrait::HudPortrait() {
    if (s_record) SetClassInfo(s_record);
}

void HudPortrait::Spawn(const ScriptDict& def) {
    PhantomEntity::Spawn(def);
    if (!def.IsValid()) return;
    struct Key {
        const char* name;
        float* value;
    } const keys[] = {{"damage_taken_probability", &damageTakenProbability},
                      {"crit_taken_probability", &critTakenProbability},
                      {"crit_done_probability", &critDoneProbability},
                      {"kill_enemy_probability", &killEnemyProbability},
                      {"kill_human_probability", &killHumanProbability},
                      {"kill_traffic_probability", &killTrafficProbability},
                      {"bonus_probability", &bonusProbability}};
    // Values read from the definition are held to the range 0 to 1.
    for (const Key& k : keys)
        if (def.GetFloat(k.name, *k.value)) *k.value = std::clamp(*k.value, 0.0f, 1.0f);
}

// The order of the tests is the priority: turns first, then crash, evil and peace without a chance
// roll, then the events that depend on a probability. A result of 0 means no reaction.
int HudPortrait::ChooseReaction(bool& looped) {
    using namespace PortraitEvents;
    looped = false;
    auto spoken = [](const char* withSpeech, const char* without) {
        return rend::GetActivityId(Random01() < cvars::cl_headSpeechProbability.GetFloat() ? withSpeech : without);
    };
    if (events & kRotLeft) return looped = true, rend::GetActivityId("ROT_LEFT");
    if (events & kRotRight) return looped = true, rend::GetActivityId("ROT_RIGHT");
    if (events & kCrash) return spoken("CRASH_SOUND", "CRASH");
    if (events & kEvil) return spoken("EVIL_SOUND", "EVIL");
    if (events & kPeace) return spoken("PEACE_SOUND", "PEACE");
    struct Chance {
        uint32_t bit;
        float probability;
        const char* withSpeech;
        const char* without;
    } const chances[] = {
        {kDamageTaken, damageTakenProbability, "PAIN", nullptr},
        {kCritTaken, critTakenProbability, "PAIN2", "PAIN1"},
        {kCritDone, critDoneProbability, "CRIT_DONE_SOUND", "CRIT_DONE"},
        {kKillEnemy, killEnemyProbability, "KILL_ENEMY_SOUND", "KILL_ENEMY"},
        {kKillHuman, killHumanProbability, "KILL_HUMAN_SOUND", "KILL_HUMAN"},
        {kKillTraffic, killTrafficProbability, "KILL_TRAFFIC_SOUND", "KILL_TRAFFIC"},
        {kBonus, bonusProbability, "BONUS_SOUND", "BONUS"},
    };
    for (const Chance& c : chances) {
        // A failed roll moves on to the next event, so a less important one can still win. A
        // probability of 0 never passes, since no roll is below 0.
        if (!(events & c.bit) || !(Random01() < c.probability)) continue;
        return c.without ? spoken(c.withSpeech, c.without) : rend::GetActivityId(c.withSpeech);
    }
    return 0;
}

void HudPortrait::Think() {
    const float dt = GameClock::delta;
    if (active) {
        const int current = GetCurrentActivity();
        // A running reaction is not interrupted; a new one is chosen only during activity 0 or 1
        // or after the current one is done.
        if (current == 0 || current == 1 || IsActivityDone()) {
            bool looped = false;
            const int next = ChooseReaction(looped);
            if (next > 0) PlayActivity(next, looped);
            else if (IsActivityDone()) PlayActivity(1, true);
        }
        // One-shot events are cleared even if a running animation kept them from being looked at,
        // so they are lost rather than queued.
        events &= ~PortraitEvents::kOneShot;
        // The step is a divisor below, so a frame without elapsed time is skipped.
        if (dt != 0.0f) {
            const Vec3 v = GetVelocity();
            const Vec3 facing = GetDirection();
            // Only forward speed above the threshold counts: 15 gives about 9.44, while slow or
            // backward movement gives 0.
            const float m = std::max(0.0f, v.x * facing.x + v.y * facing.y + v.z * facing.z - kReactionSpeed);
            // Positive when slowing down: a loss of 0.25 in a step of 0.05 gives 0.25 / 0.5 = 0.5.
            // The next line moves speedReaction by 4 * dt of the gap, here a fifth, so from 0 to
            // 0.1.
            const float t = std::clamp((lastSpeed - m) / (dt * 10.0f), -1.0f, 1.0f);
            speedReaction += (t - speedReaction) * dt * 4.0f;
            lastSpeed = m;
        }
    } else {
        UpdateActivity(1, true);
    }
    AnimatedEntity::Think();
}

void HudPortrait::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    if (command.command == kSpeechCommand) {
        // A speech command that comes too early is dropped whole and does not restart the
        // interval: after speech at 10, one at 13 is ignored and one at 15 passes on to the base
        // class.
        if (GameClock::gameTime - lastSpeechTime < kSpeechInterval) return;
        lastSpeechTime = GameClock::gameTime;
    } else if (command.command == kInfoTextCommand) {
        if (command.text && *command.text) ShowInfoTextById(command.text);
        return;
    }
    AnimatedEntity::HandleFrameCommand(command, offset);
}

}  // namespace vk2::ai
