/*
 * Places two kinds of camera from the entities they follow. Binding stores entity ids and a bone
 * index, and each Update reads the entities again, so a camera moves with them and copes with one
 * that has become invalid. The track camera takes its eye from a camera entity and its target from
 * a bone or from the entity's facing. The angle camera needs both a tracked entity and an offset
 * entry, which is borrowed from the container that loads the entries from XML.
 */
#include "app/cameras/track_camera.h"

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "core/text/tokenizer.h"
#include "core/xml/xml_document.h"

namespace vk2 {

namespace {

Matrix44 RotationOf(EntityId entity) { return Matrix44::FromQuat(GetViewWorld().GetRot(entity)); }

// A missing attribute gives a zero vector without a message.
Vec3 ReadVec3Attribute(const xml::Node& node, const char* name) {
    float v[3] = {0, 0, 0};
    pugi::xml_attribute a = node.attribute(name);
    if (a) ParseFloats(a.value(), v, 3);
    return {v[0], v[1], v[2]};
}

// Bone 0 all the same when the entity has none.
void TrackEntity(EntityId entity, EntityId* tracked, int* bone, const char* who) {
    // An invalid entity is stored as kNoEntityId, which also ends any earlier tracking.
    ViewWorld& world = GetViewWorld();
    *tracked = world.IsValid(entity) ? entity : kNoEntityId;
    *bone = 0;
    if (*tracked != kNoEntityId && world.GetBoneCount(entity) <= 0)
        VK2_ERROR("%s::TrackObject: bad bone index (%d) for entity '%s'", who, 0, world.GetName(entity));
}

}  // namespace

// --- RelativeCameraContainer ------------------------------------------------------

void RelativeCameraContainer::Clear() { m_entries.clear(); }

void RelativeCameraContainer::Load(const char* fileName) {
    // Clearing comes before any check, so a failed load leaves the container empty. It also
    // destroys the entries, so pointers handed out by Find must be fetched again after a Load.
    Clear();
    if (!fileName) return;
    xml::Document document;
    if (!document.Load(fileName)) return;
    xml::Node root = document.Pugi().child("RelativeCameras");
    if (!root) return;
    for (xml::Node camera = root.child("Camera"); camera; camera = camera.next_sibling("Camera")) {
        // A camera without a Name gets the empty string as its key.
        std::string name = camera.attribute("Name").value();
        if (m_entries.count(name)) {
            VK2_ERROR("Duplicated camera entry in %s", fileName);
            continue;
        }
        auto entry = std::make_unique<RelativeCameraEntry>();
        entry->dist = ReadVec3Attribute(camera, "Dist");
        entry->focus = ReadVec3Attribute(camera, "Focus");
        m_entries.emplace(std::move(name), std::move(entry));
    }
}

// The container keeps ownership of the result. Null means a null or unknown name, and
// AngleCamera::Update does nothing while its entry is null.
const RelativeCameraEntry* RelativeCameraContainer::Find(const char* name) const {
    if (!name) return nullptr;
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second.get();
}

// --- TrackCamera ------------------------------------------------------------------

void TrackCamera::SetCameraEntity(TrackCamera* camera, EntityId entity) {
    ViewWorld& world = GetViewWorld();
    if (!camera || entity == kNoEntityId || !world.IsValid(entity)) return;
    camera->cameraEntity = entity;
    // An aim of "truck:turret" splits into the entity name "truck" and the joint "turret"; an
    // empty aim leaves nothing tracked.
    Tokenizer<512, 2> aim(":");
    aim.Tokenize(world.GetAimObject(entity));
    camera->trackedEntity = aim.Count() > 0 ? world.FindByName(aim[0]) : kNoEntityId;
    if (camera->trackedEntity != kNoEntityId && !world.IsValid(camera->trackedEntity))
        camera->trackedEntity = kNoEntityId;
    camera->boneIndex = 0;
    if (camera->trackedEntity != kNoEntityId && aim.Count() > 1) {
        // An unknown joint is logged and the camera follows bone 0 instead.
        int bone = world.GetBoneIndex(camera->trackedEntity, aim[1]);
        if (bone == -1)
            VK2_ERROR("TrackCamera::SetCameraEntity: invalid joint name '%s' for entity '%s'", aim[1],
                      world.GetName(camera->trackedEntity));
        else
            camera->boneIndex = bone;
    }
    Matrix44 r = RotationOf(entity);
    // Rows 1 and 2 serve as the entity's up and facing axes. Update refreshes the facing but not
    // this up vector.
    camera->up = r.GetRow(1);
    camera->target = camera->position + r.GetRow(2);
    camera->dirty = 1;
}

void TrackCamera::TrackObject(EntityId entity, TrackCamera* camera) {
    if (camera) TrackEntity(entity, &camera->trackedEntity, &camera->boneIndex, "TrackCamera");
}

int TrackCamera::Update() {
    ViewWorld& world = GetViewWorld();
    if (world.IsValid(cameraEntity)) {
        position = world.GetPos(cameraEntity);
        // Tested on each update, so the view falls back to the entity's facing as soon as the
        // tracked entity becomes invalid.
        if (world.IsValid(trackedEntity))
            target = world.GetBoneTransform(trackedEntity, boneIndex).GetTranslation();
        else
            target = position + RotationOf(cameraEntity).GetRow(2);
        dirty = 1;
    }
    if (cvars::cam_fixedUp.GetInt() != 0) SetUpVector({0, 1, 0});
    return 0;
}

// --- AngleCamera ------------------------------------------------------------------

void AngleCamera::TrackObject(EntityId entity, AngleCamera* camera) {
    if (camera) TrackEntity(entity, &camera->trackedEntity, &camera->boneIndex, "AngleCamera");
}

int AngleCamera::Update() {
    ViewWorld& world = GetViewWorld();
    if (!relative || !world.IsValid(trackedEntity)) return 0;
    const Vec3 b = world.GetBoneTransform(trackedEntity, boneIndex).GetTranslation();
    const Matrix44 r = RotationOf(trackedEntity);
    // Both offsets are turned by the entity's rotation, not the bone's, and subtracted. With no
    // rotation, a bone at (10, 0, 0) and a dist of (0, -2, 5) put the eye at (10, 2, -5).
    target = b - r.TransformVector(relative->focus);
    position = b - r.TransformVector(relative->dist);
    dirty = 1;
    SetUpVector(cvars::cam_fixedUp.GetInt() != 0 ? Vec3{0, 1, 0} : r.GetRow(1));
    return 0;
}

}  // namespace vk2
