// The player character's per-frame update: the fixed order of its timers,
// the state machine, the animation and the movement, its own time scale
// under slow motion, the use target, the pose parameters, the head look,
// air control and turning toward the camera.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/player_character.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_container.h"
#include "entity/navigation_hulls.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::ai {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 57.29578f;
constexpr int32_t kMsgUseTarget = 50019;
// Pose parameter ids.
constexpr int kMoveYaw = 0, kMoveRoll = 2, kAimYaw = 4, kAimPitch = 5, kHeadYaw = 6, kHeadPitch = 7;

float Wrap180(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

// The heading of a direction: atan2(x, -z) in degrees.
float Heading(const Vec3& d) { return std::atan2(d.x, -d.z) * kDegrees; }

Vec3 Normalised(const Vec3& v) {
    const float len = v.Length();
    return len > 1e-6f && std::isfinite(len) ? v * (1.0f / len) : Vec3{};
}

// The vector turned about the vertical axis by degrees (positive toward +x
// from -z, as headings grow).
Vec3 TurnAboutY(const Vec3& v, float degrees) {
    const float a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

}  // namespace

bool PlayerCharacter::IsRunningActivity() const {
    static const char* const kRunning[] = {"RUN", "RUN_FIRE", "RUN_AIM", "RUN_AIM_FIRE", "RUN_AIM_FIRE_CYCLE",
                                           "RUN_AG", "RUN_AIM_AG", "RUN_AIM_FIRE_AG", "RUN_AIM_FIRE_CYCLE_AG",
                                           "RUN_SHOTGUN", "RUN_AIM_SHOTGUN", "RUN_AIM_FIRE_SHOTGUN",
                                           "RUN_HIP_SHOTGUN", "RUN_HIP_FIRE_SHOTGUN"};
    const char* current = rend::GetActivityName(m_currentActivity);
    if (!current) return false;
    for (const char* name : kRunning)
        if (std::strcmp(current, name) == 0) return true;
    return false;
}

float PlayerCharacter::UpdateTimeScale() {
    const float real = GameClock::delta;
    if (GameClock::timeFactor != 1.0f) {
        if (rageMode)
            GameClock::delta *= cvars::game_playerSlomoScaleRage.GetFloat();
        else if (m_doSwarmIsolate)
            GameClock::delta *= cvars::game_playerSlomoSwarmIsolate.GetFloat();
    }
    return real;
}

void PlayerCharacter::Think() {
    if (GameClock::delta < 0.000001f) return;

    UpdateExplosionRing();
    UpdateSoulTransfer();
    UpdateModelChange();
    UpdateRegeneration();

    if (Resolve(m_turret)) {
        UpdateAim();
        m_turretUsingDelay -= GameClock::delta;
        return;
    }

    if (cvars::mover_debug.GetInt() != 0) DrawMoveSweep();

    // The camera steers the movement and the aim.
    if (rend::Camera* camera = rend::GetActiveCamera())
        UpdateCameraInput(camera->position, camera->GetViewDirection());

    const float unscaled = UpdateTimeScale();
    const float dt = GameClock::delta;

    if (m_stateTimer > 0.0f) m_stateTimer -= dt;
    m_turretUsingDelay -= dt;
    m_reloadDelay -= dt;
    m_fireOnceDelay -= dt;

    if (CurrentStateId() == PlayerState::kIdle && IsWeaponLowered() && m_rotDir == 0 && !m_mutantChanging)
        m_relaxTimer -= dt;
    else
        ResetRelaxTimer();

    UpdateUseTarget();
    if (m_using) UpdateUsing();

    // A state that failed (a stage out of its range, from a damaged save)
    // has been logged by the thread; the player goes back to Idle rather
    // than failing it again every frame.
    if (m_stateThread.RunStates() == StageResult::kFailed) m_stateThread.SwitchState(PlayerState::kIdle);
    if (IsDead()) {
        GameClock::delta = unscaled;
        return;
    }
    if (!m_stateThread.QueueHead() && !m_stateThread.PendingHead()) m_stateThread.SwitchState(PlayerState::kIdle);

    UpdateAim();
    UpdatePoseParameters(dt);

    // The animation's root motion moves the character through the mover,
    // horizontally; the vertical part is the mover's gravity, and the
    // animation's own only while gravity is off (a jump's take-off).
    // The model's mover bone carries the root motion: its step (in the
    // entity's frame before the animation) is the move; the bone goes back
    // to its bind place, and a mover on bone 0, which moved the entity
    // itself, has that step undone so that only the mover moves it.
    const Vec3 before = GetPos();
    const Matrix44 frame = GetWorldTransform();
    BaseCharacter::Think();
    Vec3 moved = frame.TransformVector(m_moverDelta);
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z)) moved = Vec3{};
    if (const rend::RenderModel* model = GetModel()) {
        const int mover = model->moverBone;
        if (mover == 0) {
            SetPosition(before);
        } else if (mover > 0 && static_cast<uint32_t>(mover) < model->skeleton.BoneCount() &&
                   model->skeleton.bones) {
            SetBoneLocalTransform(mover, model->skeleton.bones[mover].localBind);
        }
    }
    MoveCharacter(Vec3{moved.x, m_gravityEnabled ? 0.0f : moved.y, moved.z} + m_addDisplacement, dt);

    m_addDisplacement = Vec3{};
    m_wantJump = false;

    if (m_standingOnCollision)
        m_fallTime = 0.3f;
    else if (m_fallTime > 0.0f)
        m_fallTime -= dt;
    if (!m_standingOnCollision && IsSliding())
        m_slideTime += dt;
    else
        m_slideTime = 0.0f;

    UpdateMelee(dt);
    UpdateFire(dt);
    UpdateWeaponFade(dt);
    UpdateRageMode();
    UpdateAlienView();

    GameClock::delta = unscaled;
}

void PlayerCharacter::DrawMoveSweep() {
    const int hull = std::clamp(cvars::wg_hullType.GetInt(), 0, kNavigationHullCount - 1);
    const NavigationHull& shape = GetNavigationHull(hull);
    const Vec3 up{0.0f, shape.radius, 0.0f};
    const Vec3 from = GetPos() + up, to = GetPos() + m_cameraDir * 5.0f + up;
    constexpr uint32_t kColour = 0xff00ffffu;
    DebugDraw::AddSphere(from, shape.radius, 0.0f, kColour);
    DebugDraw::AddSphere(to, shape.radius, 0.0f, kColour);
    DebugDraw::AddLine(from, to, 0.0f, kColour);
}

void PlayerCharacter::DrawDebug() {
    BaseCharacter::DrawDebug();
    // The state queue, a line a state, below a point 0.3 above the player
    // while that point is within 15 units in front of the camera.
    const Vec3 point = GetPos() + Vec3{0.0f, 0.3f, 0.0f};
    Vec3 screen;
    if (!WorldToScreen(point, screen) || !(screen.z > 0.0f && screen.z < 15.0f)) return;
    int line = 1;
    for (const auto* node = m_stateThread.QueueHead(); node; node = node->next, ++line)
        DebugDraw::TextAt3D(point, 0xffffffffu, line, "%s %d", StateName(node->stateId), node->stage);
}

namespace {

// How far from the player's feet a usable entity's bounds may be, sideways
// and up or down, for the player to reach it.
constexpr float kUseReach = 1.2f;
constexpr float kUseHeight = 2.0f;

// The squared sideways gap between a point and a box (0 inside it).
float SideGapSquared(const Vec3& p, const Vec3& min, const Vec3& max) {
    const float dx = std::max({min.x - p.x, 0.0f, p.x - max.x});
    const float dz = std::max({min.z - p.z, 0.0f, p.z - max.z});
    return dx * dx + dz * dz;
}

}  // namespace

// The usable entity within reach that the player looks at most squarely
// (nearer first among those alike): not the player or what it holds, not
// removed or dead.
EntityHandle PlayerCharacter::FindUseTarget() {
    EntityContainer* container = GetEntityContainer();
    if (!container) return kNoEntity;
    const Vec3 feet = GetPos();
    const Vec3 look = Vec3{m_cameraDir.x, 0.0f, m_cameraDir.z}.GetNormalized();
    EntityHandle best = kNoEntity;
    float bestScore = 0.0f;
    const EntityList& list = container->Entities();
    for (int i = 0; i < list.Count(); ++i) {
        BaseEntity* e = list.At(i);
        if (!e || e == this || !e->HasFlag(EntityFlags::kUsable) || e->IsRemoved() ||
            e->HasFlag(EntityFlags::kDead) || e->GetParentHandle() == GetHandle())
            continue;
        Vec3 min, max;
        e->GetWorldBounds(min, max);
        if (max.y < feet.y - kUseHeight * 0.5f || min.y > feet.y + kUseHeight) continue;
        const float gap = std::sqrt(SideGapSquared(feet, min, max));
        if (gap > kUseReach) continue;
        const Vec3 centre = (min + max) * 0.5f;
        Vec3 toward{centre.x - feet.x, 0.0f, centre.z - feet.z};
        const float along = toward.LengthSq() > 1e-6f ? look.Dot(toward.GetNormalized()) : 1.0f;
        const float score = gap + (1.0f - along);
        if (best == kNoEntity || score < bestScore) {
            bestScore = score;
            best = e->GetHandle();
        }
    }
    return best;
}

void PlayerCharacter::UpdateUseTarget() {
    const bool blocked = rageMode || m_fatalityMode || m_isHarvesting || IsDead() || IsJumping() || m_isCastedAway;
    const EntityHandle found = blocked ? kNoEntity : FindUseTarget();
    if (!blocked && cvars::cl_debugUse.GetInt() != 0) DebugDraw::AddSphere(GetPos(), 0.9f, 0.0f, 0xffffff00u);
    if (m_wouldBeUsedEntity != found) {
        m_wouldBeUsedEntity = found;
        BaseEntity* target = Resolve(found);
        if (MessageBus* bus = GetMessageBus())
            bus->Post(BusMessage{kMsgUseTarget, target ? found : -1, target ? target->GetUseableType() : 0});
    }
}

void PlayerCharacter::UpdateUsing() {
    BaseEntity* used = Resolve(m_usingEntity);
    if (used && m_wouldBeUsedEntity == m_usingEntity && used->Use(this, nullptr, 1)) return;
    m_usingEntity = kNoEntity;
    m_using = false;
}

void PlayerCharacter::UpdatePoseParameters(float frameTime) {
    UpdateHeadLook();
    if (m_jumpStage == 0 || m_jumpStage == 4) {
        const int index = m_moveInput.GetDirIndex();
        if (index != 0) m_moveInput.lastMoveAngle = m_moveInput.GetAngle();
        m_poseParameters[kMoveYaw] = m_moveInput.lastMoveAngle;
        m_moveInput.lastDirIndex = index;
    }
    m_poseParameters[kAimYaw] = m_desiredAimYaw;
    m_poseParameters[kAimPitch] = m_currentAimPitch;
    if (m_currentActivity != rend::GetActivityId("RUN") || frameTime <= 0.0f) {
        m_currentMoveRoll = 0.0f;
        m_poseParameters[kMoveRoll] = 0.0f;
        return;
    }
    const float h = m_cameraDeltaYaw / frameTime;
    const float k = std::clamp(frameTime * 10.0f < std::fabs(h) ? frameTime * 7.0f : frameTime * 30.0f, 0.0f, 1.0f);
    m_desiredMoveRoll += (h - m_desiredMoveRoll) * k;
    const float step = 40.0f * frameTime;
    m_currentMoveRoll += std::clamp(m_desiredMoveRoll - m_currentMoveRoll, -step, step);
    m_poseParameters[kMoveRoll] =
        std::fabs(m_moveInput.lastMoveAngle) > 90.0f ? -0.5f * m_currentMoveRoll : m_currentMoveRoll;
}

void PlayerCharacter::UpdateHeadLook() {
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return;
    // The eye-to-target direction; none when they coincide: the angles stay.
    Vec3 d;
    if (!LookDirection(camera->position, camera->target, d)) return;
    const Matrix44& world = GetWorldTransform();
    const Vec3 back{world.m[2][0], world.m[2][1], world.m[2][2]};
    float speed = 1.0f;
    if (back.Dot(d) < -0.5f) {
        d = GetDirection();
        speed = 0.5f;
    }
    // No head targets are kept yet: the weight is 0.
    const float weight = 0.0f;
    d = Normalised(d);
    if (d.Length() == 0.0f) return;
    // Into the character's frame: rows 0 (right), 1 (up), 2 (back).
    const Vec3 right{world.m[0][0], world.m[0][1], world.m[0][2]};
    const Vec3 up{world.m[1][0], world.m[1][1], world.m[1][2]};
    const Vec3 local{d.Dot(right), d.Dot(up), d.Dot(back)};
    const float pitch = std::asin(std::clamp(local.y, -1.0f, 1.0f)) * kDegrees;
    const float yaw = -std::atan2(local.x, -local.z) * kDegrees;
    const float k = std::clamp(cvars::char_headAimSpeed.GetFloat() * GameClock::delta * (weight >= 0.1f ? 1.5f : speed),
                               0.0f, 1.0f);
    float& headYaw = m_poseParameters[kHeadYaw];
    float& headPitch = m_poseParameters[kHeadPitch];
    float low = 0.0f, high = 0.0f;
    if (std::isfinite(yaw)) {
        headYaw += (yaw - headYaw) * k;
        if (m_sequence && m_sequence->GetPoseParameterRange(kHeadYaw, &low, &high))
            headYaw = std::clamp(headYaw, std::min(low, high), std::max(low, high));
    }
    if (std::isfinite(pitch)) {
        headPitch += (pitch - headPitch) * k;
        if (m_sequence && m_sequence->GetPoseParameterRange(kHeadPitch, &low, &high))
            headPitch = std::clamp(headPitch, std::min(low, high), std::max(low, high));
    }
}

void PlayerCharacter::ApplyAirControl() {
    if (!m_moveInput.IsActive()) return;
    m_addDisplacement = m_addDisplacement + TurnAboutY(m_cameraDir, m_moveInput.GetAngle()) *
                                                (GameClock::delta * m_airControlSpeed);
}

void PlayerCharacter::RotateTowards(const Vec3& direction) {
    const Vec3 flat{direction.x, 0.0f, direction.z};
    if (flat.Length() < 1e-6f || !std::isfinite(flat.Length())) return;
    const float diff = Wrap180(Heading(flat) - Heading(GetDirection()));
    const float k = std::clamp(GameClock::delta * cvars::char_cameraSmothInert.GetFloat(), 0.0f, 1.0f);
    const Vec3 facing = TurnAboutY(GetDirection(), diff * k);
    FaceDirection(facing);
}

Vec3 PlayerCharacter::GetCameraAimPoint() {
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return GetPos();
    const Vec3 eye = camera->position;
    const Vec3 v = Normalised(camera->GetViewDirection());
    if (v.Length() == 0.0f) return eye;
    return eye + v * std::max(0.0f, (GetPos() - eye).Dot(v));
}

void PlayerCharacter::UpdateCameraInput(const Vec3& eye, const Vec3& viewDirection) {
    (void)eye;
    const Vec3 flat = Normalised(Vec3{viewDirection.x, 0.0f, viewDirection.z});
    // A camera looking straight down or up keeps the last direction.
    if (flat.Length() > 0.0f) m_cameraDir = flat;
    const float yaw = Heading(m_cameraDir);
    m_cameraDeltaYaw = m_hasCameraYaw ? Wrap180(yaw - m_lastCameraYaw) : 0.0f;
    m_lastCameraYaw = yaw;
    m_hasCameraYaw = true;
    m_desiredAimYaw = Wrap180(yaw - Heading(GetDirection()));
    const float off = std::fabs(m_desiredAimYaw);
    if (off > m_startRotationAngle)
        m_rotDir = m_desiredAimYaw < 0.0f ? 1 : 2;
    else if (off < m_stopRotationAngle)
        m_rotDir = 0;
}

}  // namespace vk2::ai
