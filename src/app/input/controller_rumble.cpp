/*
 * Holds a fixed table of running effects for each pad and mixes them into two motor speeds. The
 * other Add functions pick a pad or convert strengths and end in AddControllerRumble, which only
 * edits the table. The motors change when UpdateControllerRumble or ResetControllerRumble runs, so
 * an added effect is felt from the next update on.
 */
#include "app/input/controller_rumble.h"

#include "app/clock/game_clock.h"
#include "app/input/input_devices.h"
#include "core/console/cvar_table.h"
#include "platform/input/gamepads.h"


namespace vk2 {
namespace {

// Only the first count entries are live; what lies behind them is left over from earlier effects.
struct RumbleTable {
    int count = 0;
    RumbleEffect effects[kMaxRumbleEffects];
};

RumbleTable g_tables[kRumblePads];

bool ValidPad(int pad)
{
    return pad >= 0 && pad < kRumblePads;
}

}  // namespace

uint16_t RumbleSpeed(float strength)
{
    // Written as a negated test so that NaN, which fails every comparison, gives 0 too.
    if (!(strength > 0.0f))
        return 0;
    // Handled before the multiplication, so the conversion below cannot exceed 16 bits.
    if (strength >= 1.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int32_t>(strength * 65535.0f));
}

void AddControllerRumble(int pad, int id, float duration, uint16_t left, uint16_t right)
{
    if (!ValidPad(pad))
        return;
    RumbleTable& t = g_tables[pad];
    // Anonymous effects skip the search, so several can run side by side.
    if (id != -1) {
        for (int i = 0; i < t.count; ++i) {
            RumbleEffect& e = t.effects[i];
            if (e.id == id) {
                e.left = left;
                e.right = right;
                // The new time replaces the rest of the old one, so a refresh can also shorten an
                // effect.
                e.timeLeft = duration;
                return;
            }
        }
    }
    // Tested after the search, so a full pad can still refresh an id it already runs.
    if (t.count >= kMaxRumbleEffects)
        return;
    t.effects[t.count++] = RumbleEffect{id, duration, left, right};
}

void AddPadControllerRumble(int id, float strength, int pad, float duration)
{
    const uint16_t s = RumbleSpeed(strength);
    AddControllerRumble(pad, id, duration, s, s);
}

void AddPadControllerRumble2(int id, float rightStrength, int pad, float duration, float leftStrength)
{
    // The strengths arrive right before left and are swapped here into the left, right order of
    // the speeds.
    AddControllerRumble(pad, id, duration, RumbleSpeed(leftStrength), RumbleSpeed(rightStrength));
}

// The pad of the first or second player, -1 without one.
int PlayerPad(bool primary)
{
    const InputDevices* d = GetInputDevices();
    if (!d)
        return -1;
    return primary ? d->primaryPad : d->secondaryPad;
}

void AddPrimaryControllerRumble(int id, float strength, float duration)
{
    const int pad = PlayerPad(true);
    if (pad != -1)
        AddPadControllerRumble(id, strength, pad, duration);
}

void AddPrimaryControllerRumble2(int id, float rightStrength, float duration, float leftStrength)
{
    const int pad = PlayerPad(true);
    if (pad != -1)
        AddPadControllerRumble2(id, rightStrength, pad, duration, leftStrength);
}

// Passes the anonymous id, so each call adds another effect and refreshes none.
void AddSecondaryControllerRumble(float strength, float duration)
{
    const int pad = PlayerPad(false);
    if (pad != -1)
        AddPadControllerRumble(-1, strength, pad, duration);
}

void AddSecondaryControllerRumble2(int id, float rightStrength, float duration, float leftStrength)
{
    const int pad = PlayerPad(false);
    if (pad != -1)
        AddPadControllerRumble2(id, rightStrength, pad, duration, leftStrength);
}

void UpdateControllerRumble()
{
    UpdateControllerRumble(GameClock::realDelta, cvars::cl_rumble.GetInt() != 0);
}

void UpdateControllerRumble(float realDelta, bool rumbleOn)
{
    for (int pad = 0; pad < kRumblePads; ++pad) {
        RumbleTable& t = g_tables[pad];
        uint16_t left = 0, right = 0;
        int kept = 0;
        for (int i = 0; i < t.count; ++i) {
            // A copy, as survivors are moved down within the same array. kept never passes i, so
            // no unread entry is overwritten, and the order stays.
            RumbleEffect e = t.effects[i];
            if (e.left > left)
                left = e.left;
            if (e.right > right)
                right = e.right;
            // Ageing follows the mixing: an effect of 0.01 s still drives the motors once in a
            // frame of 0.03 s.
            e.timeLeft -= realDelta;
            if (e.timeLeft > 0.0f)
                t.effects[kept++] = e;
        }
        t.count = kept;
        // Effects age even with rumble off, so switching it on again resumes only what has time
        // left.
        if (rumbleOn)
            plat::SetPadVibration(pad, left, right);
        else
            plat::SetPadVibration(pad, 0, 0);
    }
}

void ResetControllerRumble()
{
    for (int pad = 0; pad < kRumblePads; ++pad) {
        g_tables[pad].count = 0;
        plat::SetPadVibration(pad, 0, 0);
    }
}

int GetRumbleEffectCount(int pad)
{
    return ValidPad(pad) ? g_tables[pad].count : 0;
}

// Points into the live table: only the first GetRumbleEffectCount entries count, and the next
// update may move them.
const RumbleEffect* GetRumbleEffects(int pad)
{
    return ValidPad(pad) ? g_tables[pad].effects : nullptr;
}

}  // namespace vk2
