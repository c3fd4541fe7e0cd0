// Placement, bones, bounds, the child tree, velocities and the network state
// of entities.
#include <algorithm>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/format_temp.h"
#include "entity/base_entity.h"

#include "core/net/bit_stream_delta.h"
#include "entity/entity_container.h"
#include "entity/entity_render.h"
#include "physics/physics_object.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"
#include "world/scene.h"

namespace vk2::ai {
namespace {

// Gives null when there is no container, which the child loops below read as the end of the list.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(handle) : nullptr;
}

// Returns -1 for a missing model or skeleton and for an index past the last bone. Callers then
// treat the bone as a root, whose local matrix is also its world matrix.
int BoneParent(const rend::RenderModel* model, uint32_t bone) {
    if (!model || !model->skeleton.bones || bone >= model->skeleton.BoneCount()) return -1;
    return model->skeleton.bones[bone].parent;
}

// Without a usable skeleton the mask stays as constructed, so callers can OR it into the dirty
// bits without testing the model first.
BoneMask BoneDescendants(const rend::RenderModel* model, uint32_t bone) {
    BoneMask mask;
    if (model && model->skeleton.bones && bone < model->skeleton.BoneCount())
        std::memcpy(mask.words, model->skeleton.bones[bone].dependants.words, sizeof(mask.words));
    return mask;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
// Positions blend through the looping world's nearest image.
Vec3 LerpPosition(const Vec3& a, const Vec3& b, float t) { return rend::Scene::LerpWrappedPosition(a, b, t); }

// Depth of nested SpawnChildren calls.
int g_childDepth = 0;

}  // namespace

// --- Placement.

const Matrix44& BaseEntity::GetWorldTransform() {
    // Bone 0 has no parent to multiply with, so bringing it up to date is a plain copy of its
    // local matrix.
    if (m_worldDirty.Has(0)) {
        m_boneWorld[0] = m_boneLocal[0];
        m_worldDirty.Clear(0);
    }
    // The reference points into the bone storage, which ReleaseBoneBlock may delete. Copy the
    // matrix before anything that can set up the skeleton again.
    return m_boneWorld[0];
}

Vec3 BaseEntity::GetPos() { return GetWorldTransform().GetTranslation(); }
Quat BaseEntity::GetRot() { return GetWorldTransform().GetQuat(); }
Vec3 BaseEntity::GetDirection() { return GetWorldTransform().GetRow(2) * -1.0f; }
Vec3 BaseEntity::GetUpVector() { return GetWorldTransform().GetRow(1); }

void BaseEntity::SetPosition(const Vec3& position) {
    Matrix44 m = GetWorldTransform();
    m.SetTranslation(position);
    SetTransform(m);
}

// The new matrix carries the rotation alone, so the current position is read back and put in. A
// scale in the old matrix is not kept.
void BaseEntity::SetRotation(const Quat& rotation) {
    Matrix44 m = Matrix44::FromQuat(rotation);
    m.SetTranslation(GetPos());
    SetTransform(m);
}

void BaseEntity::SetPositionRotation(const Quat& rotation, const Vec3& position) {
    Matrix44 m = Matrix44::FromQuat(rotation);
    m.SetTranslation(position);
    SetTransform(m);
}

void BaseEntity::SetPositionDirection(const Vec3& direction, const Vec3& position) {
    // A rotation: a direction of any length (a script's "to - from") would
    // otherwise stretch the entity along it.
    const float length = direction.Length();
    Matrix44 m;
    // A zero direction cannot be normalised and is passed on as it is, which avoids a division by
    // zero here.
    m.SetFromDirection(length > 0.0f ? direction * (1.0f / length) : direction);
    m.SetTranslation(position);
    SetTransform(m);
}

// Goes through MoveTransform, so a physics body is moved kinematically, where SetPosition
// teleports it.
void BaseEntity::MovePosition(const Vec3& position) {
    Matrix44 m = GetWorldTransform();
    m.SetTranslation(position);
    MoveTransform(m);
}

// Places the entity and, by recursion, everything bound below it. The root matrix must be written
// first, because the scene box and the children's bone matrices are computed from it. The
// recursion ends because CanBindTo refuses cycles.
void BaseEntity::SetTransform(const Matrix44& m) {
    SetBoneTransform(0, m);
    TeleportPhysics();
    UpdateSceneItemBox();
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->SetTransform(GetBoneTransform(child->m_boneIndex));
}

// Same walk as SetTransform, but every entity on the way gets MovePhysicsKinematic instead of
// TeleportPhysics.
void BaseEntity::MoveTransform(const Matrix44& m) {
    SetBoneTransform(0, m);
    MovePhysicsKinematic();
    UpdateSceneItemBox();
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->MoveTransform(GetBoneTransform(child->m_boneIndex));
}

// --- Bones.

Matrix44 BaseEntity::GetBoneTransform(int bone) {
    // Index -1 yields a default matrix and not the root's. GetBoneLocalTransform differs: it maps
    // -1 to bone 0.
    if (bone == -1) return Matrix44{};
    const uint32_t i = ValidBone(bone);
    // World matrices are computed on demand. A dirty bone asks for its parent's matrix first,
    // which may climb to the root, and each bone resolved on the way clears its bit, so later
    // reads cost a lookup.
    if (m_worldDirty.Has(i)) {
        if (i > 0) {
            const int parent = BoneParent(GetModel(), i);
            const Matrix44 local = GetBoneLocalTransform(static_cast<int>(i));
            m_boneWorld[i] = parent >= 0 ? Matrix44::Multiply(local, GetBoneTransform(parent)) : local;
        } else {
            m_boneWorld[0] = m_boneLocal[0];
        }
        m_worldDirty.Clear(i);
    }
    return m_boneWorld[i];
}

Matrix44 BaseEntity::GetBoneLocalTransform(int bone) {
    const uint32_t i = bone == -1 ? 0 : ValidBone(bone);
    const int parent = BoneParent(GetModel(), i);
    // A dirty local bit means the bone was placed by its world matrix. The local one is then world
    // times the inverse of the parent's world: with pure translations, a bone at x = 12 under a
    // parent at x = 10 gets a local x of 2.
    if (m_localDirty.Has(i) && parent >= 0) {
        m_boneLocal[i] = Matrix44::Multiply(m_boneWorld[i], Matrix44::InvertRigid(GetBoneTransform(parent)));
        m_localDirty.Clear(i);
    }
    return m_boneLocal[i];
}

// The given local matrix is now the valid one, so the bone and all its descendants are marked for
// a new world matrix. Nothing is multiplied until one of them is read.
void BaseEntity::SetBoneLocalTransform(int bone, const Matrix44& m) {
    const uint32_t i = ValidBone(bone);
    m_boneLocal[i] = m;
    m_localDirty.Clear(i);
    m_worldDirty.Set(i);
    const BoneMask below = BoneDescendants(GetModel(), i);
    for (int w = 0; w < 8; ++w) m_worldDirty.words[w] |= below.words[w];
    m_bonesChanged = 1;
}

// The counterpart of SetBoneLocalTransform: the world matrix becomes the valid one and the local
// matrix is derived later. Neither physics, the scene box nor bound children are touched here; the
// callers do that.
void BaseEntity::SetBoneTransform(int bone, const Matrix44& m) {
    const uint32_t i = ValidBone(bone);
    if (m_boneCount > 1) {
        // Descendants placed by their world matrices keep their place
        // relative to the bone.
        const BoneMask below = BoneDescendants(GetModel(), i);
        // Must run before m_boneWorld[i] changes, since it measures descendants against the old
        // pose. For example, with pure translations, bone at x = 10 and a descendant placed at x =
        // 12: the local becomes 2, and after the bone moves to 20 the descendant reads 22.
        // Measured afterwards, the local would be -8 and the descendant would stay at 12.
        RecomputeLocals(below);
        for (int w = 0; w < 8; ++w) m_worldDirty.words[w] |= below.words[w];
    }
    m_boneWorld[i] = m;
    m_worldDirty.Clear(i);
    m_localDirty.Set(i);
    m_bonesChanged = 1;
}

// Derives the local matrices of those bones in the mask that were placed by their world matrices;
// bones with a valid local matrix are skipped. Bone 0 is left out, as the loop starts at 1.
void BaseEntity::RecomputeLocals(const BoneMask& mask) {
    const rend::RenderModel* model = GetModel();
    BoneMask done;
    for (uint32_t i = 1; i < m_boneCount; ++i) {
        if (!mask.Has(i) || !m_localDirty.Has(i)) continue;
        const int parent = BoneParent(model, i);
        if (parent >= 0)
            m_boneLocal[i] = Matrix44::Multiply(m_boneWorld[i], Matrix44::InvertRigid(GetBoneTransform(parent)));
        done.Set(i);
    }
    // The bits are cleared together after the loop, and just for the bones handled in it, so dirty
    // bones outside the mask stay dirty.
    for (int w = 0; w < 8; ++w) m_localDirty.words[w] &= ~done.words[w];
}

// Resolves the whole skeleton in one forward pass instead of bone by bone on demand.
void BaseEntity::UpdateBoneTransforms() {
    RecomputeLocals(m_worldDirty);
    if (m_worldDirty.Has(0)) m_boneWorld[0] = m_boneLocal[0];
    if (m_worldDirty.Any()) {
        const rend::RenderModel* model = GetModel();
        for (uint32_t i = 1; i < m_boneCount; ++i) {
            if (!m_worldDirty.Has(i)) continue;
            const int parent = BoneParent(model, i);
            // Reads the parent's matrix directly, without checking its dirty bit. This relies on a
            // parent having a lower index than its children, so that it is already finished when
            // they are reached.
            m_boneWorld[i] = parent >= 0 ? Matrix44::Multiply(m_boneLocal[i], m_boneWorld[parent]) : m_boneLocal[i];
        }
    }
    m_worldDirty = BoneMask{};
}

// Places one bone and carries along the entities bound to it or to a bone below it. Children on
// other bones are not visited, and this entity's own physics body is not moved.
void BaseEntity::SetBoneTransformAndChildren(const Matrix44& m, int bone) {
    SetBoneTransform(bone, m);
    const uint32_t i = ValidBone(bone);
    BoneMask mask;
    if (GetModel()) mask = BoneDescendants(GetModel(), i);
    mask.Set(i);
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (mask.Has(ValidBone(child->m_boneIndex))) child->MoveTransform(GetBoneTransform(child->m_boneIndex));
    // The box is built from the root matrix alone, so moving another bone cannot change it.
    if (i == 0) UpdateSceneItemBox();
}

// For use after bones have changed: the mask names the changed ones, and just the children bound
// to those are moved. A child with bone index i follows bone i exactly, with no offset of its own.
void BaseEntity::UpdateChildTransforms(const BoneMask& bones) {
    if (bones.Has(0)) UpdateSceneItemBox();
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (bones.Has(ValidBone(child->m_boneIndex))) child->MoveTransform(GetBoneTransform(child->m_boneIndex));
    UpdateKinematicPhysics(bones);
}

// Returns -1 without a model or a name; the binding code tests for that value as "no such bone".
int BaseEntity::FindBone(const char* name) const {
    const rend::RenderModel* model = GetModel();
    return model && name ? model->GetBoneIndex(name) : -1;
}

void BaseEntity::ReleaseBoneBlock() {
    // One array holds both the world and the local matrices, so m_boneLocal is never deleted by
    // itself. The root matrix is saved before the delete, and the entity keeps its placement.
    if (m_boneWorld != &m_rootMatrix) {
        m_rootMatrix = m_boneWorld[0];
        delete[] m_boneWorld;
    }
    // In this state both pointers share m_rootMatrix, so writing the world matrix of bone 0 writes
    // the local one too.
    m_boneWorld = &m_rootMatrix;
    m_boneLocal = &m_rootMatrix;
}

// Gives the entity bone storage for the model and puts every bone in its bind pose. With a usable
// skeleton this also overwrites the entity's placement with the bind matrix of bone 0, so a caller
// that wants to keep the old placement must set it again afterwards.
void BaseEntity::SetupSkeleton(rend::RenderModel* model) {
    const uint32_t n = model && model->skeleton.bones ? model->skeleton.BoneCount() : 0;
    // A skeleton of more than 256 bones is handled like none at all: the entity falls back to its
    // single root matrix.
    if (n == 0 || n > 256) {
        ReleaseBoneBlock();
        m_boneCount = 1;
        m_worldDirty = BoneMask{};
        m_localDirty = BoneMask{};
        return;
    }
    ReleaseBoneBlock();
    m_boneCount = n;
    if (n >= 2) {
        // World matrices fill the first half and local ones the second: for n = 3, six matrices
        // are allocated, with world at 0 to 2 and local at 3 to 5. A single bone needs no array
        // and stays in m_rootMatrix.
        m_boneWorld = new Matrix44[2 * n];
        m_boneLocal = m_boneWorld + n;
        m_bonesChanged = 0;
    }
    m_worldDirty = BoneMask{};
    m_localDirty = BoneMask{};
    m_boneLocal[0] = model->skeleton.ModelBindMatrix(0);
    for (uint32_t i = 0; i < n; ++i) SetBoneTransform(static_cast<int>(i), model->skeleton.ModelBindMatrix(static_cast<int>(i)));
    // The loop above wrote world matrices, so the local ones are derived here, once all bones
    // stand in their bind pose.
    RecomputeLocals(BoneMask::All());
}

// --- Bounds.

void BaseEntity::SetLocalBounds(const Vec3& min, const Vec3& max) {
    m_localMin = min;
    m_localMax = max;
    UpdateSceneItemBox();
}

// Finds the axis-aligned box around a transformed box by transforming its eight corners. The
// outputs must not be the same objects as min and max, which are still read after the first corner
// is written.
void BaseEntity::TransformBounds(const Matrix44& m, const Vec3& min, const Vec3& max, Vec3& outMin, Vec3& outMax) {
    for (int c = 0; c < 8; ++c) {
        // The low three bits of c choose the side on each axis: c = 5 is binary 101, giving max.x,
        // min.y, max.z.
        const Vec3 corner{(c & 1) ? max.x : min.x, (c & 2) ? max.y : min.y, (c & 4) ? max.z : min.z};
        const Vec3 p = m.TransformPoint(corner);
        // The first corner seeds both outputs, so whatever the caller left in them has no
        // influence.
        if (c == 0) {
            outMin = outMax = p;
            continue;
        }
        outMin = {std::min(outMin.x, p.x), std::min(outMin.y, p.y), std::min(outMin.z, p.z)};
        outMax = {std::max(outMax.x, p.x), std::max(outMax.y, p.y), std::max(outMax.z, p.z)};
    }
}

void BaseEntity::GetWorldBounds(Vec3& outMin, Vec3& outMax) {
    TransformBounds(GetWorldTransform(), m_localMin, m_localMax, outMin, outMax);
}

Vec3 BaseEntity::GetBoundsCenter() { return GetWorldTransform().TransformPoint((m_localMin + m_localMax) * 0.5f); }

Vec3 BaseEntity::GetCenter() { return GetBoundsCenter(); }

// Turns the point into box coordinates by projecting it on the matrix rows, clamps each coordinate
// and transforms the result back. The rows must be perpendicular and of unit length for the
// projections to be box coordinates. A point inside the box comes back unchanged, up to rounding.
Vec3 BaseEntity::ClosestPointOnOrientedBox(const Matrix44& m, const Vec3& point, const Vec3& boxMin,
                                           const Vec3& boxMax) {
    const Vec3 d = point - m.GetTranslation();
    float local[3];
    const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    for (int r = 0; r < 3; ++r) {
        const Vec3 axis = m.GetRow(r);
        const float v = d.x * axis.x + d.y * axis.y + d.z * axis.z;
        // For example, 7 on an axis where the box spans -2 to 3 becomes 3, while 1 stays 1.
        local[r] = v < lo[r] ? lo[r] : (v > hi[r] ? hi[r] : v);
    }
    return m.TransformPoint({local[0], local[1], local[2]});
}

void BaseEntity::UpdateSceneItemBox() {
    const EntitySceneHooks& hooks = GetEntitySceneHooks();
    // Ids below kFirstOwn have no box to update here, and without the hook there is nobody to
    // tell.
    if (m_sceneItem < SceneItems::kFirstOwn || !hooks.setBox) return;
    Vec3 lo, hi;
    GetWorldBounds(lo, hi);
    hooks.setBox(m_sceneItem, lo, hi, (lo + hi) * 0.5f);
}

// --- Children.

BaseEntity* BaseEntity::GetFirstChild() const { return Resolve(m_firstChild); }
BaseEntity* BaseEntity::GetNextSibling() const { return Resolve(m_nextSibling); }

// Refuses the entity itself and its own descendants. SetTransform and SetVelocity recurse through
// children, and a cycle would keep them from ending.
bool BaseEntity::CanBindTo(const BaseEntity* target) const {
    if (!target) return false;
    if (target == this || IsAncestorOf(target)) {
        VK2_ERROR("Cannot bind '%s' to '%s': the parent chain would close a cycle", GetName(), target->GetName());
        return false;
    }
    return true;
}

// Appends the child to the end of the list, which is linked through handles kept in the entities.
// It does not move the child; BindToBone does that after the call.
void BaseEntity::AddChild(BaseEntity* child) {
    if (!child || child->m_handle == kNoEntity || !child->CanBindTo(this)) return;
    if (child->m_parent != kNoEntity) {
        // A child has one parent: it leaves the old one, keeping its bone.
        const int32_t bone = child->m_boneIndex;
        if (BaseEntity* old = child->GetParent()) old->RemoveChild(child);
        // Cleared here as well, because the old parent may no longer resolve and RemoveChild is
        // then not called.
        child->m_parent = child->m_nextSibling = child->m_prevSibling = kNoEntity;
        // RemoveChild resets the bone index to -1, so the saved one is put back.
        child->m_boneIndex = bone;
    }
    if (BaseEntity* last = Resolve(m_lastChild)) {
        child->m_prevSibling = m_lastChild;
        last->m_nextSibling = child->m_handle;
    } else {
        child->m_prevSibling = kNoEntity;
        m_firstChild = child->m_handle;
    }
    m_lastChild = child->m_handle;
    child->m_nextSibling = kNoEntity;
    child->m_parent = m_handle;
    // A child that never had a bone follows the root. Left at -1, it would be placed by the
    // default matrix that GetBoneTransform returns for that index.
    if (child->m_boneIndex == -1) child->m_boneIndex = 0;
    child->ApplyRelationshipGroup(m_relationshipGroup);
    ++m_childCount;
}

void BaseEntity::RemoveChild(BaseEntity* child) {
    // Scripts may pass any entity: only a child of this one is unlinked.
    if (!child || child->m_parent != m_handle || m_handle == kNoEntity) return;
    BaseEntity* prev = Resolve(child->m_prevSibling);
    BaseEntity* next = Resolve(child->m_nextSibling);
    // Each end of the list is fixed separately, so a sole child empties both. With A, B, C and C
    // removed, B's next link becomes kNoEntity and B becomes the last child.
    if (m_firstChild == child->m_handle) m_firstChild = next ? next->m_handle : kNoEntity;
    else if (prev) prev->m_nextSibling = child->m_nextSibling;
    if (m_lastChild == child->m_handle) m_lastChild = prev ? prev->m_handle : kNoEntity;
    else if (next) next->m_prevSibling = child->m_prevSibling;
    child->m_parent = child->m_nextSibling = child->m_prevSibling = kNoEntity;
    child->m_boneIndex = -1;
    if (m_childCount) --m_childCount;
}

// Links the child to the parent and snaps it onto the bone. An invalid bone is reported and
// replaced by the root, so the bind still takes place.
void BaseEntity::BindToBone(int bone, BaseEntity* child, BaseEntity* parent) {
    if (!child || !parent || !child->CanBindTo(parent)) return;
    if (bone == -1 || bone < 0 || static_cast<uint32_t>(bone) >= parent->m_boneCount) {
        const char* defName = parent->GetEntityDefName();
        VK2_ERROR("%s(%s): trying to bind child '%s' to invalid bone", parent->GetName(), defName ? defName : "",
                  child->GetName());
        bone = 0;
    }
    // Detaching comes before the bone index is written, because RemoveChild would reset it to -1.
    if (BaseEntity* old = child->GetParent()) old->RemoveChild(child);
    child->m_boneIndex = bone;
    parent->AddChild(child);
    // AddChild can refuse, for instance a child without a handle; the child is then not moved.
    if (child->m_parent != parent->m_handle) return;
    child->SetTransform(parent->GetBoneTransform(bone));
}

// An empty or null name means the root bone. An unknown name is reported and also falls back to
// the root.
void BaseEntity::BindToBoneByName(BaseEntity* child, BaseEntity* parent, const char* boneName) {
    if (!child || !parent) return;
    int bone = 0;
    if (boneName && *boneName) {
        bone = parent->FindBone(boneName);
        if (bone == -1) {
            const char* defName = parent->GetEntityDefName();
            VK2_ERROR("%s(%s): trying to bind child '%s' to invalid bone '%s'", parent->GetName(),
                      defName ? defName : "", child->GetName(), boneName);
            bone = 0;
        }
    }
    BindToBone(bone, child, parent);
}

void BaseEntity::SpawnChildren(BaseEntity* entity, const ScriptDict& children) {
    if (!entity) return;
    const char* defName = entity->GetEntityDefName();
    // Depths 0 to 10 run and the next nested call is refused, which stops definitions that spawn
    // each other without end.
    if (g_childDepth > 10) {
        VK2_ERROR("Too deep entitiy childrens '%s', perhaps infinitely cycle", defName ? defName : "");
        return;
    }
    EntityContainer* container = GetEntityContainer();
    if (!container) return;
    // Each path from here on must reach the decrement at the end, so the loop skips bad entries
    // with continue and never returns.
    ++g_childDepth;
    for (int i = 0; i < children.GetLength(); ++i) {
        ScriptDict entry;
        const char* childDef = nullptr;
        if (!children.GetDictAt(entry, i) || !entry.GetString("def", childDef) || !childDef || !*childDef) continue;
        const FixedString<59> childDefName(childDef);
        BaseEntity* child = container->SpawnEntityByDefName(childDefName.CStr(), nullptr);
        if (!child) {
            VK2_ERROR("'%s': Can't spawn child Entity with def '%s'", defName ? defName : "", childDefName.CStr());
            continue;
        }
        child->SetFlag(EntityFlags::kSpawnedByParent, true);
        const char* joint = nullptr;
        const int bone = entity->GetModel() && entry.GetString("joint", joint) && joint && *joint
                             ? entity->FindBone(joint)
                             : -1;
        // A known joint snaps the child onto that bone. Without one the child is just linked, and
        // this function leaves its placement as it is.
        if (bone != -1) BindToBone(bone, child, entity);
        else entity->AddChild(child);
    }
    --g_childDepth;
}

// Gives "parent" for a child on the root bone or without a usable bone, and "parent:bone"
// otherwise, the two forms ParseBindString accepts. Without a parent it returns null.
const char* BaseEntity::GetBindString() const {
    BaseEntity* parent = GetParent();
    if (!parent) return nullptr;
    const rend::RenderModel* model = parent->GetModel();
    if (m_boneIndex <= 0 || !model || !model->skeleton.bones ||
        static_cast<uint32_t>(m_boneIndex) >= model->skeleton.BoneCount())
        return FormatTemp("%s", parent->GetName());
    char bone[33];
    // Copies all 32 bytes and adds its own terminator, since a name that fills the field would
    // have none.
    std::memcpy(bone, model->skeleton.bones[m_boneIndex].name, 32);
    bone[32] = 0;
    return FormatTemp("%s:%s", parent->GetName(), bone);
}

// Splits at the first colon: "car:wheel" looks up the entity "car" and then its bone "wheel",
// while "car" alone means bone 0. On an unknown bone it returns false with entity already set, so
// callers must go by the result and not by the pointer.
bool BaseEntity::ParseBindString(const char* text, BaseEntity*& entity, int& bone) {
    entity = nullptr;
    bone = 0;
    if (!text || !*text) return false;
    const char* colon = std::strchr(text, ':');
    char name[kEntityNameLength + 1];
    const size_t n = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    // Longer names are cut to kEntityNameLength, which leaves room for the terminator in the
    // buffer.
    const size_t kept = n < kEntityNameLength ? n : kEntityNameLength;
    std::memcpy(name, text, kept);
    name[kept] = 0;
    EntityContainer* container = GetEntityContainer();
    entity = container ? container->GetEntityByName(name) : nullptr;
    if (!entity) return false;
    if (colon) bone = entity->FindBone(colon + 1);
    return bone != -1;
}

// --- Motion.

namespace {
bool ActiveBody(const PhysicsObject* o) { return o && o->IsSimulationEnabled(); }
}  // namespace

// An entity whose body is not being simulated reports the velocity of the nearest ancestor with an
// active body, or zero if there is none.
Vec3 BaseEntity::GetVelocity() {
    if (ActiveBody(m_physicsObject)) return m_physicsObject->GetLinearVelocity();
    BaseEntity* parent = GetParent();
    return parent ? parent->GetVelocity() : Vec3{};
}

void BaseEntity::SetVelocity(const Vec3& v) {
    if (ActiveBody(m_physicsObject)) m_physicsObject->SetLinearVelocity(v);
    // Children are reached even when this entity has no active body itself.
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) child->SetVelocity(v);
}

void BaseEntity::SetAngularVelocity(const Vec3& v) {
    if (ActiveBody(m_physicsObject)) m_physicsObject->SetAngularVelocity(v);
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) child->SetAngularVelocity(v);
}

EntityNetState BaseEntity::GetNetState() {
    EntityNetState s;
    // With a body, the state is taken from the body and not from the bone matrices. Otherwise the
    // velocities keep the defaults of EntityNetState.
    if (!HasFlag(EntityFlags::kNoPhysics) && m_physicsObject) {
        Matrix44 m;
        m_physicsObject->GetTransform(m);
        s.position = m.GetTranslation();
        s.rotation = m.GetQuat();
        s.linearVelocity = m_physicsObject->GetLinearVelocity();
        s.angularVelocity = m_physicsObject->GetAngularVelocity();
    } else {
        s.position = GetPos();
        s.rotation = GetRot();
    }
    return s;
}

// Moves the entity the given fraction of the way to the received state: 1 or more takes it over
// completely, and zero or less does nothing.
void BaseEntity::ApplyNetState(const EntityNetState& state, bool withVelocities, float blend) {
    // Written as a negated comparison so that a NaN blend is rejected too.
    if (!(blend > 0.0f)) return;
    const float t = blend >= 1.0f ? 1.0f : blend;
    // Without a usable body the placement is blended on the entity itself and the velocities are
    // ignored, even if withVelocities is set.
    if (HasFlag(EntityFlags::kNoPhysics) || !m_physicsObject) {
        const Quat q = Quat::Slerp(GetRot(), state.rotation, t);
        const Vec3 p = LerpPosition(GetPos(), state.position, t);
        SetPositionRotation(q, p);
        return;
    }
    Matrix44 body;
    m_physicsObject->GetTransform(body);
    Matrix44 m = Matrix44::FromQuat(Quat::Slerp(body.GetQuat(), state.rotation, t));
    m.SetTranslation(LerpPosition(body.GetTranslation(), state.position, t));
    if (m_physicsObject->IsKinematic()) m_physicsObject->MoveKinematic(m);
    else m_physicsObject->SetRealTransform(m);
    if (withVelocities) {
        // A plain blend: from 2 towards 6 with t = 0.25 gives 3.
        m_physicsObject->SetLinearVelocity(Lerp(m_physicsObject->GetLinearVelocity(), state.linearVelocity, t));
        m_physicsObject->SetAngularVelocity(Lerp(m_physicsObject->GetAngularVelocity(), state.angularVelocity, t));
    }
    if (m_physicsObject->IsStaticOrKinematic()) UpdateFromPhysics();
}

// The order and number of fields must match ReadNetState. Whether velocities follow depends on
// kNoPhysics alone, so an entity that lacks a body but not the flag still writes them and the
// layout holds.
void BaseEntity::WriteNetState(BitStreamDelta& delta) {
    const EntityNetState s = GetNetState();
    delta.WriteVector(s.position);
    delta.WriteQuat(s.rotation);
    if (HasFlag(EntityFlags::kNoPhysics)) return;
    delta.WriteVector(s.linearVelocity);
    delta.WriteVector(s.angularVelocity);
}

void BaseEntity::ReadNetState(BitStreamDelta& delta, float blend) {
    EntityNetState s;
    // A failed read leaves the entity untouched, because nothing is applied until all fields have
    // arrived.
    if (!delta.ReadVector(s.position) || !delta.ReadQuat(s.rotation)) return;
    // The flag is not part of the stream, so sender and receiver must agree on it.
    const bool withVelocities = !HasFlag(EntityFlags::kNoPhysics);
    if (withVelocities && (!delta.ReadVector(s.linearVelocity) || !delta.ReadVector(s.angularVelocity))) return;
    ApplyNetState(s, withVelocities, blend);
}

}  // namespace vk2::ai
