// What the ground does to a vehicle and what the vehicle leaves on it: dust,
// mud and water on the body and parts, wheels that dip into water, the
// skidmarks behind the wheels, the cabin's steering, the blinking of a
// ghosted vehicle and the ground probe of each drawn frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/math/shared_math.h"
#include "entity/entity_helpers.h"
#include "entity/game_materials.h"
#include "entity/traces.h"
#include "physics/physics_object.h"
#include "physics/physics_types.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "world/decals/moving_decals.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// Turns ray traces under the car into its look and its wheels' water value. UpdateWaterProbe
// leaves each wheel's ground point and the car's inWater flag; UpdateDirt reads that flag when it
// soils or washes the body, and UpdateSkidmarks lays its decals at those ground points, so both
// work with whatever the last water probe left. The clean factors run from 1 (clean or dry) to 0
// (fully covered) and reach the parts through HandDirtToParts. The ghost blinking and the ground
// clearance share no state with these steps.
constexpr float k10Kmh = 2.777778f;
constexpr uint32_t kWaterGroupBit = 1u << 21;
// Bits 0 and 1 plus the water bit 21, so that one ray can report both the water and the ground
// beneath it.
constexpr uint32_t kWaterProbeMask = 0x200003u;
constexpr float kPi = 3.14159265f;

// Ignores the vehicle and everything bound to it.
class IgnoreVehicleFilter : public TraceFilter {
public:
    explicit IgnoreVehicleFilter(const BaseEntity* v) : m_vehicle(v) {}
    bool IsIgnored(BaseEntity* entity) const override { return entity && m_vehicle->IsAncestorOf(entity); }

private:
    const BaseEntity* m_vehicle;
};

Vec3 ColourOf(uint32_t argb) {
    return Vec3(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(argb & 0xFF) / 255.0f);
}

// Clamps each channel before rounding it to 8 bits (0.5 becomes 128), so that none spills into its
// neighbour. UpdateDirt compares the packed value to tell whether the ground's colour changed.
uint32_t PackColour(const Vec3& c) {
    auto b = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | (b(c.x) << 16) | (b(c.y) << 8) | b(c.z);
}

Vec3 Toward(const Vec3& from, const Vec3& to, float k) { return from + (to - from) * k; }
float Toward(float from, float to, float k) { return from + (to - from) * k; }

bool OnLandscape(const TraceResult& hit) {
    return hit.object && (hit.object->m_ownerFlags & OwnerFlags::kLandscape) != 0;
}

// The ground of a trace: its game material and colour (the landscape's mud
// colour on the landscape).
struct Ground {
    GameMaterial* material = nullptr;
    bool landscape = false;
    Vec3 colour;
    bool dust = false, muddy = false, drench = false;
};

// On the landscape the colour comes from the map at the wrapped position, and the material only
// tells which kinds of dirt apply. Elsewhere the material's own 0..255 colour is scaled to 0..1,
// the muddy one winning when both are set. Without a material no dirt flag is set.
Ground ReadGround(const TraceResult& hit) {
    Ground g;
    g.material = hit.count > 0 ? hit.material : nullptr;
    g.landscape = hit.count > 0 && OnLandscape(hit);
    if (!g.material) return g;
    const ScriptDict& t = g.material->GetTable();
    Vec3 dustColour, mudColour;
    g.dust = t.GetVec3("dust_color", dustColour);
    g.muddy = t.GetVec3("muddy_color", mudColour);
    g.drench = t.GetBoolDefault("drench", false);
    if (g.landscape) {
        if (const rend::Landscape* land = rend::GetLandscape()) {
            const Vec3 p = rend::Scene::WrapPosition(hit.point);
            g.colour = ColourOf(land->GetMudColorAt(p.x, p.z));
        }
    } else {
        if (g.dust) g.colour = dustColour * (1.0f / 255.0f);
        if (g.muddy) g.colour = mudColour * (1.0f / 255.0f);
    }
    return g;
}

// The water probe's ray: the nearest water hit and the nearest other hit.
class WaterRay : public RayHitCallback {
public:
    // Comparing distances makes the result independent of the order in which hits are reported; a
    // null object marks a kind not met yet.
    void Report(const RayHit* hit) override {
        if (!hit || !hit->object) return;
        if (hit->object->GetGroup() & kWaterGroupBit) {
            if (!water.object || hit->distance < water.distance) water = *hit;
        } else if (!ground.object || hit->distance < ground.distance) {
            ground = *hit;
        }
    }
    RayHit water;
    RayHit ground;
};

}  // namespace

void SetVehiclePartDirt(BaseEntity* part, const Vec3& mud, const Vec3& dust, const Vec3& clean) {
    if (VehiclePart* p = VehiclePart::Cast(part)) p->SetDirt(clean, dust, mud);
}

void Vehicle::HandDirtToParts() {
    for (EntityHandle h : parts) {
        BaseEntity* part = GetEntityByHandle(h);
        if (!part) continue;
        // The order matters: x is dust, y is mud and z is drench, handed on as the part's clean
        // factors.
        SetVehiclePartDirt(part, mudColor, dustColor, Vec3(dustClean, mudClean, drenchClean));
    }
}

void Vehicle::UpdateDirt() {
    const float dt = GameClock::delta;
    // The dirt gained in a frame grows with speed, from nothing at 10 km/h to the full dt at about
    // 30.6 m/s. At 16.67 m/s the factor is (16.67 - 2.78) * 0.036 = 0.5, so a frame of 0.02 s
    // counts as 0.01 s.
    const float rate = std::clamp((velocity.Length() - k10Kmh) * 0.036f, 0.0f, 1.0f) * dt;
    if (rate == 0.0f) {
        // A slow car picks nothing up but still dries by the clock. Without the test on dt, a
        // frame of no length with drenchTimer at 0 would take the factor 1 and dry the car at
        // once.
        if (!wasDrenched && dt != 0.0f)
            drenchClean += (1.0f - drenchClean) * (drenchTimer > 0.0f ? std::min(dt / drenchTimer, 1.0f) : 1.0f);
        HandDirtToParts();
        return;
    }
    TraceResult hit;
    const Vec3 from = GetBoundsCenter();
    IgnoreVehicleFilter filter(this);
    // Goes 8 units straight down in the world, whatever the car's tilt. Water is masked out so
    // that the trace finds the bed below it; the water itself comes in through inWater.
    TraceLine(&filter, from, from - Vec3(0.0f, 8.0f, 0.0f), hit, 3, ~kWaterGroupBit);
    Ground g = ReadGround(hit);
    const int32_t id = g.material ? g.material->GetIndex() : -1;
    const int32_t colour = static_cast<int32_t>(PackColour(g.colour));
    // A new colour counts as new ground just as a new material does, and either restarts the
    // timers below.
    const bool changed = id != lastGroundMaterialId || colour != lastGroundColor;
    lastGroundMaterialId = id;
    lastGroundColor = colour;
    // Dust and mud share dirtTimer, so only one of them may act in a frame: mud beats dust here,
    // and dust beats the material's drench below.
    if (g.dust && g.muddy) {
        VK2_ERROR("Game material ('%s') can not have 'dust' and 'muddy' parameter at the same time",
                  g.material->GetName());
        g.dust = false;
    }
    if (g.dust && g.drench) {
        VK2_ERROR("Game material ('%s') can not have 'dust' and 'drench' parameter at the same time",
                  g.material->GetName());
        g.drench = false;
    }
    // Water around the wheels overrides the material: it drenches the car and stops any dust.
    bool drench = g.drench || inWater;
    if (inWater) g.dust = false;
    const bool drenchChange = drench != (wasDrenched != 0);
    if (g.dust) {
        if (changed || drenchChange) dirtTimer = cvars::veh_dustRiseTime.GetFloat();
        // This share and the timer's own fall at the end of the method make the change linear:
        // with 2 left on the timer and a rate of 0.5, dustClean goes 1, 0.75, 0.5, 0.25, 0. A
        // timer at 0 gives the factor 1, which holds the end value.
        const float k = dirtTimer > 0.0f ? std::min(rate / dirtTimer, 1.0f) : 1.0f;
        // On a body without dust the old colour cannot be seen, so the new one is taken whole;
        // otherwise it blends in step with the dirt.
        if (dustClean == 1.0f) dustColor = g.colour;
        dustClean -= dustClean * k;
        dustColor = Toward(dustColor, g.colour, k);
        if (mudClean != 1.0f) mudColor = Toward(mudColor, g.colour, k);
    }
    if (g.muddy) {
        if (changed || drenchChange) dirtTimer = cvars::veh_muddyRiseTime.GetFloat();
        const float k = dirtTimer > 0.0f ? std::min(rate / dirtTimer, 1.0f) : 1.0f;
        if (mudClean == 1.0f) mudColor = g.colour;
        mudClean -= mudClean * k;
        mudColor = Toward(mudColor, g.colour, k);
    }
    if (drench) {
        if (changed || drenchChange) drenchTimer = cvars::veh_drenchRiseTime.GetFloat();
        const float k = drenchTimer > 0.0f ? std::min(rate / drenchTimer, 1.0f) : 1.0f;
        // Wet mud settles drenchClean at 0.3 and leaves the dirt on. Other wet ground takes it to
        // 0 and washes dust and mud back toward 1, with dirtTimer now timing the washing.
        if (g.muddy) {
            drenchClean = Toward(drenchClean, 0.3f, k);
        } else {
            drenchClean -= drenchClean * k;
            if (changed || drenchChange) dirtTimer = cvars::veh_muddyFallTime.GetFloat();
            const float w = dirtTimer > 0.0f ? std::min(rate / dirtTimer, 1.0f) : 1.0f;
            dustClean = Toward(dustClean, 1.0f, w);
            mudClean = Toward(mudClean, 1.0f, w);
        }
    } else {
        if (changed || wasDrenched) drenchTimer = cvars::veh_drenchFallTime.GetFloat();
        const float k = drenchTimer > 0.0f ? std::min(dt / drenchTimer, 1.0f) : 1.0f;
        drenchClean = Toward(drenchClean, 1.0f, k);
    }
    wasDrenched = drench ? 1 : 0;
    HandDirtToParts();
    dirtTimer = std::max(dirtTimer - rate, 0.0f);
    drenchTimer = std::max(drenchTimer - rate, 0.0f);
}

void Vehicle::UpdateWaterProbe() {
    int wet = 0;
    const Vec3 up = GetUpVector();
    for (int i = 0; i < kWheelCount; ++i) {
        WheelState& w = wheels[i];
        VehicleWheelInfo* pw = w.physicsWheel;
        if (!pw) continue;
        w.inWater = false;
        if (!pw->inContact) {
            w.groundPoint = Vec3();
            w.groundNormal = Vec3(0.0f, 1.0f, 0.0f);
            w.waterPoint = Vec3();
            w.waterNormal = Vec3();
            pw->water = w.wheelValue;
            continue;
        }
        Vec3 origin;
        if (BaseEntity* part = GetPart(i)) {
            origin = part->GetBoundsCenter();
        } else {
            origin = GetBoneTransform(w.spinBone >= 0 ? w.spinBone : 0).GetTranslation();
        }
        const float suspension = std::max(pw->restLength - pw->compression, 0.0f);
        // With restLength 0.3, compression 0.1 and radius 0.4 the suspension is 0.2, so the ray
        // starts 0.2 + 0.48 + 1.5 = 2.18 above the origin and ends 0.1 + 0.48 = 0.58 below it.
        const Vec3 from = origin + up * (suspension + 1.2f * pw->radius + 1.5f);
        const Vec3 to = origin - up * (pw->restLength - suspension + 1.2f * pw->radius);
        WaterRay ray;
        if (PhysicsWorld::HasWorld()) PhysicsWorld::RayTestAll(from, to, ray, 3, kWaterProbeMask);
        // The first 1.5 of the ray lies above the wheel, so a hit there is not the ground it rolls
        // on. The physics contact then stands in and the wheel counts as dry, as it does when no
        // ground is hit.
        if (ray.ground.object && ray.ground.distance > 1.5f) {
            w.groundPoint = ray.ground.point;
            w.groundNormal = ray.ground.normal;
            // Only water at or above the ground wets the wheel; water under a bridge is farther
            // along the ray than the deck and is passed over.
            if (ray.water.object && ray.ground.distance >= ray.water.distance) {
                w.waterPoint = ray.water.point;
                w.waterNormal = ray.water.normal;
                const float factor = settings ? settings->waterFactor : 1.0f;
                // Scales wheelValue by the area of a circle of the wheel's radius: radius 0.4 with
                // a factor and wheelValue of 1 gives about 0.503.
                pw->water = factor * pw->radius * pw->radius * kPi * w.wheelValue;
                w.inWater = true;
                ++wet;
                continue;
            }
        } else {
            w.groundPoint = pw->contactPoint;
            w.groundNormal = pw->contactNormal;
        }
        w.waterPoint = Vec3();
        w.waterNormal = Vec3();
        pw->water = w.wheelValue;
    }
    const bool was = inWater;
    // One wet wheel is not enough, so a puddle under a single corner neither drenches the car nor
    // sets off the splash. The splash sounds once per entry and is armed again when fewer than two
    // wheels are wet.
    inWater = wet > 1;
    if (inWater && !was && !splashPlayed) {
        PlaySound(this, kWaterSplashSoundId, kWaterSplashSound, 0);
        splashPlayed = true;
    }
    if (!inWater) splashPlayed = false;
}

void Vehicle::UpdateSkidmarks() {
    for (int i = 0; i < kWheelCount; ++i) {
        WheelState& w = wheels[i];
        VehicleWheelInfo* pw = w.physicsWheel;
        // A wheel in the air, without a part or without a positive width gives both decals back.
        // The handles must go to -1 with the release, or the next frame would use decals it no
        // longer holds.
        if (!pw || !pw->inContact || !GetPart(i) || !(w.skidWidth > 0.0f)) {
            for (int32_t* h : {&w.skidDecal, &w.previousSkidDecal}) {
                if (*h != -1) rend::Scene::ReleaseMovingDecal(*h);
                *h = -1;
            }
            w.skidMode = 0;
            continue;
        }
        GameMaterial* material = nullptr;
        if (pw->groundObject && (pw->groundObject->m_ownerFlags & OwnerFlags::kLandscape)) {
            const rend::Landscape* land = rend::GetLandscape();
            GameMaterialManager* materials = GameMaterialManager::Get();
            if (land && materials) {
                const Vec3 p = rend::Scene::WrapPosition(w.groundPoint);
                material = materials->At(land->GetGameMaterialAt(p.x, p.z));
            }
        } else if (pw->groundObject) {
            material = GameMaterialManager::FromPhysics(pw->groundObject->GetMaterial());
        }
        if (!material)
            if (GameMaterialManager* materials = GameMaterialManager::Get()) material = materials->GetDefault();
        // Mode 0 draws nothing, 1 is a plain skid and 2 a bloody one; blood wins while its time
        // lasts, even if the wheel is not skidding.
        const int mode = w.bloodSkidUntil > GameClock::gameTime ? 2 : (w.skidding ? 1 : 0);
        auto decalName = [](const GameMaterial* m, int md) -> const char* {
            if (!m) return GameMaterial::kDefaultSkidmark;
            return md == 2 ? m->GetBloodSkidmarkName() : m->GetSkidmarkName();
        };
        // When the ground or the mode changes in the middle of a mark, a new decal is needed only
        // if its name differs. The old one then fades out as previousSkidDecal, and any decal
        // still in that place is released first so that its handle is not lost. Clearing skidDecal
        // lets the code below start the new one.
        if (w.skidDecal != -1 && mode != 0 && w.skidMode != 0 && (material != w.skidMaterial || mode != w.skidMode)) {
            const char* a = decalName(w.skidMaterial, w.skidMode);
            const char* b = decalName(material, mode);
            if (!a || !b || std::strcmp(a, b) != 0) {
                if (w.previousSkidDecal != -1) rend::Scene::ReleaseMovingDecal(w.previousSkidDecal);
                rend::Scene::FadeOutMovingDecal(w.skidDecal);
                w.previousSkidDecal = w.skidDecal;
                w.skidDecal = -1;
            }
        }
        Vec3 direction = pw->contactVelocity;
        // A nearly still contact has no usable direction, and dividing by its length could blow
        // up, so the wheel's own direction is used.
        if (direction.Length() > 0.01f) direction = direction * (1.0f / direction.Length());
        else direction = pw->direction;
        const Vec3 point = w.groundPoint;
        const Vec3 normal = w.groundNormal;
        if (mode != 0 && w.skidDecal == -1) {
            w.skidDecal = rend::Scene::AddMovingDecal(point, normal, direction, w.skidWidth, decalName(material, mode));
        } else if (w.skidDecal != -1) {
            // A decal is kept when the skid stops: it fades out and can fade in again, so its
            // handle stays valid while mode is 0.
            if (mode != w.skidMode) {
                if (mode == 0) rend::Scene::FadeOutMovingDecal(w.skidDecal);
                else rend::Scene::FadeInMovingDecal(w.skidDecal);
            }
            rend::Scene::UpdateMovingDecal(w.skidDecal, point, normal, direction, false);
        }
        if (w.previousSkidDecal != -1)
            rend::Scene::UpdateMovingDecal(w.previousSkidDecal, point, normal, direction, false);
        w.skidMode = mode;
        w.skidMaterial = material;
    }
}

void Vehicle::UpdateCabinSteering() {
    if (!physicsVehicle) return;
    // The cast gives null for a missing cabin or one that is not animated, and the pose is then
    // left alone.
    if (AnimatedEntity* c = dynamic_cast<AnimatedEntity*>(GetCabin()))
        if (kPoseVehicleSteer < rend::kPoseParameterCount) c->m_poseParameters[kPoseVehicleSteer] = physicsVehicle->steerAngle;
}

namespace {
class OverlapList : public OverlapCallback {
public:
    explicit OverlapList(const BaseEntity* v) : vehicle(v) {}
    void Report(PhysicsObject* object) override {
        BaseEntity* owner = object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
        // An object without an owner counts as foreign too.
        if (!owner || !owner->IsAncestorOf(vehicle)) foreign = true;
    }
    const BaseEntity* vehicle;
    bool foreign = false;
};
}  // namespace

void Vehicle::UpdateGhost() {
    const float e = GameClock::gameTime - ghostStart;
    // After the first second, a box free of foreign objects ends the blinking. While something
    // still overlaps, or without a physics object, the code falls through and goes on blinking.
    if (e > 1.0f && m_physicsObject) {
        Vec3 lo, hi;
        GetLocalBounds(lo, hi);
        OverlapList list(this);
        if (PhysicsWorld::HasWorld())
            PhysicsWorld::QueryBox(list, 3, MakeOrientedBox(lo, hi, GetWorldTransform()), ~0u);
        if (!list.foreign) return;
    }
    const float c = std::clamp(e, 0.0f, 1.0f);
    // Starts at 0 and reaches 1 after one second: (sin(4.5 pi) + 1) * 0.3 + 0.4 = 1. Beyond that c
    // stays 1 and the value swings between 0.4 and 1, faster and faster because the phase grows
    // with e squared.
    const float t = (std::sin(4.0f * kPi * c * e * e - kPi * 0.5f + kPi * c) + 1.0f) * 0.3f + 0.4f * c;
    ApplyTransparency(t);
}

void Vehicle::UpdateGroundProbe() {
    Vec3 lo, hi;
    GetLocalBounds(lo, hi);
    const bool player = IsPlayerDriven();
    const float height = hi.y - lo.y;
    const float length = height * (player ? 3.0f : 2.0f);
    const Vec3 up = GetUpVector();
    const Vec3 centre = GetBoundsCenter();
    IgnoreVehicleFilter filter(this);
    TraceResult hit;
    TraceLine(&filter, centre, centre - up * length, hit, 3, ~kWaterGroupBit);
    if (hit.count == 0) {
        // With no ground in reach both ends get the full trace length, and groundProbe keeps its
        // earlier values.
        groundClearance[0] = groundClearance[1] = length;
        return;
    }
    groundProbe[0] = hit.distance;
    groundProbe[1] = hit.point.y;
    groundProbe[2] = up.Dot(hit.normal);
    if (!player) {
        // One trace serves both ends here, with a slope adding to the distance: length 3, a hit at
        // 1 and a dot product of 0.8 give 0.2 * 3 + 1 = 1.6.
        const float c = std::clamp(1.0f - up.Dot(hit.normal), 0.0f, 1.0f) * length + hit.distance;
        groundClearance[0] = groundClearance[1] = c;
        return;
    }
    // Front and back: the traces from the ends of the box along -up.
    const Matrix44& m = GetWorldTransform();
    const Vec3 axis = m.TransformVector(Vec3(0.0f, 0.0f, -1.0f));
    // The heading is local -z, so the front lies at -lo.z along the axis and the back at -hi.z;
    // index 0 of groundClearance is the front.
    const float ends[2] = {-lo.z, hi.z};
    for (int k = 0; k < 2; ++k) {
        const Vec3 from = centre + axis * (k == 0 ? ends[0] : -ends[1]);
        TraceResult end;
        TraceLine(&filter, from, from - up * length, end, 3, ~kWaterGroupBit);
        float c = end.count > 0 ? end.distance : length;
        c += 0.4f * length * std::fabs(axis.Dot(end.count > 0 ? end.normal : up));
        // Only half of what exceeds two thirds of the length counts: with length 4.5, a value of 4
        // is 1 over and becomes 3.5.
        const float over = c - length * (2.0f / 3.0f);
        if (over > 0.0f) c -= over * 0.5f;
        groundClearance[k] = c;
    }
}

}  // namespace vk2::ai
