/*
 * Drives a chase camera, or a camera fixed to the vehicle, from the vehicle state of the camera
 * world. Settings start from built-in defaults, are overlaid by a preset from the script table
 * VehicleCameraSettings, and can be written back to console variables; a changed variable goes the
 * other way, into the script table and then into the local camera. Update loads the settings when
 * the vehicle changes, then smooths yaw, field of view, follow direction and offset before
 * collision tests settle the eye. The smoothing state lives in the camera between frames, and
 * Reset starts it afresh.
 */
#include "app/cameras/vehicle_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Borrowed pointer that both variable callbacks use; it has to be set to null before the camera is
// destroyed.
VehicleCamera* g_localCamera = nullptr;
bool g_settingsLoaded = false;
// Set while the camera writes its values back into the variables, so that
// their change callbacks do not write them into the script again.
bool g_writingBack = false;

// Ties a variable to the member it sets. The variable's name is also the key in the script table,
// so one list serves both reading and writing back.
struct SettingField {
    CVar* variable;
    float VehicleCamera::*field;
};

const SettingField kNumberFields[] = {
    {&cvars::cam_vehAimOffsetZ, &VehicleCamera::aimOffsetZ},
    {&cvars::cam_vehAimOffsetY, &VehicleCamera::aimOffsetY},
    {&cvars::cam_vehAimOffsetX, &VehicleCamera::aimOffsetX},
    {&cvars::cam_vehPosOffsetZ, &VehicleCamera::posOffsetZ},
    {&cvars::cam_vehPosOffsetY, &VehicleCamera::posOffsetY},
    {&cvars::cam_vehPosOffsetX, &VehicleCamera::posOffsetX},
    {&cvars::cam_vehDist, &VehicleCamera::distance},
    {&cvars::cam_vehPitch, &VehicleCamera::pitch},
    {&cvars::cam_vehRoll, &VehicleCamera::roll},
    {&cvars::cam_vehFovInit, &VehicleCamera::fovInit},
    {&cvars::cam_vehFovMinSpeed, &VehicleCamera::fovMinSpeed},
    {&cvars::cam_vehFovScale, &VehicleCamera::fovScale},
    {&cvars::cam_vehFovInert, &VehicleCamera::fovInert},
};

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Corrects by one turn at most, so the input must lie within -540 to 540: 190 becomes -170.
float WrapDegrees(float d)
{
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    return d;
}

float VerticalFov(float horizontalDegrees)
{
    // Takes the full horizontal angle in degrees and returns the full vertical angle in radians;
    // dividing by 360 halves it as well. 75 degrees gives 2 * atan(0.625 * 0.767), about 0.89
    // radians or 51 degrees.
    return 2.0f * std::atan(0.625f * std::tan(horizontalDegrees * kPi / 360.0f));
}

Vec3 AxisRotate(const Vec3& v, const Vec3& axis, float angle)
{
    Matrix44 r;
    r.SetRotationAxis(axis, angle);
    return r.TransformVector(v);
}

// The settings table of a preset (1-based); false when any level is absent.
bool FindPresetTable(const std::string& name, int preset, ScriptDict& out)
{
    if (!g_scriptServer.IsRunning())
        return false;
    ScriptDict settings, entry;
    if (!ScriptDict::GetGlobalTable(settings, "VehicleCameraSettings"))
        return false;
    if (!settings.GetDict(entry, name.c_str()))
        return false;
    // Presets count from 1 and table positions from 0, so preset 3 is read at index 2.
    return entry.GetDictAt(out, preset - 1);
}

}  // namespace

void SetLocalVehicleCamera(VehicleCamera* camera) { g_localCamera = camera; }
VehicleCamera* GetLocalVehicleCamera() { return g_localCamera; }

void LoadVehicleCameraSettingsScript()
{
    if (g_settingsLoaded || !g_scriptServer.IsRunning())
        return;
    // Set before the file is looked for, so a missing script is not tried again until
    // ResetVehicleCameraSettingsScript clears the flag.
    g_settingsLoaded = true;
    if (FileServer::FileExists(VehicleCamera::kSettingsScript))
        g_scriptServer.ExecFile(VehicleCamera::kSettingsScript);
}

void ResetVehicleCameraSettingsScript() { g_settingsLoaded = false; }

VehicleCamera::VehicleCamera()
{
    aspect = 1.3333334f;
    fov = 0.7853982f;
    nearZ = 1.0f;
    farZ = 2000.0f;
    position = {0, 0, 0};
    target = {1, 0, 0};
    up = {0, 1, 0};
}

void VehicleCamera::ResetSettings()
{
    distance = 8.0f;
    fixedPosition = false;
    aimOffsetZ = -0.4f, aimOffsetY = 2.0f, aimOffsetX = 0;
    posOffsetZ = 8.0f, posOffsetY = 2.0f, posOffsetX = 0;
    pitch = 20.0f;
    roll = 0;
    fovInit = 75.0f;
    fovMinSpeed = 30.0f;
    fovScale = 0;
    fovInert = 5.0f;
}

void VehicleCamera::Reset()
{
    currentFov = fovInit;
    yawRotation = Quat::Identity();
    previousOffset = {};
    havePreviousOffset = false;
    springVelocity = {};
    springLag = {};
    // A zero direction marks the filter as unseeded; Update then starts it from the current
    // direction instead of swinging in from an old one.
    filteredDirection = {};
    filterWeight = 1.0f;
}

void VehicleCamera::SetPreset(int32_t newPreset, bool writeBack, bool force)
{
    if (newPreset == preset && !force)
        return;
    // Stored before the vehicle is checked, so the number is kept even when there is no vehicle to
    // load settings for.
    preset = newPreset;
    CameraVehicle v;
    if (!GetViewWorld().IsValid(vehicle) || !GetCameraWorld().GetVehicle(vehicle, &v))
        return;
    gameCamera = v.gameCamera.empty() ? "Default" : v.gameCamera;
    // Defaults go in first, so a key missing from the preset table falls back to its default and
    // not to the value of the previous preset.
    ResetSettings();
    // Preset 0 means the plain defaults: the script is not read and the variables are not written.
    if (preset == 0)
        return;
    LoadVehicleCameraSettingsScript();
    ScriptDict table;
    if (FindPresetTable(gameCamera, preset, table)) {
        bool b;
        if (table.GetBool("cam_vehFixedPos", b))
            fixedPosition = b;
        for (const SettingField& f : kNumberFields) {
            float value;
            if (table.GetFloat(f.variable->Name(), value))
                this->*f.field = value;
        }
    }
    if (writeBack) {
        g_writingBack = true;
        cvars::cam_vehFixedPos.SetBool(fixedPosition);
        for (const SettingField& f : kNumberFields)
            f.variable->SetFloat(this->*f.field);
        g_writingBack = false;
    }
}

void VehicleCamera::LoadSettings()
{
    if (local)
        preset = cvars::cam_vehPreset.GetInt();
    // Forced, because a new vehicle can need other settings under the same preset number. Only the
    // local camera takes its preset from the variable and writes values back.
    SetPreset(preset, local, true);
}

bool OnVehicleCameraPresetChanged(CVar* variable, uint32_t)
{
    if (g_localCamera && variable)
        g_localCamera->SetPreset(variable->GetInt(), true, true);
    return true;
}

// Stores one changed variable in the script table for the player's vehicle and the current preset,
// then has the local camera read that preset again. It returns true on every path.
bool OnVehicleCameraSettingChanged(CVar* variable, uint32_t)
{
    if (g_writingBack || !g_localCamera || !variable || !g_scriptServer.IsRunning())
        return true;
    if (!GetCameraWorld().HasGameLogic())
        return true;
    EntityId player = GetViewWorld().GetLocalPlayer();
    if (!GetViewWorld().IsValid(player))
        return true;
    std::string name = "Default";
    CameraVehicle v;
    if (GetCameraWorld().GetVehicle(player, &v) && !v.gameCamera.empty())
        name = v.gameCamera;
    ScriptDict settings, entry, table;
    if (!ScriptDict::GetGlobalTable(settings, "VehicleCameraSettings")) {
        g_scriptServer.ExecString("VehicleCameraSettings = {}", "VehicleCameraSettings");
        if (!ScriptDict::GetGlobalTable(settings, "VehicleCameraSettings"))
            return true;
    }
    lua_State* L = g_scriptServer.GetState();
    // Missing levels are created and attached to their parent, so that FindPresetTable can reach
    // the new value afterwards.
    if (!settings.GetDict(entry, name.c_str())) {
        ScriptDict::CreateTable(L, entry);
        settings.SetDict(name.c_str(), entry);
    }
    const int index = g_localCamera->preset - 1;
    if (!entry.GetDictAt(table, index)) {
        ScriptDict::CreateTable(L, table);
        entry.SetDictAt(index, table);
    }
    switch (variable->Type()) {
        case CVarType::Int: table.SetInt(variable->Name(), variable->GetInt()); break;
        case CVarType::Float: table.SetFloat(variable->Name(), variable->GetFloat()); break;
        default: table.SetString(variable->Name(), variable->GetString()); break;
    }
    // Forced, since the preset number has not changed and SetPreset would otherwise return at
    // once. Nothing is written back, because this change came from a variable.
    g_localCamera->SetPreset(g_localCamera->preset, false, true);
    return true;
}

void VehicleCamera::Update(EntityId newVehicle, float newLookYaw, bool newLookBack, float dt)
{
    CameraWorld& world = GetCameraWorld();
    if (!world.HasGameLogic())
        return;
    CameraVehicle v;
    if (!GetViewWorld().IsValid(newVehicle) || !world.GetVehicle(newVehicle, &v)) {
        // Drops the smoothing state but leaves the last position and target in place.
        Reset();
        return;
    }
    if (newVehicle != vehicle) {
        // Assigned before LoadSettings, because SetPreset looks up the settings through this
        // member.
        vehicle = newVehicle;
        Reset();
        LoadSettings();
    }
    lookBack = newLookBack;
    lookYaw = newLookYaw;
    const Matrix44& W = v.world;

    // The fixed view works in the vehicle's frame, with no smoothing and no collision test, and
    // returns before the chase state is touched.
    if (fixedPosition) {
        fov = VerticalFov(fovInit);
        Vec3 p = W.TransformPoint({posOffsetX, posOffsetY, posOffsetZ});
        Vec3 t = W.TransformPoint({aimOffsetX, aimOffsetY, aimOffsetZ});
        Vec3 u = W.TransformVector({0, 1, 0});
        // Eye and target at the same point give no view direction, so the target moves one step
        // along the vehicle's negative z axis.
        if (Vec3::IsNear(p, t, 0.001f))
            t = p + W.TransformVector({0, 0, -1});
        position = p;
        target = t;
        SetUpVector(u);
        return;
    }

    // Aim point and look target.
    Vec3 centre = (v.boxMin + v.boxMax) * 0.5f;
    centre.z += aimOffsetZ;
    Vec3 A = W.TransformPoint(centre);
    if (cvars::cam_vehAttachToAxle.GetBool() && v.hasWheels)
        A = (v.wheels[0] + v.wheels[1]) * 0.5f + W.GetRow(2).GetNormalized() * aimOffsetZ;
    // The height is added along the world's up axis, so a rolling vehicle does not swing the
    // target sideways.
    const Vec3 T = A + Vec3{0, aimOffsetY, 0};

    // Yaw.
    if (dt != 0.0f) {
        float wanted = lookYaw * 57.29578f;
        float t = Clamp01(cvars::cam_vehYawInert.GetFloat() * dt);
        // Wrapping the difference takes the short way round: from -170 to 170 it is -20, not 340,
        // and with t at 0.5 the yaw goes to -180.
        float d = WrapDegrees(wanted - currentYaw);
        currentYaw = WrapDegrees(currentYaw + d * t);
    }
    // Looking back is an immediate half turn; currentYaw keeps following the look angle meanwhile.
    const float yaw = lookBack ? kPi : currentYaw * kPi / 180.0f;
    yawRotation = Quat(0, std::sin(yaw / 2), 0, std::cos(yaw / 2));

    // Follow vector from the two velocity samples.
    const Vec3 a = v.velocityAfterStep, b = v.velocityBeforeStep;
    // Blends direction and length separately: k at 0 gives the velocity after the step, k at 1 the
    // one before it. Lengths of 10 and 20 with k at 0.25 give 12.5.
    const float k = v.interpolation;
    Quat turn = Quat::Identity();
    Vec3 axb = a.Cross(b);
    // Nearly parallel or very small velocities give no usable rotation axis, so the turn stays at
    // identity.
    if (axb.LengthSq() > 0.0001f) {
        float c = std::min(1.0f, std::max(-1.0f, a.GetNormalized().Dot(b.GetNormalized())));
        float angle = std::acos(c);
        if (angle > 1e-6f)
            turn = Quat::Slerp(Quat::Identity(), Quat::FromAxisAngle(axb.GetNormalized(), angle), k);
    }
    const Vec3 F = Quat::Rotate(turn, a.GetNormalized()) * (a.Length() + (b.Length() - a.Length()) * k);

    // Field of view.
    const float speed = std::max(0.0f, v.speedKmh * 0.2777778f);
    float base = fovInit;
    if (cvars::r_splitScreenMode.GetInt() == 1)
        base *= cvars::cam_vehFovSplitScreenMult1.GetFloat();
    else if (cvars::r_splitScreenMode.GetInt() == 2)
        base *= cvars::cam_vehFovSplitScreenMult2.GetFloat();
    // Speed above the threshold, in metres per second. The widening is close to 0 just above it
    // and levels off towards fovScale * 30 degrees; an excess of 30 gives about 11 degrees at a
    // fovScale of 1. The test below also keeps e from being a zero divisor.
    const float e = speed - fovMinSpeed * 0.2777778f;
    if (e > 0.0f)
        base += fovScale * 30.0f * std::exp(-30.0f / e);
    currentFov += Clamp01(fovInert * dt) * (base - currentFov);
    currentFov = std::min(110.0f, std::max(50.0f, currentFov));
    fov = VerticalFov(currentFov);
    const float tanV = std::tan(fov / 2), tanH = tanV * aspect;
    // Distance from the centre of the near plane to its corner, so a swept sphere of this radius
    // covers the whole plane. It depends on the fov set just above.
    const float radius = nearZ * std::sqrt(tanV * tanV + tanH * tanH);

    // Filtered follow direction (a 0.4 s lag; its factor stays within 1).
    Vec3 w = F + v.facing * 5.0f;
    if (filteredDirection.LengthSq() == 0.0f)
        filteredDirection = w;
    // Blending two opposed vectors could pass through zero. The added sideways vector makes the
    // direction swing round instead.
    if (w.Dot(filteredDirection) < 0.0f)
        w = w + w.GetNormalized().Cross({0, 1, 0});
    const float lag = std::min(1.0f, 2.5f * dt);
    filteredDirection = filteredDirection * (1.0f - lag) + w * lag;

    // Wanted offset.
    Vec3 g = Quat::Rotate(yawRotation, -filteredDirection).GetNormalized();
    // The exponent flattens the vertical part: 0.5 becomes about 0.33. The sign is handled apart,
    // since a negative base with a fractional exponent gives NaN.
    g.y = (g.y < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(g.y), 1.6f);
    const Vec3 O = g * distance;
    const Vec3 Wo = AxisRotate(O, O.Cross({0, 1, 0}).GetNormalized(), pitch * kPi / 180.0f);

    // Spring lag of the offset.
    if (!havePreviousOffset) {
        // Starting from the current offset makes the first rate zero, so a reset does not kick the
        // spring.
        previousOffset = Wo;
        havePreviousOffset = true;
        springVelocity = {};
        springLag = {};
    }
    const Vec3 rate = dt != 0.0f ? (Wo - previousOffset) * (-1.0f / dt) : Vec3{};
    previousOffset = Wo;
    // Fixed steps of 1/60 second keep the spring's behaviour independent of the frame rate. The
    // count rounds up: a dt of 0.04 runs three steps, and a dt of 0 runs none.
    for (float s = 0; s < dt; s += 1.0f / 60.0f) {
        springVelocity += (rate - springLag * 160.0f - springVelocity * 11.0f) * (1.0f / 60.0f);
        springLag += springVelocity * (1.0f / 60.0f);
    }
    Vec3 P = A + Wo + (springLag.LengthSq() < 0.00001f ? Vec3{} : springLag);

    // Collision.
    if (cvars::cam_collide.GetBool()) {
        const Vec3 gn = g.GetNormalized();
        Matrix44 R;
        // Builds axes from the view offset, so the offset can be split into a height part (r1) and
        // a level part (r0 and r2) that are shortened separately.
        R.SetRotationAxis(gn.Cross({0, 1, 0}).GetNormalized(), std::asin(std::max(-1.0f, std::min(1.0f, gn.y))));
        const Vec3 r0 = R.GetRow(0), r1 = R.GetRow(1), r2 = R.GetRow(2);
        auto back = [&](float x, float y, float z) { return r0 * x + r1 * y + r2 * z; };
        auto sweep = [&](const Vec3& from, const Vec3& along) {
            float f = 1.0f;
            // No hit counts as the full distance, 1.
            if (!world.SweepSphere(from, along, radius, 3, 0xFFFFFFFFu, vehicle, &f))
                return 1.0f;
            return f;
        };
        const Vec3 L = P - A;
        const float lx = L.Dot(r0), ly = L.Dot(r1), lz = L.Dot(r2);
        // First probe: the full height with a tenth of the level part reversed, to see how far the
        // camera could rise near the aim point.
        const Vec3 va = back(-0.1f * lx, ly, -0.1f * lz);
        const float f1 = sweep(A, va);
        const Vec3 vb = back(lx, 0, lz);
        const float f2 = sweep(A, vb);
        // Second probe: out along the level part, then up from 90 percent of the distance reached.
        // The smaller result limits the height: f1 at 1 and an upward sweep of 0.6 give q = 0.54.
        const Vec3 B = A + vb * (0.9f * f2);
        float q = f1;
        if (std::fabs(ly) > 0.00001f)
            q = 0.9f * std::min(f1, sweep(B, back(0, ly, 0)));
        // At least half of the height is kept, and the weight eases towards q so that the camera
        // does not jump when an obstacle appears.
        q = std::max(q, 0.5f);
        const float mk = std::min(1.0f, 5.0f * dt);
        filterWeight = filterWeight * (1.0f - mk) + q * mk;
        const float m = filterWeight;
        const Vec3 Lp = back(lx, m * ly, lz);
        float f4 = 1.0f;
        const bool hit = world.SweepSphere(A, Lp, radius, 3, 0xFFFFFFFFu, vehicle, &f4);
        P = A + Lp * 0.9f;
        // A hit on the direct path alone does not pull the camera in. Only if the route from the
        // raised point is blocked too does the eye stop just short of the contact: f4 at 0.5 puts
        // it at 0.495 of the path.
        if (hit) {
            const Vec3 from = A + va * (0.9f * m);
            float f5;
            if (world.SweepSphere(from, (A + Lp * 0.9f) - from, radius, 3, 0xFFFFFFFFu, vehicle, &f5)) {
                P = A + Lp * (0.99f * f4);
                const Vec3 last = back(-0.1f * lx, m * ly, -0.1f * lz) * (0.9f - f4);
                // Climbs for the rest of the way, but only as far as this last sweep finds room.
                P += last * sweep(P, last);
            }
        }
    }

    // Near push, up and roll.
    P += (P - T).GetNormalized() * nearZ;
    Vec3 u{0, 1, 0};
    // When the view points almost straight up, the world's up axis is nearly parallel to it and
    // fixes no roll, so the vehicle's up is mixed in.
    if ((T - P).GetNormalized().y > 0.99f)
        u = (Vec3{0, 1, 0} + W.TransformVector({0, 1, 0})).GetNormalized();
    const float rollScale = cvars::cam_vehRoll.GetFloat();
    if (rollScale != 0.0f) {
        Matrix44 rot = W;
        rot.SetTranslation({0, 0, 0});
        // The transpose undoes the vehicle's rotation, giving the eye's direction in the vehicle's
        // frame; dropping y leaves only its heading.
        Vec3 local = Matrix44::Transpose(rot).TransformVector((P - T).GetNormalized());
        local.y = 0;
        local = local.GetNormalized();
        float c = std::min(0.999999f, std::max(-0.999999f, local.z));
        float phi = std::acos(c);
        // Folding the angle makes the roll vanish in front of and behind the vehicle and peak at
        // its sides. There a scale of 0.2 gives 90 * 0.2 = 18 degrees, which the limit cuts to 15.
        if (phi > kPi / 2)
            phi = kPi - phi;
        float r = -(local.x < 0 ? -1.0f : 1.0f) * phi * rollScale;
        r = std::min(15.0f * kPi / 180.0f, std::max(-15.0f * kPi / 180.0f, r));
        float aY, aX, aZ;
        W.GetEulerAngles(aY, aX, aZ);
        // Uses only the vehicle's heading, so its own pitch and roll do not tilt the view.
        Quat q = Quat::Multiply(Quat::FromAxisAngle({0, 1, 0}, aY), Quat::FromAxisAngle({0, 0, 1}, r));
        u = Quat::Rotate(q, {0, 1, 0});
    }
    position = P;
    target = T;
    SetUpVector(u);
}

// Works through the variables only. The fixed flag comes last, so the offsets are already in place
// when the mode changes; fov is a horizontal angle in degrees.
void SetVehicleCameraFixed(const Vec3& aim, const Vec3& position, float fov)
{
    cvars::cam_vehAimOffsetZ.SetFloat(aim.z);
    cvars::cam_vehAimOffsetY.SetFloat(aim.y);
    cvars::cam_vehAimOffsetX.SetFloat(aim.x);
    cvars::cam_vehPosOffsetZ.SetFloat(position.z);
    cvars::cam_vehPosOffsetY.SetFloat(position.y);
    cvars::cam_vehPosOffsetX.SetFloat(position.x);
    cvars::cam_vehFovInit.SetFloat(fov);
    cvars::cam_vehFixedPos.SetInt(1);
}

}  // namespace vk2
