// The render slot of entities: model and skins, the scene item, visibility,
// transparency, view distance, drawing, and contact links.
#include "entity/entity_render.h"

#include <new>

#include <algorithm>
#include <cmath>

#include "app/debug_text/debug_text.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "platform/random.h"
#include "physics/physics_object.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "entity/entity_defs.h"
#include "world/scene.h"

namespace vk2::ai {
namespace {

// Gives an entity its visible and audible side and keeps its contact links. The renderer and the
// scene are reached through two tables of hooks, which are tested before each call so that
// entities also work with none set. A model lives in a pooled render instance, while a scene item
// number decides whether the entity is drawn; changing the model, a flag or the view distance
// passes the new state on to the item. Contact links are pooled list nodes that name the partner
// by handle, and are normally made on both sides.
EntityRenderHooks g_renderHooks;
EntitySceneHooks g_sceneHooks;

// The default lookup; without a model manager it finds nothing, and SetModelByName then clears the
// entity's model.
rend::RenderModel* ManagerLookup(const char* name) {
    rend::ModelManager* models = rend::GetModelManager();
    return models ? models->GetModel(name) : nullptr;
}

ModelLookupFn g_modelLookup = &ManagerLookup;

// Screen pixels (from the left and the top) of a world point seen by the
// active camera, and the point's depth in view; false without a camera or
// for a point not in front of the eye.
bool ProjectToScreen(const Vec3& point, float& x, float& y, float& depth) {
    const rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return false;
    Matrix44 view, projection;
    camera->GetViewMatrix(&view);
    camera->GetProjectionMatrix(&projection);
    const Vec3 v = view.TransformPoint(point);
    depth = v.z;
    // Written as a negation so that a NaN depth is rejected too. The depth has already been stored
    // at this point, but x and y are left as they were.
    if (!(v.z > 0.0f)) return false;
    const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
    // View space has its origin at the screen centre with y up, while pixels count from the top
    // left with y down, hence the plus here and the minus below. At 1920 x 1080 with both
    // projection scales 1, the view point (1, 1, 2) gives x = 960 + 1920 / 4 = 1440 and y = 540 -
    // 1080 / 4 = 270.
    x = w * 0.5f + v.x * projection.m[0][0] * w / (2.0f * v.z);
    y = h * 0.5f - v.y * projection.m[1][1] * h / (2.0f * v.z);
    return true;
}

PagePool& InstancePool() {
    static PagePool pool(sizeof(EntityRenderInstance), 64 * 1024);
    return pool;
}

PagePool& ContactPool() {
    static PagePool pool(sizeof(ContactLink), 64 * 1024);
    return pool;
}

// Links hold handles and not pointers, so a partner has to be looked up at the time of use, and
// the result may be null.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(handle) : nullptr;
}

// A distance of 0 or less stands for the console default: 50 gives 2500, while 0 gives the square
// of ai_maxViewDist.
float ViewDistSq(float d) {
    if (d <= 0.0f) d = cvars::ai_maxViewDist.GetFloat();
    return d * d;
}

// The render entity goes first, then the model reference, and the instance last, since both are
// read from it.
void ReleaseInstance(EntityRenderInstance* instance) {
    if (!instance) return;
    if (instance->renderEntity && g_renderHooks.release) g_renderHooks.release(instance->renderEntity);
    rend::ReleaseModelReference(instance->model);
    FreeRenderInstance(instance);
}

}  // namespace

void SetEntityRenderHooks(const EntityRenderHooks& hooks) { g_renderHooks = hooks; }
void SetEntitySceneHooks(const EntitySceneHooks& hooks) { g_sceneHooks = hooks; }
const EntityRenderHooks& GetEntityRenderHooks() { return g_renderHooks; }
const EntitySceneHooks& GetEntitySceneHooks() { return g_sceneHooks; }
// Null restores the default lookup, so g_modelLookup can be called without a test.
void SetEntityModelLookup(ModelLookupFn lookup) { g_modelLookup = lookup ? lookup : &ManagerLookup; }
rend::RenderModel* LookupEntityModel(const char* name) { return g_modelLookup(name); }

// Without an allocation hook the entity gets one of the reserved items, and hidden wins over
// always visible (kind 1).
uint16_t AllocEntitySceneItem(int kind, bool hidden) {
    if (g_sceneHooks.allocItem) return g_sceneHooks.allocItem(kind, hidden);
    if (hidden) return SceneItems::kHidden;
    return kind == 1 ? SceneItems::kAlwaysVisible : SceneItems::kNone;
}

void FreeEntitySceneItem(uint16_t item) {
    // The reserved items are shared.
    if (item >= SceneItems::kFirstOwn && g_sceneHooks.freeItem) g_sceneHooks.freeItem(item);
}

bool SceneItemDrawnThisFrame(uint16_t item, uint32_t mask) {
    return g_sceneHooks.drawnThisFrame && g_sceneHooks.drawnThisFrame(item, mask);
}

// The pool hands out raw room, so the instance is constructed in place; FreeRenderInstance must
// run the destructor itself before giving the room back. Null when the pool has no room.
EntityRenderInstance* AllocRenderInstance() {
    void* room = InstancePool().Take();
    return room ? new (room) EntityRenderInstance : nullptr;
}

void FreeRenderInstance(EntityRenderInstance* instance) {
    if (!instance) return;
    instance->~EntityRenderInstance();
    InstancePool().Give(instance);
}

size_t LiveRenderInstances() { return InstancePool().LiveObjects(); }

void FreeRenderEntityPool();

void FreeEffectEntityPool();

void FreeEntityRenderPools() {
    FreeRenderEntityPool();
    FreeEffectEntityPool();
    InstancePool().FreePages();
    ContactPool().FreePages();
}

// --- Model and skins.

rend::RenderModel* BaseEntity::GetModel() const { return m_renderInstance ? m_renderInstance->model : nullptr; }

// Takes a reference on the model and creates the render instance on first use; a null model gives
// up the instance and the bones. If no instance can be allocated, the entity is left unchanged.
void BaseEntity::SetModel(rend::RenderModel* model, int skin) {
    if (model) {
        EntityRenderInstance* instance = m_renderInstance;
        if (instance) {
            // Sent only when an instance already exists, and before the old model's reference is
            // dropped.
            if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgModelChanged, 0, 0});
        } else {
            instance = AllocRenderInstance();
            if (!instance) return;
            if (g_renderHooks.create) instance->renderEntity = g_renderHooks.create();
            m_renderInstance = instance;
        }
        // The new reference is taken before the old one is released. Setting the same model again
        // would otherwise let its count reach 0 in between when this entity is the only holder.
        ++model->refCount;
        rend::ReleaseModelReference(instance->model);
        instance->model = model;
        instance->skin = skin;
        if (instance->renderEntity && g_renderHooks.setModel) g_renderHooks.setModel(instance->renderEntity, model, skin);
        // The local bounds come from the model, so they must be set before the scene item's box is
        // updated below. Clearing the model keeps the last bounds.
        m_localMin = {model->bounds[0], model->bounds[1], model->bounds[2]};
        m_localMax = {model->bounds[3], model->bounds[4], model->bounds[5]};
        SetupSkeleton(model);
    } else {
        ReleaseInstance(m_renderInstance);
        m_renderInstance = nullptr;
        ReleaseBoneBlock();
        // One bone is the state of an entity without a skeleton; DrawDebug draws bones only above
        // that count.
        m_boneCount = 1;
    }
    if (m_sceneItem >= SceneItems::kFirstOwn) {
        // The item may still refer to the instance released above, so it is told the current one,
        // which is null after the model was cleared.
        if (g_sceneHooks.setInstance) g_sceneHooks.setInstance(m_sceneItem, m_renderInstance);
        UpdateSceneItemBox();
    }
}

const rend::ModelPhysics* BaseEntity::GetCollisionModel() const {
    const rend::RenderModel* model = GetModel();
    return model ? model->physics : nullptr;
}

EffectEntity* BaseEntity::CreateEffectEntity() {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container ? container->SpawnEntityByDefName("EffectEntity", nullptr) : nullptr;
    if (!entity) return nullptr;
    EffectEntity* effect = EffectEntity::Cast(entity);
    // A spawned entity of another type is removed again, so that a failed cast leaves nothing
    // behind in the container.
    if (!effect) entity->Remove();
    return effect;
}

// Null when the key is missing or its value is empty, before anything is spawned. The effect is
// started but not placed here: its position is left to the caller.
EffectEntity* BaseEntity::CreateDefEffect(BaseEntity* entity, const char* key, bool killAfterPlay) {
    if (!entity || !entity->m_def || !key || !entity->m_def->table.IsValid()) return nullptr;
    const char* name = nullptr;
    if (!entity->m_def->table.GetString(key, name) || !name || !*name) return nullptr;
    EffectEntity* effect = CreateEffectEntity();
    if (!effect) return nullptr;
    effect->SetEffectByName(name);
    effect->StartPlaying(killAfterPlay);
    return effect;
}

void BaseEntity::PlayDefEffectAt(const Vec3& position, BaseEntity* entity, const char* key) {
    PlayDefEffectAtMatrix(entity, key, Matrix44::FromTranslation(position), 100.0f);
}

// Spawns straight through the particle backend, without an effect entity, so there is nothing to
// stop or move afterwards. Without a backend the call does nothing.
void BaseEntity::PlayDefEffectAtMatrix(BaseEntity* entity, const char* key, const Matrix44& m, float value) {
    if (!entity || !entity->m_def || !key || !entity->m_def->table.IsValid()) return;
    const char* name = nullptr;
    if (!entity->m_def->table.GetString(key, name) || !name || !*name) return;
    if (ParticleBackend* backend = GetParticleBackend()) backend->SpawnEffect(m, name, value);
}

// An unknown skin name is logged and replaced by skin 0, so the model still appears. An unknown
// model passes null on to SetModel, which clears the current one.
void BaseEntity::SetModelByName(const char* skinName, const char* modelName) {
    rend::RenderModel* model = g_modelLookup(modelName);
    int skin = 0;
    if (model && skinName && *skinName) {
        skin = model->GetSkinIndex(skinName);
        if (skin == -1) {
            VK2_ERROR("Wrong skin name '%s' of model '%s'", skinName, modelName ? modelName : "");
            skin = 0;
        }
    }
    SetModel(model, skin);
}

int BaseEntity::FindSkin(const char* name) const {
    const rend::RenderModel* model = GetModel();
    return model && name ? model->GetSkinIndex(name) : -1;
}

int BaseEntity::GetSkinIndex() const { return m_renderInstance ? m_renderInstance->skin : -1; }

const char* BaseEntity::GetSkinName() const {
    const rend::RenderModel* model = GetModel();
    if (!model || !model->skins) return nullptr;
    // A model is only reachable through the instance, so the instance cannot be null here.
    const int skin = m_renderInstance->skin;
    return skin >= 0 && skin < model->skinCount ? model->skins[skin].name.CStr() : nullptr;
}

void BaseEntity::SetSkinIndex(int index) {
    // An index of -1, the value FindSkin returns for no match, is ignored silently; other indices
    // out of range are logged. With 3 skins, 0 to 2 are accepted.
    if (!m_renderInstance || index == -1) return;
    const rend::RenderModel* model = m_renderInstance->model;
    if (!model || index < 0 || index >= model->skinCount) {
        VK2_ERROR("Render model '%s': Invalid skin index %d", model ? model->name.CStr() : "", index);
        return;
    }
    m_renderInstance->skin = index;
    if (m_renderInstance->renderEntity && g_renderHooks.setSkin) g_renderHooks.setSkin(m_renderInstance->renderEntity, index);
}

void BaseEntity::SetSkinByName(const char* name) {
    if (!m_renderInstance) return;
    const int skin = FindSkin(name);
    if (skin == -1) {
        const rend::RenderModel* model = GetModel();
        VK2_ERROR("Invalid skin %s for render model %s!", name ? name : "", model ? model->name.CStr() : "");
        return;
    }
    SetSkinIndex(skin);
}

void BaseEntity::SetRandomSkin() {
    const rend::RenderModel* model = GetModel();
    // A count of 0 has to leave here, since the remainder below would divide by it.
    if (!model || model->skinCount == 0) return;
    SetSkinIndex(plat::Random() % model->skinCount);
}

// --- The scene item and visibility.

void BaseEntity::UpdateRenderSlot() {
    // The old item is returned before a new one is asked for, so an entity holds at most one.
    // Every change of the hidden or always visible flag comes through here, as these flags select
    // the kind of item.
    FreeEntitySceneItem(m_sceneItem);
    const bool always = HasFlag(EntityFlags::kAlwaysVisible);
    const bool hidden = HasFlag(EntityFlags::kHidden);
    m_sceneItem = AllocEntitySceneItem(always ? 1 : 0, hidden);
    // Reserved items are shared between entities and can carry no instance, shadow flag, distance
    // or box of a single one. A new own item starts without them, so all are handed over again.
    if (always || hidden || m_sceneItem < SceneItems::kFirstOwn) return;
    if (g_sceneHooks.setInstance) g_sceneHooks.setInstance(m_sceneItem, m_renderInstance);
    if (g_sceneHooks.setShadow) g_sceneHooks.setShadow(m_sceneItem, HasFlag(EntityFlags::kCastShadows));
    if (g_sceneHooks.setViewDistSq) g_sceneHooks.setViewDistSq(m_sceneItem, ViewDistSq(m_maxViewDist));
    UpdateSceneItemBox();
}

void BaseEntity::SetHiddenFlag(bool on) {
    // The item is rebuilt only on a real change, which spares a free and an allocation when the
    // same value is set again.
    if (HasFlag(EntityFlags::kHidden) == on) return;
    SetFlag(EntityFlags::kHidden, on);
    UpdateRenderSlot();
}

void BaseEntity::SetDrawingDisabled(bool on) {
    SetHiddenFlag(on);
    // The walk continues even where an entity's flag did not change, since its children may still
    // differ.
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) child->SetDrawingDisabled(on);
}

void BaseEntity::SetCastShadows(bool on) {
    SetFlag(EntityFlags::kCastShadows, on);
    if (m_sceneItem >= SceneItems::kFirstOwn && g_sceneHooks.setShadow) g_sceneHooks.setShadow(m_sceneItem, on);
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) child->SetCastShadows(on);
}

void BaseEntity::SetAlwaysVisible(bool on) {
    if (HasFlag(EntityFlags::kAlwaysVisible) == on) return;
    SetFlag(EntityFlags::kAlwaysVisible, on);
    UpdateRenderSlot();
}

// Stops at an entity without a render instance, so the children below it are not reached either.
void BaseEntity::ApplyTransparency(float value) {
    if (!m_renderInstance) return;
    m_renderInstance->transparency = value;
    if (m_renderInstance->renderEntity && g_renderHooks.setTransparency)
        g_renderHooks.setTransparency(m_renderInstance->renderEntity, value);
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) child->ApplyTransparency(value);
}

// The distance is kept even while the item is a reserved one; UpdateRenderSlot applies it when the
// entity gets its own item.
void BaseEntity::SetMaxViewDist(float distance) {
    m_maxViewDist = distance;
    if (m_sceneItem >= SceneItems::kFirstOwn && g_sceneHooks.setViewDistSq)
        g_sceneHooks.setViewDistSq(m_sceneItem, ViewDistSq(distance));
}

bool BaseEntity::IsRenderedThisFrame(uint32_t viewMask) const {
    return !IsRemoved() && SceneItemDrawnThisFrame(m_sceneItem, viewMask);
}

// Bones are updated only for an entity whose item was drawn this frame, in whatever view, which
// saves the work for those out of sight.
void BaseEntity::PrepareRender() {
    if (!m_renderInstance || IsRemoved() || !SceneItemDrawnThisFrame(m_sceneItem, 0xFFFFFFFFu)) return;
    UpdateBoneTransforms();
    if (m_renderInstance->renderEntity && g_renderHooks.draw)
        g_renderHooks.draw(m_renderInstance->renderEntity, m_boneWorld, m_sceneItem, false);
}

// Unlike PrepareRender this ignores whether the item was drawn, and tells the draw hook so with
// its last argument.
void BaseEntity::ForceUpdateRenderMatrices() {
    if (!m_renderInstance || IsRemoved()) return;
    UpdateBoneTransforms();
    if (m_renderInstance->renderEntity && g_renderHooks.draw)
        g_renderHooks.draw(m_renderInstance->renderEntity, m_boneWorld, m_sceneItem, true);
}

void BaseEntity::DrawDebug() {
    if (HasFlag(EntityFlags::kHidden)) return;
    const rend::RenderModel* model = GetModel();
    const float scale = cvars::ai_drawDebugScale.GetFloat();
    if (model && m_boneCount > 1 && scale > 0.0f) {
        UpdateBoneTransforms();
        for (uint32_t i = 0; i < m_boneCount; ++i) {
            Matrix44 axes = m_boneWorld[i];
            // Scales the three axis rows and leaves the translation alone: at a scale of 0.1 a
            // unit axis is drawn 0.1 long, still at the bone's joint.
            for (int r = 0; r < 3; ++r) axes.SetRow(r, axes.GetRow(r) * scale, 0.0f);
            rend::DebugDrawAxes(axes);
            const int parent = model->skeleton.bones[i].parent;
            if (parent >= 0)
                rend::DebugDrawLine(m_boneWorld[i].GetTranslation(), m_boneWorld[parent].GetTranslation(), 0xFFFFFFFFu);
        }
    }
    const bool names = cvars::ai_drawDebugJointsName.GetInt() != 0 && model && model->skeleton.bones && m_boneCount > 0;
    const bool masses = cvars::ai_drawDebugMass.GetInt() != 0;
    if (names || masses) {
        rend::CmdPushBlendMode(2);
        float x = 0, y = 0, depth = 0;
        if (names) {
            UpdateBoneTransforms();
            // The entity's bone count and the skeleton's may differ, so the smaller one bounds the
            // reads from both arrays.
            const uint32_t bones = std::min<uint32_t>(m_boneCount, model->skeleton.BoneCount());
            for (uint32_t i = 0; i < bones; ++i)
                if (ProjectToScreen(m_boneWorld[i].GetTranslation(), x, y, depth) && depth < 10.0f)
                    DebugText::PrintfRaw(x, y, "%d:%s", int(i), model->skeleton.bones[i].name);
        }
        if (masses) {
            PhysicsObject* objects[32];
            const int count = GetPhysicsObjects(objects, 32);
            for (int i = 0; i < count; ++i) {
                if (!objects[i]) continue;
                Vec3 at;
                objects[i]->GetPosition(at);
                // The mass is printed one text line above the projected position, which keeps it
                // clear of a bone name drawn at the same place.
                if (ProjectToScreen(at, x, y, depth))
                    DebugText::PrintfRaw(x, y - DebugText::LineHeight(), "%.3f", double(objects[i]->GetMass()));
            }
        }
        DebugText::Flush();
    }
    const Matrix44& world = GetWorldTransform();
    rend::DebugDrawAxes(world);
    rend::DebugDrawBox(rend::DebugBox{m_localMin, m_localMax}, world, 0xFFFF00FFu);
}

// --- Sounds.

int32_t BaseEntity::PlaySound(BaseEntity* entity, int32_t id, const char* eventName, int32_t flags) {
    if (!entity || !eventName || !*eventName) return -1;
    // The emitter is created with the first sound, so silent entities have none. It is moved to
    // the entity before the cue starts, so that the sound does not begin at an old place.
    if (!entity->m_soundEmitter) entity->m_soundEmitter = SoundEmitter::Create();
    SoundEmitter::SetPosition(entity->m_soundEmitter, entity->GetPos());
    // The emitter stops the cues of the id, refuses a ninth cue and records
    // the started one.
    return SoundEmitter::PlayCue(entity->m_soundEmitter, eventName, id, flags);
}

// Returns -1 without a definition, a valid table or the key; an empty event name is turned down by
// PlaySound with the same result.
int32_t BaseEntity::PlayDefSound(const char* key, BaseEntity* entity, int32_t id, int32_t flags) {
    if (!entity || !entity->m_def || !key) return -1;
    const char* eventName = nullptr;
    if (!entity->m_def->table.IsValid() || !entity->m_def->table.GetString(key, eventName)) return -1;
    return PlaySound(entity, id, eventName, flags);
}

bool BaseEntity::IsSoundPlaying(int32_t id) const {
    return m_soundEmitter && SoundEmitter::IsCuePlaying(m_soundEmitter, id);
}

void BaseEntity::SetSoundVolume(int32_t id, float volume) {
    if (m_soundEmitter) SoundEmitter::SetCueVolume(m_soundEmitter, id, volume);
}

void BaseEntity::UpdateSoundPosition() {
    if (!m_soundEmitter) return;
    const SoundSystem* sound = SoundSystem::Get();
    const Vec3 pos = GetPos();
    // The world wraps around, so the emitter is put at the copy of the position nearest to the
    // listener. An entity just across the border is then heard from close by and not from the far
    // side of the map.
    SoundEmitter::SetPosition(m_soundEmitter,
                              sound ? rend::Scene::NearestWrappedPosition(pos, sound->ListenerPosition()) : pos);
}

void BaseEntity::StopAllSounds() {
    if (m_soundEmitter) SoundEmitter::StopAll(m_soundEmitter);
}

// --- Contact links.

void BaseEntity::LinkContacts(BaseEntity* a, BaseEntity* b) {
    if (!a || !b) return;
    a->AddContactLink(b);
    b->AddContactLink(a);
}

bool BaseEntity::HasContactLink(const BaseEntity* other) const {
    if (!other) return false;
    for (const ContactLink* node = m_contactLinks; node; node = node->next)
        if (node->entity == other->m_handle) return true;
    return false;
}

// Adds this side only; LinkContacts makes both. Null, the entity itself and a partner already
// linked are ignored, so repeated calls leave one link.
void BaseEntity::AddContactLink(BaseEntity* other) {
    if (!other || other == this || HasContactLink(other)) return;
    void* room = ContactPool().Take();
    if (!room) return;
    // The node goes in at the head with no predecessor, and the old head must be pointed back at
    // it for RemoveContactLink to unlink from the middle.
    auto* node = new (room) ContactLink{m_contactLinks, nullptr, other->m_handle};
    if (m_contactLinks) m_contactLinks->prev = node;
    m_contactLinks = node;
}

void BaseEntity::RemoveContactLink(BaseEntity* other) {
    if (!other) return;
    ContactLink* node = m_contactLinks;
    while (node) {
        // Read before the node can go back to the pool, after which its fields must not be used.
        ContactLink* next = node->next;
        if (node->entity == other->m_handle) {
            if (node->prev) node->prev->next = node->next;
            else m_contactLinks = node->next;
            if (node->next) node->next->prev = node->prev;
            ContactPool().Give(node);
        }
        node = next;
    }
}

// Breaks each link from both sides and tells the partner through OnBreak. Partners that can no
// longer be resolved are skipped, but their nodes are still given back.
void BaseEntity::ClearContactLinks() {
    ContactLink* node = m_contactLinks;
    // The list is detached before the walk, so a partner that calls back into this entity from
    // OnBreak finds it empty and cannot free a node the loop still needs.
    m_contactLinks = nullptr;
    while (node) {
        ContactLink* next = node->next;
        BaseEntity* other = Resolve(node->entity);
        ContactPool().Give(node);
        if (other) {
            // The partner's side is unlinked before OnBreak, so the partner no longer sees this
            // entity as linked while it reacts.
            other->RemoveContactLink(this);
            other->OnBreak(this);
        }
        node = next;
    }
}

// Gives back all the render slot holds without telling link partners: no OnBreak is called and
// their own nodes stay. Each member is reset after its release, so nothing is released twice if
// this runs again.
void BaseEntity::ReleaseRenderParts() {
    ContactLink* node = m_contactLinks;
    m_contactLinks = nullptr;
    while (node) {
        ContactLink* next = node->next;
        ContactPool().Give(node);
        node = next;
    }
    SoundEmitter::Release(m_soundEmitter);  // the shared silent one stays
    m_soundEmitter = nullptr;
    FreeEntitySceneItem(m_sceneItem);
    m_sceneItem = SceneItems::kNone;
    ReleaseInstance(m_renderInstance);
    m_renderInstance = nullptr;
    ReleaseBoneBlock();
    m_boneCount = 1;
}

// Puts a decal on the entity and binds it to one bone; false when there is no render entity or
// hook, or when the point is not finite. An entity without a bone array uses bone 0.
bool MarkEntity(BaseEntity* entity, const Vec3& point, float radius, float strength, int kind)
{
    EntityRenderInstance* instance = entity ? entity->GetRenderInstance() : nullptr;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (!instance || !instance->renderEntity || !hooks.addDecal || !std::isfinite(point.x) ||
        !std::isfinite(point.y) || !std::isfinite(point.z))
        return false;
    // The bone that carries the surface at the point: the owner of the
    // nearest bone segment (a parent's joint to its child's), or of the
    // nearest joint.
    int bone = 0;
    const Matrix44* bones = entity->GetBoneWorldArray();
    const rend::ModelSkeleton* skeleton = instance->model ? &instance->model->skeleton : nullptr;
    if (bones) {
        const uint32_t count = entity->GetBoneCount();
        float best = 3.402823466e38f;
        for (uint32_t i = 0; i < count; ++i) {
            const Vec3 joint = bones[i].GetTranslation();
            float d = (joint - point).LengthSq();
            int owner = int(i);
            const int32_t parent =
                skeleton && i < skeleton->BoneCount() ? skeleton->bones[i].parent : -1;
            // The parent must come earlier in the array, which also keeps the read of its matrix
            // within the entity's bones. A root bone is measured by its joint alone.
            if (parent >= 0 && uint32_t(parent) < i) {
                const Vec3 from = bones[parent].GetTranslation(), along = joint - from;
                const float length = along.LengthSq();
                // The point is projected onto the segment and clamped to its ends. From (0,0,0) to
                // (2,0,0), the point (0.5,1,0) gives t = 1 / 4 = 0.25 and a squared distance of 1,
                // against 3.25 to the joint, so the parent owns it. A segment of nearly no length
                // uses t = 0 to avoid the division.
                const float t = length > 1e-12f ? std::clamp((point - from).Dot(along) / length, 0.0f, 1.0f) : 0.0f;
                const float segment = (from + along * t - point).LengthSq();
                // On a tie the segment wins over the joint, so a point nearest to the child's end
                // still counts as the parent's surface.
                if (segment <= d) d = segment, owner = parent;
            }
            // Strictly nearer only, so between equal distances the earlier bone in the array keeps
            // the decal.
            if (d < best) best = d, bone = owner;
        }
    }
    const float at[3] = {point.x, point.y, point.z};
    hooks.addDecal(instance->renderEntity, at, radius, strength, bone, kind);
    return true;
}

}  // namespace vk2::ai
