#include "game/natives/entity_natives.h"

#include "app/cameras/cinematics.h"
#include "app/cameras/player_view.h"
#include "core/console/cvar_table.h"
#include "core/math/matrix44.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "particles/particles_storage.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/native_checks.h"
#include "world/scene.h"

namespace vk2::natives {

namespace {

// The entity an object argument names, or null for another class or a
// userdata whose object is gone.
ai::BaseEntity* EntityArg(NativeArgs* a, int i) {
    return ClassCast<ai::BaseEntity>(a->GetObject(i), ai::BaseEntity::s_classInfo);
}

void PushThree(NativeArgs* a, const Vec3& v) {
    a->PushFloat(v.x);
    a->PushFloat(v.y);
    a->PushFloat(v.z);
}

// The screen position (pixels from the left and the top, view depth) of a
// point of the entity: the centre of its local box raised by yOffset (from
// the top of the box with fromTop), with the entity's own x. False when the
// point is not in front of the active camera's near plane.
bool ProjectEntityPoint(ai::BaseEntity& entity, float yOffset, bool fromTop, Vec3& out) {
    Vec3 min, max;
    entity.GetLocalBounds(min, max);
    Vec3 local{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f + yOffset, (min.z + max.z) * 0.5f};
    if (fromTop) local.y += (max.y - min.y) * 0.5f;
    Vec3 p = entity.GetWorldTransform().TransformPoint(local);
    p.x = entity.GetPos().x;

    const rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return false;
    const Vec3 d = camera->GetViewDirection();
    if (d.Dot(p) - (d.Dot(camera->position) + camera->nearZ) < 0.0f) return false;

    Matrix44 view, projection;
    camera->GetViewMatrix(&view);
    camera->GetProjectionMatrix(&projection);
    const Vec3 v = view.TransformPoint(p);
    // A zero near plane lets a point at the eye through: it has no screen position.
    if (!(v.z > 0.0f)) return false;
    const float w = static_cast<float>(cvars::r_width.GetInt());
    const float h = static_cast<float>(cvars::r_height.GetInt());
    out = Vec3{w * 0.5f + v.x * projection.m[0][0] * w / (2.0f * v.z),
               h * 0.5f - v.y * projection.m[1][1] * h / (2.0f * v.z), v.z};
    return true;
}

}  // namespace

int GetEntityPosProjective(NativeArgs* a) {
    if (int bad = CheckArgsAtLeast(a, 2, "nnb")) return bad;
    Vec3 result{kOffScreen, kOffScreen, kOffScreen};
    const ai::EntityHandle handle = a->GetInt(0);
    const float yOffset = a->GetFloat(1);
    const bool fromTop = a->count > 2 && a->GetBool(2);
    ai::EntityContainer* container = ai::GetEntityContainer();
    ai::BaseEntity* entity = container ? container->GetEntity(handle) : nullptr;
    Vec3 screen;
    if (entity && ProjectEntityPoint(*entity, yOffset, fromTop, screen)) result = screen;
    a->PushVec3(result);
    return 0;
}

int GetEntityPos3(NativeArgs* a) {
    if (int bad = CheckArgsAtLeast(a, 1, "o")) return bad;
    ai::BaseEntity* entity = EntityArg(a, 0);
    PushThree(a, entity ? entity->GetPos() : Vec3{});
    return 0;
}

int GetEntityDir3(NativeArgs* a) {
    if (int bad = CheckArgsAtLeast(a, 1, "o")) return bad;
    ai::BaseEntity* entity = EntityArg(a, 0);
    PushThree(a, entity ? entity->GetDirection() : Vec3{});
    return 0;
}

int PrecacheDef(NativeArgs* a) {
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    ai::BaseEntity::PrecacheDef(a->GetString(0));
    return 0;
}

int AddCameraEffect(NativeArgs* a) {
    if (a->count < 2) return a->NotEnough(2);
    ai::EntityHandle effect = ai::kNoEntity;
    if (a->GetType(1) == kScriptObject) {
        if (vk2Unk* object = a->GetObject(1)) {
            const ClassInfo* effectClass = FindClassInfo("EffectEntity");
            if (!effectClass || !object->IsKindOf(*effectClass)) return -1;
            effect = static_cast<ai::BaseEntity*>(object)->GetHandle();
        }
    }
    const int slot = a->GetInt(0);
    GetPlayerView().AttachCameraEffect(slot, effect);
    return 0;
}

// Effects playing on their own, bound to no entity, go at once.
int RemoveAllUnattachedEffects(NativeArgs*) {
    if (auto* storage = rend::GetParticlesStorage()) storage->KillUnattachedEffects();
    return 0;
}

int GetLevelName(NativeArgs* a) {
    a->PushString(rend::GetSceneState().sceneName.CStr());
    return 0;
}

int GetCurrCinematicName(NativeArgs* a) {
    const Cinematics* cinematics = GetCinematics();
    const CineSequence* current = cinematics && cinematics->IsPlaying() ? cinematics->Current() : nullptr;
    if (current && !current->name.IsEmpty()) a->PushString(current->name.CStr());
    return 0;
}

int IsSplitScreenGame(NativeArgs* a) {
    const ai::GameLogic* logic = ai::GetGameLogic();
    a->PushBool(logic && logic->splitScreen);
    return 0;
}

int SaveAllowed(NativeArgs* a) {
    const ai::GameLogic* logic = ai::GetGameLogic();
    a->PushBool(logic && logic->CanControlPlayer());
    return 0;
}

}  // namespace vk2::natives
