// The vehicle's debug overlay: the AI view, the local player's text block,
// part health, wheel contacts and geometry, and per-wheel numbers. It only
// reads the vehicle; text goes through the debug text, shapes through the
// render system's debug drawing.
#include <algorithm>
#include <cmath>

#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "physics/physics_object.h"
#include "physics/physics_vehicle.h"
#include "render/commands/debug_draw.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"

namespace vk2::ai {
namespace {

constexpr float kKmh = 3.6f;
constexpr float kRadPerSecToRpm = 9.549296f;
// The body part slots the parts view draws as boxes.
constexpr int kBodyPartSlots[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21, 25};

const char* YesNo(bool b) { return b ? "true" : "false"; }

// Packs to 0xAARRGGBB with full alpha. Adding 0.5 rounds to the nearest step, as the cast cuts
// off: 0.5 becomes 127.5, then 128, or 0x80.
uint32_t Opaque(const Vec3& c) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | (byte(c.x) << 16) | (byte(c.y) << 8) | byte(c.z);
}

const char* const kSlideTexts[] = {"^2No oversteer", "^1Understeer: Car continuing forward",
                                   "^1Oversteer Case 1: Rear-end snapping out", "^1Oversteer Case 2: Spinning-out"};

}  // namespace

uint32_t VehiclePartDebugColour(float health, float maxHealth) {
    // A part without a maximum has no ratio to show.
    if (!(maxHealth > 0.0f)) return 0xAAFFFFFFu;
    // Clamping keeps a part with health above its maximum or below zero at an end colour.
    return LerpColor(0xAA00FF00u, 0xAAFF0000u, std::clamp(health / maxHealth, 0.0f, 1.0f));
}

// Draws the base class's view first, then its own. The path, the AI part, the player's block and
// part health also work without a physics vehicle, so pv is tested at each use there; the wheel
// views come after the early return on a null pv. The path has no switch of its own and is drawn
// whenever it is not empty.
void Vehicle::DrawDebug() {
    Wheeled::DrawDebug();
    PhysicsVehicle* pv = GetPhysicsVehicle();
    const Vec3 pos = GetPos();
    const Vec3 forward = GetDirection();

    // 1-2. The AI's path and target.
    if (!aiPath.Empty()) {
        rend::DebugDrawLine(pos + Vec3(0, 2, 0), aiPath.Next().Position(), 0xFF0000FFu);
        aiPath.DebugDraw(0xFF0000FFu);
    }
    if (cvars::veh_aiDebug.GetInt() != 0) {
        rend::DebugDrawPoint(goalPoint, 0.5f, 1.0f, 0xFFFFFF00u);
        if (!aiPath.Empty()) {
            Vec3 dir;
            // The line shows the steered direction: forward turned by the physics steering angle,
            // or straight ahead without a physics vehicle.
            RotateAroundY(dir, forward, pv ? pv->steerAngle : 0.0f);
            rend::DebugDrawLine(pos, pos + dir * 10.0f, 0x800000FFu);
        }
        Vec3 screen;
        // The depth test drops a point behind the camera, which could otherwise still project to a
        // place on the screen.
        if (WorldToScreen(pos, screen) && screen.z > 0.0f) {
            DebugText::Printf(screen.x, screen.y, "^2vel:   %0.2f / %0.2f", forwardSpeed * kKmh, 0.0);
            DebugText::Printf(screen.x, screen.y + 10.0f, "^2throt: %0.4f", throttle);
            DebugText::Printf(screen.x, screen.y + 20.0f, "^2steer: %0.4f", steering);
            DebugText::Printf(screen.x, screen.y + 30.0f, "^2stuck: %s", YesNo(stuck));
        }
    }

    // 3. The local player's block.
    const GameLogic* logic = GetGameLogic();
    if (logic && logic->GetPlayerEntity(0) == this) {
        const float x = 10.0f;
        const float motorRpm = motor.rpmFraction;
        const int motorGear = motor.gear;
        // The first rpm comes from physics, the one in brackets from the motor's own fraction. 100
        // rad/s shows as 954.93, and a fraction of 0.5 as 3750. Without a physics vehicle the
        // first is a fixed 1000.
        DebugText::Printf(x, 260.0f, "^2engine rpm : %0.2f (%0.2f)",
                          pv ? pv->engineSpeed * kRadPerSecToRpm : 1000.0f, motorRpm * 7500.0f);
        DebugText::Printf(x, 270.0f, "^2gear       : %d (%d)", pv ? pv->gear : 0, motorGear);
        DebugText::Printf(x, 290.0f, "^2upgrades   : b %d, e %d, c %d", bodyGrade, engineGrade, chassisGrade);
        // y holds the last line printed, and each line moves it down by 10 before printing, so an
        // optional line that is left out leaves no gap.
        float y = 290.0f;
        if (teamId != 0) DebugText::Printf(x, y += 10.0f, "^2teamId     : %d", teamId);
        // Each of the low five bits shows as its number counted from 1: awards of 5, which is bits
        // 0 and 2, lists 1 and 3.
        if (awards != 0)
            DebugText::Printf(x, y += 10.0f, "^2awards     : %s%s%s%s%s", (awards & 1) ? "1, " : "",
                              (awards & 2) ? "2, " : "", (awards & 4) ? "3, " : "", (awards & 8) ? "4, " : "",
                              (awards & 16) ? "5, " : "");
        if (pv)
            DebugText::Printf(x, y += 10.0f, "^2applied kit: spd %d acc %d bst %d ofr %d drb %d", appliedKit.spd,
                              appliedKit.acc, appliedKit.bst, appliedKit.ofr, appliedKit.drb);
        y += 10.0f;
        PhysicsObject* body = GetPhysicsObject();
        DebugText::Printf(x, y += 10.0f, "^1throttle  : %0.2f", throttle);
        DebugText::Printf(x, y += 10.0f, "^1steering  : %0.2f", steering);
        DebugText::Printf(x, y += 10.0f, "^1handbrake : %s", YesNo(handbrake));
        DebugText::Printf(x, y += 10.0f, "^1sleeping  : %s", YesNo(body && body->IsSleeping()));
        // Speed is taken along the vehicle's nose, so reversing shows as negative and a pure
        // sideways slide as about zero.
        DebugText::Printf(x, y += 10.0f, "^1speed     : %0.2f", velocity.Dot(forward) * kKmh);
        DebugText::Printf(x, y += 10.0f, "^1boost     : %s", YesNo(boostRequested));
        DebugText::Printf(x, y += 10.0f, "^1fuel      : %.2f %s", boostFuel, boostLocked ? "empty" : "");
        DebugText::Printf(x, y += 10.0f, "^1handicap  : %.2f", GetEffectiveHandicap());
        // The text colour is shared state, so it is saved here and put back after the three lines
        // that change it. The clean values run the other way from the labels: a dustClean of 0.75
        // shows as 0.25.
        const uint32_t saved = DebugText::TextColour();
        DebugText::TextColour() = Opaque(dustColor);
        DebugText::Printf(x, y += 10.0f, "dust_int  : %0.2f", 1.0f - dustClean);
        DebugText::TextColour() = Opaque(mudColor);
        DebugText::Printf(x, y += 10.0f, "muddy_int : %0.2f", 1.0f - mudClean);
        DebugText::TextColour() = 0xFFFFFFFFu;
        DebugText::Printf(x, y += 10.0f, "drench_int: %0.2f", 1.0f - drenchClean);
        DebugText::TextColour() = saved;
        float frontSlip = 0.0f, rearSlip = 0.0f;
        if (pv) {
            // Wheels 0 and 1 are averaged as the front axle, 2 and 3 as the rear; slips of 0.2 and
            // 0.4 show as 0.30.
            frontSlip = 0.5f * (pv->wheels[0].sideSlip + pv->wheels[1].sideSlip);
            rearSlip = 0.5f * (pv->wheels[2].sideSlip + pv->wheels[3].sideSlip);
        }
        DebugText::Printf(x, y += 10.0f, "^1frontSlip: %0.2f  rearSlip: %0.2f", frontSlip, rearSlip);
        // The clamp keeps a slideClass outside 0 to 3 from reading past the four texts.
        DebugText::Printf(x, y += 10.0f, "%s", kSlideTexts[std::clamp(slideClass, 0, 3)]);
        if (airborne) DebugText::Printf(x, y += 10.0f, "^2jump");
        if (inWater) DebugText::Printf(x, y += 10.0f, "^2in water");
        if (weakness) DebugText::Printf(x, y += 10.0f, "^2weakness");
    }

    // 4. Part health.
    if (cvars::veh_dbgParts.GetInt() != 0) {
        for (int i = 0; i < kWheelCount; ++i) {
            BaseEntity* part = GetEntityByHandle(wheels[i].attached);
            if (!part || !part->HasFlag(EntityFlags::kDamageable)) continue;
            const VehiclePart* vp = VehiclePart::Cast(part);
            // An attached part that is not a VehiclePart has no hit radius to show, so 0.5 stands
            // in.
            rend::DebugDrawRadius(part->GetBoundsCenter(), vp ? vp->hitRadius : 0.5f,
                                  VehiclePartDebugColour(part->GetHealth(), part->GetMaxHealth()));
        }
        for (int slot : kBodyPartSlots) {
            BaseEntity* part = GetPart(slot);
            if (!part || !part->HasFlag(EntityFlags::kDamageable)) continue;
            Vec3 lo, hi;
            part->GetLocalBounds(lo, hi);
            // The bounds are local, so the box needs the part's own world transform to turn with
            // it.
            rend::DebugDrawBox(rend::DebugBox{lo, hi}, part->GetWorldTransform(),
                               VehiclePartDebugColour(part->GetHealth(), part->GetMaxHealth()));
        }
    }

    // The wheel loops below read pv->wheels without a test, so this return has to stay ahead of
    // them.
    if (!pv) return;
    // 5-6. Contacts and wheel geometry.
    for (int i = 0; i < kWheelCount; ++i) {
        const VehicleWheelInfo& w = pv->wheels[i];
        if (cvars::veh_dbgWheelContacts.GetInt() != 0) {
            if (w.inContact) rend::DebugDrawPoint(w.contactPoint, 0.02f, 1.0f, 0xFF0000u);
            // A waterPoint at the origin means the wheel has none.
            if (wheels[i].waterPoint.LengthSq() > 0.0f) rend::DebugDrawPoint(wheels[i].waterPoint, 0.02f, 1.0f, 0x7FFFu);
        }
        if (cvars::veh_dbgVisual.GetInt() != 0) {
            const Matrix44& m = GetWorldTransform();
            const Vec3 hard = m.TransformPoint(w.connectionPoint);
            const Vec3 down = m.TransformVector(w.direction);
            // The wheel centre lies along the suspension direction by the share of the rest length
            // left after compression: 0.3 at a compression of 0.25 gives 0.225.
            const Vec3 centre = hard + down * w.restLength * (1.0f - w.compression);
            rend::DebugDrawPoint(hard, 0.02f, 1.0f, 0xFF00u);
            rend::DebugDrawSphere(centre, w.radius, 0xFF00u);
            rend::DebugDrawLine(hard, centre, 0xFF00u);
            if (w.inContact) rend::DebugDrawLine(centre, w.contactPoint, 0xFF0000u);
        }
    }

    // 7. Per-wheel numbers.
    const int mode = cvars::veh_dbgData.GetInt();
    if (mode == 0) return;
    PhysicsObject* body = GetPhysicsObject();
    Vec3 com = pos;
    if (body) body->GetPosition(com);
    rend::DebugDrawSphere(com, 0.1f, 0xFFFF0000u);
    Vec3 screen;
    if (WorldToScreen(com, screen) && screen.z > 0.0f)
        DebugText::Printf(screen.x, screen.y, "velocity %.5f", -(velocity.Dot(forward) * kKmh));
    const Matrix44& m = GetWorldTransform();
    for (int i = 0; i < kWheelCount; ++i) {
        const VehicleWheelInfo& w = pv->wheels[i];
        const Vec3 hard = m.TransformPoint(w.connectionPoint);
        const Vec3 down = m.TransformVector(w.direction);
        const float length = w.restLength * (1.0f - w.compression);
        const Vec3 centre = hard + down * length;
        // This test stands before the colour is changed, so skipping a wheel cannot leave the
        // shared text colour altered.
        if (!WorldToScreen(centre, screen) || !(screen.z > 0.0f)) continue;
        const uint32_t saved = DebugText::TextColour();
        DebugText::TextColour() = w.blocked ? 0xFFFF0000u : 0xFF00FF00u;
        float y = screen.y;
        // Turning speed times radius is the speed at the tread: 50 rad/s at 0.35 m gives 17.5 m/s,
        // shown as 63.
        DebugText::Printf(screen.x, y, "kmh %.5f", w.spin * w.radius * kKmh);
        // Modes 1, 2 and 3 add their own lines; another value other than 0 shows just the speed
        // above and the length below.
        if (mode == 1) {
            DebugText::Printf(screen.x, y += 10.0f, "susp %.5f", length);
        } else if (mode == 2) {
            DebugText::Printf(screen.x, y += 10.0f, "x %.5f", centre.x);
            DebugText::Printf(screen.x, y += 10.0f, "y %.5f", centre.y);
            DebugText::Printf(screen.x, y += 10.0f, "z %.5f", centre.z);
            DebugText::Printf(screen.x, y += 10.0f, "r %.5f", w.radius);
        } else if (mode == 3) {
            DebugText::Printf(screen.x, y += 10.0f, "side %.5f", w.sideSlip);
            DebugText::Printf(screen.x, y += 10.0f, "fwd %.5f", w.forwardSlip);
        }
        // The colour goes back before the last text, so the length line does not take the wheel's
        // red or green. That line lands one step below whatever the mode printed last.
        DebugText::TextColour() = saved;
        rend::DebugDrawCapsule(hard, centre, 0.02f, 0xFFFFFF00u);
        DebugText::Printf(screen.x, y + 10.0f, "%.5f (%.5f)", length, w.restLength);
    }
}

}  // namespace vk2::ai
