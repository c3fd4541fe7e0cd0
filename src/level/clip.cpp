/*
 * Turns a box size, a clip type and a material name into an invisible static box body with a
 * collision group and a surface. The group is derived and not saved, so spawning, loading,
 * building the body and setting the type all compute it again from the clip type. CreatePhysics
 * brings these values together and runs again when the type changes on a clip that already has a
 * body. The enable and disable actions hand their choice to it through one bit of the physics
 * flags.
 */
#include "level/clip.h"

#include <cstddef>
#include <cstring>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/entity_defs.h"
#include "entity/game_materials.h"
#include "level/level_register.h"
#include "level/triggers.h"
#include "physics/physics_object.h"
#include "render/commands/debug_draw.h"

namespace vk2::ai {

ClassInfo* BaseClip::s_record = nullptr;

namespace {
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr int kBoxShape = 2;
// Also the highest valid clip type: it bounds the lookups in both tables below, so a new type
// needs a higher limit and an entry in each table.
constexpr int kWaterClip = 6;
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& BaseClip::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_size", offsetof(BaseClip, m_size), PROP_VECTOR, kLevel, "box_size"),
        DescProperty("m_clipType", offsetof(BaseClip, m_clipType), PROP_INT, kLevel, "clip_type"),
        DescProperty("m_matName", offsetof(BaseClip, m_matName), PROP_NAME, kLevel, "mat_name"),
        DescAction("ActionEnableClip", "EnableClip", static_cast<ActionHandler>(&BaseClip::ActionEnableClip)),
        DescAction("ActionDisableClip", "DisableClip", static_cast<ActionHandler>(&BaseClip::ActionDisableClip)),
    };
    // The 5 is counted by hand and must match the number of entries above.
    static const ClassDesc desc{entries, 5, "BaseClip", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

BaseClip::BaseClip() {
    if (!s_record) RegisterHurtClipClasses();
    SetClassInfo(s_record);
    // The box ApplySize would make from the default m_size: 3 per axis gives -1.5 to 1.5.
    m_localMin = Vec3{-1.5f, -1.5f, -1.5f};
    m_localMax = Vec3{1.5f, 1.5f, 1.5f};
    m_physicsDesc = kBoxShape;
    m_physicsFlags = DefPhysicsFlags::kStatic;
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kAlwaysVisible, true);
    SetFlag(EntityFlags::kUpdating, false);
}

// Type 3 gives group 9; -1 and 7 miss the table and give 1, the same group as type 2.
int BaseClip::GroupForClipType(int clipType) {
    static const int kGroups[] = {10, 11, 1, 9, 8, 18, 21};
    return clipType >= 0 && clipType <= kWaterClip ? kGroups[clipType] : 1;
}

const char* BaseClip::TextureForClipType(int clipType) {
    static const char* const kTextures[] = {
        "textures/misc/Toolsplayerclip.dds", "textures/misc/Toolsnpcclip.dds",   "textures/misc/Toolsclip.dds",
        "textures/misc/ToolsPhysicsClip.dds", "textures/misc/Toolvehicleclip.dds", "textures/misc/Toolvehicleclip.dds",
        "textures/misc/Toolsclip.dds",
    };
    return clipType >= 0 && clipType <= kWaterClip ? kTextures[clipType] : "textures/misc/Toolsclip.dds";
}

const char* BaseClip::MaterialName() const {
    if (m_clipType == kWaterClip) return "Water";
    return m_matName.IsEmpty() ? "Default" : m_matName.CStr();
}

void BaseClip::UpdateCollisionGroup(int clipType) { m_group = GroupForClipType(clipType); }

void BaseClip::ApplySize() {
    const Vec3 h{m_size.x * 0.5f, m_size.y * 0.5f, m_size.z * 0.5f};
    SetLocalBounds(Vec3{-h.x, -h.y, -h.z}, h);
}

// The obstacle box is taken from the local bounds, so the size has to be applied first. An invalid
// size leaves the earlier bounds in place, and a clip of type 1 registers those.
bool BaseClip::PostSpawn() {
    UpdateCollisionGroup(m_clipType);
    if (IsValidBoxSize(m_size)) ApplySize();
    if (m_clipType == 1) AddObstacleBox(m_localMin, m_localMax, 0);
    return BaseEntity::PostSpawn();
}

// m_group has no entry in the class description, so it is derived once the base load is done.
void BaseClip::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    UpdateCollisionGroup(m_clipType);
}

bool BaseClip::CreatePhysics() {
    // Level attributes reach m_size without any check.
    if (!IsValidBoxSize(m_size)) {
        VK2_ERROR("Bad box size (%g %g %g) for BaseClip '%s': no body", double(m_size.x), double(m_size.y),
                  double(m_size.z), GetName());
        return false;
    }
    // A loaded game builds the body before LoadRuntime derives the group.
    UpdateCollisionGroup(m_clipType);
    m_physicsDesc = kBoxShape;
    // Drops every flag but the collisions-off bit, so a disabled clip keeps that setting when its
    // body is rebuilt.
    m_physicsFlags = (m_physicsFlags & kCollisionsOffFlag) | DefPhysicsFlags::kStatic;
    ApplySize();
    if (!BaseEntity::CreatePhysics()) return false;
    if (m_physicsObject) m_physicsObject->SetCollisionGroup(m_group);
    const char* material = MaterialName();
    GameMaterialManager* materials = GameMaterialManager::Get();
    GameMaterial* found = materials ? materials->Find(material) : nullptr;
    // By now the base call has succeeded and the group is set: false here means no surface
    // material, not a refused body.
    if (!found) {
        VK2_ERROR("Could not find game material '%s' for BaseClip '%s'", material, GetName());
        return false;
    }
    if (m_physicsObject && found->GetPhysicsMaterial()) m_physicsObject->SetMaterial(found->GetPhysicsMaterial());
    return true;
}

bool BaseClip::SetProperty(const char* key, const char* text) {
    if (key && std::strcmp(key, "clip_type") == 0) {
        // Null text counts as type 0. A body that exists is built anew, because both its group and
        // its material ("Water" or not) follow the type.
        m_clipType = text ? StrToInt(text) : 0;
        UpdateCollisionGroup(m_clipType);
        if (m_physicsObject) {
            DestroyPhysics();
            CreatePhysics();
        }
        return true;
    }
    const bool result = BaseEntity::SetProperty(key, text);
    // The base call may just have changed the size, so the bounds are refreshed after it.
    if (IsValidBoxSize(m_size)) ApplySize();
    return result;
}

void BaseClip::ActionEnableClip(const ActionArgs&) {
    // Kept in the physics flags too, so a rebuilt or loaded body follows.
    m_physicsFlags &= ~kCollisionsOffFlag;
    if (!m_physicsObject) return;
    m_physicsObject->EnableCollision(true);
    m_physicsObject->SetCollisionGroup(m_group);
}

void BaseClip::ActionDisableClip(const ActionArgs&) {
    // Without a body only the bit is set, and CreatePhysics carries it into the next one.
    m_physicsFlags |= kCollisionsOffFlag;
    if (!m_physicsObject) return;
    m_physicsObject->EnableCollision(false);
    m_physicsObject->SetCollisionGroup(m_group);
}

void BaseClip::DrawDebug() {
    const rend::DebugBox box{m_localMin, m_localMax};
    const Matrix44& m = GetWorldTransform();
    rend::DebugDrawBoxAlpha(box, m, cvars::ai_triggerDebugTexTransp.GetFloat(), 0xFFFFFFFFu);
    const bool live = m_physicsObject && m_physicsObject->IsSimulationEnabled();
    rend::DebugDrawBox(box, m, live ? 0xFFFFFFFFu : 0xFF777777u);
}

}  // namespace vk2::ai
