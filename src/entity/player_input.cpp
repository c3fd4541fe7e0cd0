/*
 * Turns what a player's record holds (key bits, pad copy, one-shot actions) into the control
 * values of the vehicle it names by handle. SamplePad refreshes the pad copy; ApplyInput carries
 * out the actions and then writes steering, throttle, flags and aim through VehicleControls. For a
 * networked player WriteSnapshot packs the record and ReadSnapshot unpacks it in the same bit
 * order, so the two must change together. GetControlledVehicle looks the handle up afresh on each
 * use, so no pointer to a vehicle is kept in the record.
 */
#include "entity/player_input.h"

#include <cmath>
#include <cstdlib>

#include "app/input/input_devices.h"
#include "core/net/bit_stream.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "platform/input/gamepads.h"

namespace vk2::ai {

namespace {

// What is left of the stick's range beyond this, 32767 - 7849 = 24918 to the right and 32768 -
// 7849 = 24919 to the left, gives the divisors used below.
constexpr int kDeadZone = 7849;
constexpr uint8_t kTriggerDeadZone = 25;
constexpr float kRadToDeg = 57.29577951308232f;

bool IsLiveDrivenVehicle(PlayerDrivenVehicle* v, BaseEntity* e)
{
    return v && e && v->Controls().playerDriven && !e->HasFlag(EntityFlags::kDead);
}

// The throttle of the triggers; `keep` when neither is pressed.
float TriggerThrottle(const PlayerInputRecord& r, PlayerDrivenVehicle& v, float stillSpeed, float keep)
{
    const bool left = r.leftTrigger > kTriggerDeadZone, right = r.rightTrigger > kTriggerDeadZone;
    if (right && !left)
        return TriggerValue(r.rightTrigger);
    if (left && !right)
        return -TriggerValue(r.leftTrigger);
    // Both triggers together work against the motion: at a forward speed of 5 the throttle is
    // minus the left trigger's value, at -5 it is plus the right's. Within stillSpeed it is 0,
    // since pushing on would set the vehicle moving the other way.
    if (left && right) {
        const float speed = v.ForwardSpeed();
        if (std::fabs(speed) <= stillSpeed)
            return 0.0f;
        return speed > 0.0f ? -TriggerValue(r.leftTrigger) : TriggerValue(r.rightTrigger);
    }
    return keep;
}

void WriteFlagsAndAim(const PlayerInputRecord& r, PlayerDrivenVehicle& v)
{
    VehicleControls& c = v.Controls();
    c.keyFlag6 = (r.keyBits & KeyBit::kHeld6) != 0;
    c.keyFlag7 = (r.keyBits & KeyBit::kHeld7) != 0;
    c.button0 = (r.buttonBits & ButtonBit::kHeldSound) != 0;
    // Done on each write while the button is up, not just at the moment of release, so no earlier
    // button state has to be kept.
    if (!c.button0)
        v.StopSoundsWithId(kVehicleHeldSound);
    c.aimDegrees = r.aimAngle * kRadToDeg;
    c.button2 = (r.buttonBits & ButtonBit::kHeld2) != 0;
}

void RunActions(PlayerInputRecord& r, PlayerDrivenVehicle* v, BaseEntity* e)
{
    if (IsLiveDrivenVehicle(v, e)) {
        if (r.actionBits & ActionBit::kToggleSwitch)
            v->Controls().switchOn = !v->Controls().switchOn;
        GameplayRules* rules = GetGameplayRules();
        const int slot = GetPlayerSlotOfEntity(e);
        if (rules && slot >= 0) {
            if (r.actionBits & ActionBit::kWantRespawn)
                rules->PlayerWantRespawn(slot);
            if (r.actionBits & ActionBit::kRequestRespawn)
                rules->RequestRespawn(slot);
            // The sign picks the loop: 2 steps call OnTab(slot, 0) twice, -2 steps call
            // OnTab(slot, 1) twice, and 0 calls nothing.
            for (int i = r.wheelSteps; i > 0; --i)
                rules->OnTab(slot, 0);
            for (int i = r.wheelSteps; i < 0; ++i)
                rules->OnTab(slot, 1);
        }
    }
    // Cleared even when no live vehicle took them, so that an old press does not fire once the
    // player drives again.
    r.actionBits = 0;
    r.wheelSteps = 0;
}

}  // namespace

void PlayerInputRecord::ClearPad()
{
    buttons = 0;
    leftTrigger = rightTrigger = 0;
    leftX = leftY = rightX = rightY = 0;
}

// padIndex, source and vehicle survive, so the player keeps its device and stays attached.
void PlayerInputRecord::ClearInput()
{
    ClearPad();
    keyBits = buttonBits = actionBits = 0;
    wheelSteps = 0;
    aimAngle = 0.0f;
}

// This also drops the vehicle handle without telling the vehicle; AttachVehicle with null is the
// call that lowers its player-driven flag.
void InitRecord(PlayerInputRecord& record) { record = PlayerInputRecord{}; }

float DeadZoneStick(int16_t v)
{
    // Widened to int because the absolute value of -32768 does not fit 16 bits. The separate
    // divisors let both ends reach exactly 1: 32767 gives 24918 / 24918, -32768 gives -24919 /
    // 24919.
    const int d = std::abs(int(v)) - kDeadZone;
    if (d <= 0)
        return 0.0f;
    return v < 0 ? -float(d) / 24919.0f : float(d) / 24918.0f;
}

// The threshold is subtracted, so the value rises from zero without a jump: 26 gives 1 / 230 and
// 255 gives 230 / 230.
float TriggerValue(uint8_t t) { return t <= kTriggerDeadZone ? 0.0f : float(t - kTriggerDeadZone) / 230.0f; }

int GetPlayerSlotOfEntity(const BaseEntity* entity)
{
    // An entity without a handle is no slot's (the handle form answers -1).
    return entity ? GetPlayerSlotOfEntity(entity->GetHandle()) : -1;
}

PlayerDrivenVehicle* AsDrivenVehicle(BaseEntity* e)
{
    const ClassInfo* vehicleClass = FindClassInfo("Vehicle");
    if (!e || !vehicleClass || !e->IsKindOf(*vehicleClass))
        return nullptr;
    // A cast across the hierarchy: the control interface does not derive from BaseEntity, so it is
    // found only when the entity's real class has both as bases.
    return dynamic_cast<PlayerDrivenVehicle*>(e);
}

PlayerDrivenVehicle* GetControlledVehicle(const PlayerInputRecord& record, BaseEntity** out)
{
    if (out)
        *out = nullptr;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container && record.vehicle != kNoEntity ? container->GetEntity(record.vehicle) : nullptr;
    PlayerDrivenVehicle* v = AsDrivenVehicle(e);
    if (v && out)
        *out = e;
    return v;
}

BaseEntity* GetLocalDrivenVehicle()
{
    GameLogic* logic = GetGameLogic();
    BaseEntity* e = nullptr;
    if (logic)
        GetControlledVehicle(logic->controllers[0], &e);
    return e;
}

void AttachVehicle(PlayerInputRecord& record, BaseEntity* vehicle)
{
    // The record names its vehicle before the vehicle hears of the change,
    // so that a vehicle attaching itself from SetPlayerDriven finds it done.
    PlayerDrivenVehicle* old = GetControlledVehicle(record);
    const EntityHandle handle = vehicle ? vehicle->GetHandle() : kNoEntity;
    // Attaching the same vehicle again must not run it through a detach and an attach; only a
    // lowered flag is raised again.
    if (old && record.vehicle == handle) {
        if (!old->Controls().playerDriven)
            old->SetPlayerDriven(true);
        return;
    }
    record.vehicle = handle;
    if (old)
        old->SetPlayerDriven(false);
    if (PlayerDrivenVehicle* v = GetControlledVehicle(record))
        v->SetPlayerDriven(true);
}

void SamplePad(PlayerInputRecord& r)
{
    BaseEntity* e = nullptr;
    PlayerDrivenVehicle* v = GetControlledVehicle(r, &e);
    if (IsLiveDrivenVehicle(v, e) && v->IsControlBlocked())
        r.buttonBits &= uint8_t(~ButtonBit::kHeld2);
    InputDevices* devices = GetInputDevices();
    // Cleared before the checks below, so a keyboard player or an unplugged pad is left with
    // centred sticks instead of the last state seen.
    r.ClearPad();
    r.aimAngle = 0.0f;
    if (r.source == kInputKeyboard || r.padIndex < 0 || r.padIndex >= plat::kMaxPads || !devices ||
        devices->PadResult(r.padIndex) == plat::kPadNotConnected)
        return;
    const plat::GamepadState& pad = devices->Pad(r.padIndex);
    r.buttons = pad.buttons;
    r.leftTrigger = pad.leftTrigger;
    r.rightTrigger = pad.rightTrigger;
    r.leftX = pad.thumbLX;
    r.leftY = pad.thumbLY;
    r.rightX = pad.thumbRX;
    r.rightY = pad.thumbRY;
    r.aimAngle = AimAngleOf(r.rightX, r.rightY);
}

float AimAngleOf(int16_t rightX, int16_t rightY)
{
    const float x = DeadZoneStick(rightX), y = DeadZoneStick(rightY);
    const float length = std::sqrt(x * x + y * y);
    // This test also keeps a zero length out of the division below.
    if (length <= 0.75f)
        return 0.0f;
    // The angle is measured from stick up: up gives 0, full right acos(0) = 1.57, down 3.14. acos
    // cannot tell left from right, so the sign of x does.
    const float angle = std::acos(y / length);
    return x < 0.0f ? -angle : angle;
}

void ApplyInput(PlayerInputRecord& r, bool withActions)
{
    BaseEntity* e = nullptr;
    PlayerDrivenVehicle* v = GetControlledVehicle(r, &e);
    if (withActions)
        RunActions(r, v, e);
    if (!IsLiveDrivenVehicle(v, e))
        return;
    VehicleControls& c = v->Controls();
    // A remote record is steered by stick and triggers alone; its direction keys are not
    // consulted, and with no trigger pressed the throttle falls to 0.
    if (r.source == kInputRemote) {
        c.steer = DeadZoneStick(r.leftX);
        c.throttle = TriggerThrottle(r, *v, 1.0f, 0.0f);
        WriteFlagsAndAim(r, *v);
        return;
    }
    const bool left = r.keyBits & KeyBit::kLeft, right = r.keyBits & KeyBit::kRight;
    float steer = 0.0f;
    if (left && right)
        steer = (r.keyBits & KeyBit::kRightAfterLeft) ? -1.0f : 1.0f;
    else if (left)
        steer = -1.0f;
    else if (right)
        steer = 1.0f;
    const bool forward = r.keyBits & KeyBit::kForward, back = r.keyBits & KeyBit::kBack;
    float throttle = 0.0f;
    if (forward && back)
        throttle = (r.keyBits & KeyBit::kForwardAfterBack) ? 1.0f : -1.0f;
    else if (forward)
        throttle = 1.0f;
    else if (back)
        throttle = -1.0f;
    if (r.source == kInputPad) {
        // Here the key throttle is the value kept when neither trigger is pressed, and likewise
        // the key steering stands until the stick leaves its dead zone.
        throttle = TriggerThrottle(r, *v, 0.5f, throttle);
        const int x = r.leftX;
        if (std::abs(x) > kDeadZone)
            steer = float(x < 0 ? -1 : 1) * float(std::abs(x) - kDeadZone) / 24919.0f;
    }
    c.steer = steer;
    c.throttle = throttle;
    WriteFlagsAndAim(r, *v);
}

bool IsLookBackHeld(const PlayerInputRecord& r)
{
    return (r.buttonBits & ButtonBit::kLookBack) ||
           (r.source != kInputKeyboard && (r.buttons & plat::kPadRightThumb));
}

bool WriteSnapshot(PlayerInputRecord& r, net::BitStream& s)
{
    // Three bytes-and-float groups make 8 + 8 + 32 + 8 + 8 + 16 = 80 bits; 8 key bits and 4 single
    // bits bring them to the 92 that ReadSnapshot asks for.
    s.WriteByte(uint8_t(r.wheelSteps));
    s.WriteByte(uint8_t(r.source));
    s.WriteFloat(r.aimAngle);
    s.WriteByte(r.leftTrigger);
    s.WriteByte(r.rightTrigger);
    s.WriteInt16(uint16_t(r.leftX));
    for (int i = 0; i < 8; ++i)
        s.WriteBit((r.keyBits >> i) & 1u);
    s.WriteBit(r.buttonBits & ButtonBit::kHeldSound);
    s.WriteBit(r.buttonBits & ButtonBit::kHeld2);
    // Action bit 0 stays with the server's own record.
    s.WriteBit(r.actionBits & ActionBit::kWantRespawn);
    s.WriteBit(r.actionBits & ActionBit::kToggleSwitch);
    // Taken before the clearing below. Action bit 0 counts here although it is not written.
    const bool pending = r.wheelSteps != 0 || r.actionBits != 0;
    r.wheelSteps = 0;
    r.actionBits = 0;
    return pending;
}

bool ReadSnapshot(PlayerInputRecord& r, net::BitStream& s)
{
    if (s.BitsLeft() < kPlayerInputSnapshotBits)
        return false;
    // Everything is read into locals and the position is remembered, so a failed read can rewind
    // the stream and leave the record as it was.
    const int start = s.ReadPosition();
    uint8_t wheel = 0, source = 0, lt = 0, rt = 0;
    uint16_t lx = 0;
    float aim = 0.0f;
    bool ok = s.ReadByte(wheel) && s.ReadByte(source) && s.ReadFloat(aim) && s.ReadByte(lt) && s.ReadByte(rt) &&
              s.ReadInt16(lx);
    uint8_t keys = 0;
    for (int i = 0; ok && i < 8; ++i)
        keys |= uint8_t(s.ReadBit() ? 1u << i : 0u);
    const bool b0 = s.ReadBit(), b2 = s.ReadBit(), a1 = s.ReadBit(), a2 = s.ReadBit();
    if (!ok || !s.ReadOk() || !std::isfinite(aim)) {
        s.SetReadPosition(start);
        return false;
    }
    r.wheelSteps = int8_t(wheel);
    r.source = int8_t(source);
    r.aimAngle = aim;
    r.leftTrigger = lt;
    r.rightTrigger = rt;
    r.leftX = int16_t(lx);
    r.keyBits = keys;
    // Only the two carried button bits are replaced; kLookBack keeps its local value.
    r.buttonBits = uint8_t((r.buttonBits & ~(ButtonBit::kHeldSound | ButtonBit::kHeld2)) |
                           (b0 ? ButtonBit::kHeldSound : 0) | (b2 ? ButtonBit::kHeld2 : 0));
    // ORed in, so that an action from an earlier snapshot not yet consumed by RunActions is not
    // lost when the next one arrives without it.
    r.actionBits |= uint8_t((a1 ? ActionBit::kWantRespawn : 0) | (a2 ? ActionBit::kToggleSwitch : 0));
    return true;
}

}  // namespace vk2::ai
