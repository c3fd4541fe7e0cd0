// The GPS arrow: a 3D arrow floating in front of the camera that turns,
// at a limited speed, toward the local racer's navigation target, with the
// target's name and distance printed under it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/math/quat.h"
#include "core/math/ray.h"
#include "core/math/vec2.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/entity_render.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/render_commands.h"
#include "world/scene.h"

namespace vk2::ai {

namespace {

// Keeps the arrow and its target as entity handles, announces target changes on the message bus,
// and turns and draws the arrow on each draw call. Setting a target spawns the arrow if none
// exists, and setting null removes it. Drawing looks the handles up afresh each time, so it stops
// by itself once either entity is gone. The arrow's direction is stored between draws, which is
// what makes it swing gradually and not jump to a new target.
constexpr int32_t kMsgGpsTarget = 50031;
// Two screen fractions and a distance along the view ray: halfway across, nine tenths down, 10
// units out. It has to satisfy ParseGpsArrowPos, because the result of the parse after a reset is
// not checked.
constexpr const char* kDefaultArrowPos = "0.5 0.9 10";
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

}  // namespace

BaseEntity* SpawnEntityByDef(const char* defName) {
    EntityContainer* container = GetEntityContainer();
    if (!container || !defName) return nullptr;
    return container->SpawnEntityByDefName(defName, nullptr);
}

bool ParseGpsArrowPos(const char* text, float& x, float& y, float& d) {
    if (!text) return false;
    char extra = 0;
    // The trailing %c catches leftovers: "0.5 0.9 10" converts three fields and passes, "0.5 0.9
    // 10x" converts four and fails. On failure some of the outputs may already have been
    // overwritten.
    return std::sscanf(text, "%f %f %f %c", &x, &y, &d, &extra) == 3;
}

Vec3 TurnDirectionToward(const Vec3& stored, const Vec3& wanted, float maxAngle) {
    // Both directions are expected to have unit length. Rounding can push their dot product
    // slightly past 1, where acos gives NaN, so it is clamped.
    const float angle = std::acos(std::clamp(stored.Dot(wanted), -1.0f, 1.0f));
    const Vec3 cross = stored.Cross(wanted);
    // Parallel (or opposite) directions give no axis; the stored one stays.
    if (cross.Dot(cross) < 1e-12f) return stored;
    const Vec3 axis = cross.GetNormalized();
    // Turns by the whole angle or by the limit, whichever is smaller: at 1.57 radians apart with a
    // limit of 0.1, the result moves 0.1. It is normalized because it is fed back in on the next
    // draw and errors would build up.
    return Quat::Rotate(Quat::FromAxisAngle(axis, std::min(angle, maxAngle)), stored).GetNormalized();
}

void GameplayRules::SetGpsTarget(BaseEntity* target) {
    if (!target) {
        if (BaseEntity* arrow = GetEntityByHandle(m_gpsArrow)) arrow->Remove();
        m_gpsArrow = kNoEntity;
        m_gpsTarget = kNoEntity;
    } else {
        // A living arrow is reused when the target changes; one is spawned only if the handle no
        // longer resolves.
        if (!GetEntityByHandle(m_gpsArrow)) {
            const char* defName = m_settings.IsValid() ? m_settings.GetStringDefault("arrow_def", "Arrow") : "Arrow";
            BaseEntity* arrow = SpawnEntityByDef(defName);
            if (!arrow) {
                VK2_ERROR("Failed to spawn arrow");
                // Leaving here skips both the new target and the message, so the earlier target
                // handle stays as it was.
                return;
            }
            // The rules draw the arrow themselves, over the scene.
            arrow->SetDrawingDisabled(true);
            arrow->SetCastShadows(false);
            arrow->SetAlwaysVisible(true);
            const EntityRenderHooks& hooks = GetEntityRenderHooks();
            if (EntityRenderInstance* r = arrow->GetRenderInstance(); r && r->renderEntity && hooks.setPin)
                hooks.setPin(r->renderEntity, kRenderPin0, 1);
            m_gpsArrow = arrow->GetHandle();
        }
        m_gpsTarget = target->GetHandle();
    }
    if (MessageBus* bus = GetMessageBus())
        bus->Post({kMsgGpsTarget, GetEntityByHandle(m_gpsTarget) ? m_gpsTarget : kNoEntity, 0});
}

void GameplayRules::ClearRacerGpsTarget(int slot) {
    GameLogic* logic = GetGameLogic();
    // Without game logic the call is treated as one for the local racer.
    if (!logic || slot == logic->localSlot) {
        SetGpsTarget(nullptr);
        return;
    }
    // A remote racer's target is its client's.
    if (ValidSlot(slot) && logic->isNetworkGame && logic->isServer && logic->playerSlots[slot].state == 4)
        if (NetworkHooks* network = GetNetworkHooks()) network->SendGpsTarget(slot, kNoEntity);
}

void GameplayRules::DrawGpsArrow() {
    if (cvars::cl_gpsArrow.GetInt() == 0 || m_gpsArrowDisabled) return;
    GameLogic* logic = GetGameLogic();
    if (!logic) return;
    const int s = logic->spectatorTarget;
    // The range test has to come before the array access, since the spectator target may lie
    // outside the slots.
    const bool spectating = s >= 0 && s < GameLogic::kPlayerSlots && logic->playerSlots[s].state == 4;
    // The target belongs to the local racer, so the arrow is hidden while another racer is being
    // watched.
    if (spectating && s != logic->localSlot) return;
    BaseEntity* arrow = GetEntityByHandle(m_gpsArrow);
    BaseEntity* player = GetLocalPlayerEntity();
    BaseEntity* target = GetEntityByHandle(m_gpsTarget);
    const rend::Camera* camera = rend::GetActiveCamera();
    if (!arrow || !player || !target || !camera) return;

    float px = 0.0f, py = 0.0f, dist = 0.0f;
    if (!ParseGpsArrowPos(cvars::cl_gpsArrowPos.GetString(), px, py, dist)) {
        VK2_ERROR("Wrong cl_gpsArrowPos format '%s', reset to default", cvars::cl_gpsArrowPos.GetString());
        // Writing the default back into the variable keeps the error from repeating on each draw.
        // The text is then parsed again because the failed attempt may have left partial values.
        cvars::cl_gpsArrowPos.SetString(kDefaultArrowPos);
        ParseGpsArrowPos(cvars::cl_gpsArrowPos.GetString(), px, py, dist);
    }
    const float width = float(cvars::r_width.GetInt()), height = float(cvars::r_height.GetInt());
    // Turns the fractions into pixels: at 1920 by 1080 the default lands on (960, 972).
    const Vec2 screen(px * width, py * height);
    Matrix44 view, projection;
    camera->GetViewMatrix(&view);
    camera->GetProjectionMatrix(&projection);
    const Vec3 ray =
        ScreenPointToRayDir(view, screen, projection.m[0][0], projection.m[1][1], width, height).GetNormalized();
    const Vec3 arrowPos = rend::Scene::WrapPosition(camera->position + ray * dist);

    // Toward the nearest image of the target's box.
    const Vec3 p = rend::Scene::WrapPosition(player->GetBoundsCenter());
    // The world wraps around, so the target may be closer across the edge. If it repeated every
    // 1000 units, a target at 990 seen from 10 would have its nearest image at -10, an offset of
    // -1000. Shifting the whole matrix by that keeps the box's orientation.
    const Vec3 imageOffset = rend::Scene::NearestWrappedPosition(target->GetBoundsCenter(), p) - target->GetBoundsCenter();
    Matrix44 targetMatrix = target->GetWorldTransform();
    targetMatrix.m[3][0] += imageOffset.x;
    targetMatrix.m[3][1] += imageOffset.y;
    targetMatrix.m[3][2] += imageOffset.z;
    Vec3 boxMin, boxMax;
    target->GetLocalBounds(boxMin, boxMax);
    // Measured to the nearest point of the box, not its centre, so the printed distance shrinks to
    // zero on reaching a large target.
    const Vec3 v = BaseEntity::ClosestPointOnOrientedBox(targetMatrix, p, boxMin, boxMax) - p;
    const float distance = v.Length();
    // At zero distance there is no direction to normalize, so the arrow points where the player
    // faces.
    const Vec3 wanted = distance > 0.0f ? v * (1.0f / distance) : player->GetDirection();
    // The limit scales with the frame's time step: a speed of 180 degrees with a delta of 0.02
    // allows 3.6 degrees, about 0.063 radians.
    const float maxTurn = cvars::cl_gpsArrowRotSpeed.GetFloat() * kDegToRad * GameClock::delta;
    m_arrowDirection = TurnDirectionToward(m_arrowDirection, wanted, maxTurn);

    Vec3 localMin, localMax;
    arrow->GetLocalBounds(localMin, localMax);
    const float h = (localMax.z - localMin.z) * 0.5f;
    const float tilt = cvars::cl_gpsArrowAngle.GetFloat();
    if (tilt == 0.0f) {
        arrow->SetPositionDirection(m_arrowDirection, arrowPos + m_arrowDirection * h);
    } else {
        // With a tilt set, the height difference is dropped and the arrow only turns about the
        // vertical. The fixed tilt comes from an axis perpendicular to the view ray and the up
        // direction.
        const Quat facing = Quat::FromDirection(Vec3(m_arrowDirection.x, 0.0f, m_arrowDirection.z).GetNormalized());
        const Vec3 tiltAxis = ray.Cross(Vec3(0.0f, 1.0f, 0.0f)).GetNormalized();
        const Quat rotation = Quat::Multiply(facing, Quat::FromAxisAngle(tiltAxis, tilt * kDegToRad));
        arrow->SetPosition(arrowPos + Quat::Rotate(rotation, Vec3(0.0f, 0.0f, -1.0f)) * h);
        arrow->SetRotation(rotation);
    }

    // Over the scene, never hidden by it.
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (EntityRenderInstance* r = arrow->GetRenderInstance(); r && r->renderEntity && hooks.recordDraw) {
        // The bones must be refreshed after the arrow has been moved above, or the draw would use
        // their earlier placement.
        arrow->UpdateBoneTransforms();
        rend::CmdPushViewMatrix(view);
        rend::CmdPushProjMatrix(projection);
        rend::CmdPushDepthState(0);
        hooks.recordDraw(r->renderEntity, arrow->GetBoneWorldArray());
        rend::CmdPopDepthState();
        rend::CmdPopProjMatrix();
        rend::CmdPopViewMatrix();
    }

    const char* text = target->GetName();
    uint32_t colour = 0xFFFFFFFFu;
    // A target that is a racer shows the slot's name and colour; other targets show the entity's
    // own name in white.
    if (const int slot = GetPlayerSlotOfEntity(target->GetHandle()); slot >= 0) {
        text = logic->playerSlots[slot].name.CStr();
        colour = logic->playerSlots[slot].colour;
    }
    if (!text || !text[0]) return;
    // Flush pops the blend mode pushed here.
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = colour;
    // Centres the text by estimate, counting eight characters for the distance part: " (123.4)" is
    // exactly eight, while shorter or longer numbers shift the line slightly.
    const float x = screen.x - DebugText::CharWidth() * float(std::strlen(text) + 8) * 0.5f;
    DebugText::Printf(x, screen.y + 30.0f, "%s (%0.1f)", text, distance);
    DebugText::Flush();
}

}  // namespace vk2::ai
