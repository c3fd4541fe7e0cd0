// The run-time state every entity writes to a save game and reads back.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/save_game.h"
#include "entity/save_layouts.h"
#include "render/model/render_model.h"

namespace vk2::ai {

namespace {

// Writes an entity's run-time state into a save image as a flat run of values and reads it back.
// The stream holds no tags or field names, so SaveRuntime and LoadRuntime must go through the same
// steps in the same order, and so must SaveProperties and LoadProperties. The model comes first
// because the bone loop after it depends on the bone count; transforms, links, health and physics
// settings follow, then the members listed in the class tables and finally the physics state. What
// still matches the entity's def is stored as a flag and taken from the def again on load. Values
// out of range make the load refuse the image while the entity keeps its old value.
bool SameModelFile(const char* a, const char* b) {
    // A null name counts as an empty one, and both are normalised so that two spellings of one
    // path do not pass for a model change.
    PathString x(a ? a : ""), y(b ? b : "");
    PathNormalize(x);
    PathNormalize(y);
    return std::strcmp(x.CStr(), y.CStr()) == 0;
}

// Finds a think function by the name stored in the image. The search goes from the entity's own
// class up through its parents and stops at the first match, so a derived class's function hides a
// parent's of the same name. Null when no class in the chain has it.
const ClassDescEntry* NamedThink(const ClassDesc* desc, const char* name) {
    for (const ClassDesc* d = desc; d; d = d->parent)
        for (int i = 0; i < d->count; ++i)
            if ((d->entries[i].flags & DescFlags::kThinkFunction) && d->entries[i].memberName &&
                std::strcmp(d->entries[i].memberName, name) == 0)
                return &d->entries[i];
    return nullptr;
}

// The reverse of NamedThink, used when saving: from the function a member points at to the table
// entry that names it.
const ClassDescEntry* ThinkEntryOf(const ClassDesc* desc, BaseEntity::ThinkFn fn) {
    // An unset think member must not go through the search, where it could match an entry whose
    // op2 is null.
    if (!fn) return nullptr;
    for (const ClassDesc* d = desc; d; d = d->parent)
        for (int i = 0; i < d->count; ++i)
            if ((d->entries[i].flags & DescFlags::kThinkFunction) && d->entries[i].op2 == fn) return &d->entries[i];
    return nullptr;
}

// The largest solid type a def may name (0: none, 1: model, 2: box,
// 3: sphere, 4 to 6: cylinders along x, y and z).
constexpr int32_t kMaxSolidType = 6;

// The render instance's own state: through the render entity when there is
// one, else the same bytes from the entity's record of it, so that the blob
// has one layout whether or not a renderer is attached.
void SaveRenderState(const EntityRenderInstance& instance, SaveGame& save) {
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // The render entity writes the whole state itself, so nothing may be added after the call: the
    // load counts on exactly kRenderStateBytes in either case.
    if (instance.renderEntity && hooks.saveRuntime) {
        hooks.saveRuntime(instance.renderEntity, &save.Bytes());
        return;
    }
    // The order is fixed by LoadRenderState, which finds the pin word 4 bytes in. The sizes add up
    // to 4 + 4 + 4 + 4 + 15 = 31, which is kRenderStateBytes.
    save.WriteInt(instance.skin);
    save.WriteUInt(instance.pinWord);
    save.WriteUInt(instance.pinMask);
    save.WriteFloat(instance.transparency);
    // Three user parameters of 4 bytes and their three set flags, all zero: the entity's record
    // has no such parameters, so they are stored as not set.
    const uint8_t noUserParams[15] = {};
    save.Write(noUserParams, sizeof noUserParams);
}

// Reads the state into the render entity (when there is one) and the
// entity's record: the transparency, and of the pins those the entity sets
// itself (render pin 0's field; the render entity adds pins of its own, such
// as the transparent one). The read position ends after the whole state, or
// at the end of a short image.
void LoadRenderState(EntityRenderInstance* instance, SaveGame& save) {
    const uint32_t start = save.ReadPos();
    // A short image gives a smaller length. With 10 bytes left at position 100 the function ends
    // at 110; with enough data it ends at 131.
    const uint32_t length = std::min(save.Remaining(), kRenderStateBytes);
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.loadRuntime)
        hooks.loadRuntime(instance->renderEntity, save.Bytes(), save.ReadPosition());
    if (instance) {
        // Four bits from bit 16 on, so the mask is 0x000F0000. A saved word of 0x00530002 leaves
        // 0x00030000 in the record.
        constexpr uint32_t kOwnPins = 0xFu << kRenderPin0Shift;
        uint32_t word = instance->pinWord, mask = instance->pinMask;
        // The same bytes are read a second time, for the entity's record, so the position goes
        // back to the start of the state whatever the hook consumed. The 4 bytes skipped are the
        // skin, which LoadRuntime has already set by name through SetModelByName.
        save.SetReadPos(start + 4);
        if (save.ReadUInt(word)) instance->pinWord = word & kOwnPins;
        if (save.ReadUInt(mask)) instance->pinMask = mask & kOwnPins;
        save.ReadFloat(instance->transparency);
    }
    // Runs without an instance too: the state is then stepped over, and the values behind it are
    // still read from their right place.
    if (length) save.SetReadPos(start + length);
}

}  // namespace

void BaseEntity::SaveRuntime(SaveGame& save) {
    EntityRenderInstance* instance = m_renderInstance;
    save.WriteByte(instance ? 1 : 0);
    if (instance) {
        // An instance without a model gives an empty name, which differs from any def that names
        // one and is then stored as a changed model.
        const char* file = instance->model ? instance->model->name.CStr() : "";
        const bool modelChanged = !SameModelFile(file, m_def ? m_def->model.CStr() : "");
        const char* skin = GetSkinName();
        // Skin 0 is not stored. When the model has changed, any other skin is stored even if its
        // name equals the def's, because the def's skin belongs with the def's model.
        const bool skinChanged =
            instance->skin != 0 && (modelChanged || std::strcmp(skin ? skin : "", m_def ? m_def->skin.CStr() : "") != 0);
        save.WriteByte(modelChanged ? 1 : 0);
        save.WriteByte(skinChanged ? 1 : 0);
        // The names are present only when their flags are set; the load reads both flags first and
        // then the names in this order.
        if (modelChanged) save.WriteCString(file);
        if (skinChanged) save.WriteCString(skin ? skin : "");
        SaveRenderState(*instance, save);
    }
    save.WriteFloat(m_thinkDelay);
    save.WriteInt(m_thinkStamp);
    save.Write(&m_flags, 2);
    // Bone 0 is covered by the world transform, so the loop starts at 1 with local ones. The bone
    // count is not stored: the loading entity must have the same number of bones, or everything
    // after this is read from the wrong place.
    save.WriteMatrix(GetWorldTransform());
    for (uint32_t bone = 1; bone < m_boneCount; ++bone) save.WriteMatrix(GetBoneLocalTransform(static_cast<int>(bone)));
    save.WriteVec3(m_localMin);
    save.WriteVec3(m_localMax);
    EntityContainer* container = GetEntityContainer();
    // A handle that the container no longer resolves is stored as no parent, so the image does not
    // name an entity that is gone.
    const BaseEntity* parent = container ? container->GetEntity(m_parent) : nullptr;
    save.WriteInt(parent ? m_parent : kNoEntity);
    save.WriteInt(m_boneIndex);
    save.WriteUInt(m_color);
    save.WriteFloat(m_maxViewDist);
    save.WriteFloat(m_health);
    save.WriteFloat(m_maxHealth);
    save.WriteInt(static_cast<int32_t>(m_relationshipGroup));
    save.WriteInt(m_physicsDesc);
    save.WriteUInt(m_physicsFlags);
    save.WriteFloat(m_lastCollisionSound);
    SaveProperties(save);
    SavePhysicsState(save);
}

void BaseEntity::LoadRuntime(SaveGame& save) {
    uint8_t hasModel = 0;
    save.ReadByte(hasModel);
    if (hasModel) {
        uint8_t modelChanged = 0, skinChanged = 0;
        save.ReadByte(modelChanged);
        save.ReadByte(skinChanged);
        std::string model, skin;
        if (modelChanged) save.ReadString(model);
        if (skinChanged) save.ReadString(skin);
        const char* defModel = m_def ? m_def->model.CStr() : "";
        const char* defSkin = m_def ? m_def->skin.CStr() : "";
        // Called even when neither flag is set, with the def's names, so a model or skin the
        // entity was given before the load does not survive it. It must come before
        // LoadRenderState, which writes into the instance, and before the bone loop.
        SetModelByName(skinChanged ? skin.c_str() : defSkin, modelChanged ? model.c_str() : defModel);
        LoadRenderState(m_renderInstance, save);
    }
    save.ReadFloat(m_thinkDelay);
    save.ReadInt(m_thinkStamp);
    // Read into a local so that a refused value never reaches m_flags.
    uint16_t flags = m_flags;
    if (save.ReadBytes(&flags, 2)) {
        // Removed entities are never saved, and the removed bit is the
        // container's own: an image holding it is damaged.
        if (flags & EntityFlags::kRemoved) {
            VK2_ERROR("Entity '%s': saved as removed", GetName());
            save.Refuse();
        } else {
            m_flags = flags;
        }
    }
    SetUpdating((m_flags & EntityFlags::kUpdating) != 0);
    Matrix44 m = GetWorldTransform();
    save.ReadMatrix(m);
    SetBoneTransform(0, m);
    for (uint32_t bone = 1; bone < m_boneCount; ++bone) {
        Matrix44 local = GetBoneLocalTransform(static_cast<int>(bone));
        save.ReadMatrix(local);
        SetBoneLocalTransform(static_cast<int>(bone), local);
    }
    // Children are brought along once, after the root and all bones are in place, rather than
    // after each bone.
    UpdateChildTransforms(BoneMask::All());
    UpdateRenderSlot();
    // Two vectors of 12 bytes. Both corners are read or neither, so a short image cannot pair a
    // new minimum with an old maximum.
    if (save.Remaining() >= 24) {
        save.ReadVec3(m_localMin);
        save.ReadVec3(m_localMax);
    }
    int32_t parent = kNoEntity;
    save.ReadInt(parent);
    save.ReadInt(m_boneIndex);
    EntityContainer* container = GetEntityContainer();
    // The link is kept only if the container already resolves the handle, so the saved entities
    // have to be in the container before their state is read. Otherwise the entity ends up without
    // a parent.
    m_parent = container && container->GetEntity(parent) ? parent : kNoEntity;
    save.ReadUInt(m_color);
    if (save.ReadFloat(m_maxViewDist)) SetMaxViewDist(m_maxViewDist);
    save.ReadFloat(m_health);
    save.ReadFloat(m_maxHealth);
    int32_t group = static_cast<int32_t>(m_relationshipGroup);
    if (save.ReadInt(group)) {
        // Groups 0 to 31 are accepted. A saved 32 or -1 refuses the image and leaves the current
        // group, and reading goes on with the next value.
        if (group >= 0 && group < 32) {
            m_relationshipGroup = static_cast<uint32_t>(group);
        } else {
            VK2_ERROR("Entity '%s': bad saved relationship group %d", GetName(), group);
            save.Refuse();
        }
    }
    int32_t shape = m_physicsDesc;
    if (save.ReadInt(shape)) {
        if (shape >= 0 && shape <= kMaxSolidType) {
            m_physicsDesc = shape;
        } else {
            VK2_ERROR("Entity '%s': bad saved physics shape kind %d", GetName(), shape);
            save.Refuse();
        }
    }
    save.ReadUInt(m_physicsFlags);
    save.ReadFloat(m_lastCollisionSound);
    // These two stay last and in this order, as SaveRuntime wrote them.
    LoadProperties(save);
    LoadPhysicsState(save);
}

namespace {

// Every saved or keyed member of the entity's class chain, most derived
// first: fn(entry, member address).
template <typename Fn>
void ForEachSavedMember(BaseEntity* entity, const ClassDesc* desc, Fn&& fn) {
    // The order of this walk is the layout of the properties in the image: moving, adding or
    // dropping a saved entry in a class table changes how existing images are read.
    for (const ClassDesc* d = desc; d; d = d->parent)
        for (int i = 0; i < d->count; ++i) {
            const ClassDescEntry& e = d->entries[i];
            // An entry with both flags is visited once. Offsets count from the BaseEntity address,
            // for the members of derived classes as well.
            if (e.flags & (DescFlags::kSaved | DescFlags::kKeyed))
                fn(e, reinterpret_cast<char*>(entity) + e.memberOffset);
        }
}

}  // namespace

// Each type's case must write exactly what the same case in LoadProperties reads. Types that end
// in the default case take no bytes on either side.
void BaseEntity::SaveProperties(SaveGame& save) {
    ForEachSavedMember(this, GetClassDesc(), [&](const ClassDescEntry& e, char* member) {
        switch (e.type) {
            case PROP_INT: save.WriteInt(*reinterpret_cast<int32_t*>(member)); break;
            case PROP_COLOR: save.WriteUInt(*reinterpret_cast<uint32_t*>(member)); break;
            case PROP_FLOAT: save.WriteFloat(*reinterpret_cast<float*>(member)); break;
            case PROP_BOOL: save.WriteByte(*reinterpret_cast<bool*>(member) ? 1 : 0); break;
            case PROP_STRING: save.WriteStdString(*reinterpret_cast<std::string*>(member)); break;
            case PROP_NAME: save.WriteCString(reinterpret_cast<EntityName*>(member)->CStr()); break;
            case PROP_OBJECT: save.WriteEntityRef(*reinterpret_cast<BaseEntity**>(member)); break;
            case PROP_VECTOR:
            case PROP_DIRECTION: save.WriteVec3(*reinterpret_cast<Vec3*>(member)); break;
            case PROP_QUATERNION: save.WriteQuat(*reinterpret_cast<Quat*>(member)); break;
            case PROP_HANDLE: save.WriteInt(*reinterpret_cast<EntityHandle*>(member)); break;
            // A function's address means nothing in another run, so the name from the class table
            // is stored. An unset function, or one no table lists, is a single 0 byte.
            case PROP_THINK: {
                const ClassDescEntry* named = ThinkEntryOf(GetClassDesc(), *reinterpret_cast<ThinkFn*>(member));
                save.WriteByte(named ? 1 : 0);
                if (named) save.WriteCString(named->memberName);
                break;
            }
            case PROP_SERIALIZED:
                // A member without a serializer writes nothing, and the load makes the same test,
                // so both sides stay in step.
                if (e.serializer) e.serializer->Save(member, save);
                break;
            case PROP_EVENT_LIST:
                if (e.flags & DescFlags::kEvent) ai::SaveActionList(*reinterpret_cast<ActionList*>(member), save);
                break;
            default: break;
        }
    });
}

// Overwrites the members in place, in the order SaveProperties wrote them.
void BaseEntity::LoadProperties(SaveGame& save) {
    ForEachSavedMember(this, GetClassDesc(), [&](const ClassDescEntry& e, char* member) {
        switch (e.type) {
            case PROP_INT: save.ReadInt(*reinterpret_cast<int32_t*>(member)); break;
            case PROP_COLOR: save.ReadUInt(*reinterpret_cast<uint32_t*>(member)); break;
            case PROP_FLOAT: save.ReadFloat(*reinterpret_cast<float*>(member)); break;
            case PROP_BOOL: {
                uint8_t b = 0;
                // Goes through a byte so that any value but 0 becomes true and the bool never
                // holds a foreign bit pattern.
                if (save.ReadByte(b)) *reinterpret_cast<bool*>(member) = b != 0;
                break;
            }
            case PROP_STRING: save.ReadString(*reinterpret_cast<std::string*>(member)); break;
            case PROP_NAME: save.ReadFixedString(*reinterpret_cast<EntityName*>(member)); break;
            case PROP_OBJECT: save.ReadEntityRef(*reinterpret_cast<BaseEntity**>(member)); break;
            case PROP_VECTOR:
            case PROP_DIRECTION: save.ReadVec3(*reinterpret_cast<Vec3*>(member)); break;
            case PROP_QUATERNION: save.ReadQuat(*reinterpret_cast<Quat*>(member)); break;
            case PROP_HANDLE: save.ReadInt(*reinterpret_cast<EntityHandle*>(member)); break;
            case PROP_THINK: {
                uint8_t named = 0;
                ThinkFn fn = nullptr;
                // The name is consumed even when no class knows it any more. The member is then
                // set to null, as it is for a 0 byte or a failed read, so no earlier think
                // function stays behind.
                if (save.ReadByte(named) && named) {
                    EntityName name;
                    save.ReadFixedString(name);
                    const ClassDescEntry* entry = NamedThink(GetClassDesc(), name.CStr());
                    fn = entry ? entry->op2 : nullptr;
                }
                *reinterpret_cast<ThinkFn*>(member) = fn;
                break;
            }
            case PROP_SERIALIZED:
                if (e.serializer) e.serializer->Load(member, save);
                break;
            case PROP_EVENT_LIST:
                if (e.flags & DescFlags::kEvent) {
                    ActionList& list = *reinterpret_cast<ActionList*>(member);
                    list.Clear();
                    ai::LoadActionList(list, save);
                }
                break;
            default: break;
        }
    });
}

}  // namespace vk2::ai
