// The level-file form of entities: the attributes of an "Entity" element,
// its key properties, its "ActionList" children, the binding resolved after
// all entities exist.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/entity_defs.h"
#include "entity/level_entity_io.h"
#include "render/model/render_model.h"

namespace vk2::ai {
namespace {

// Null means the attribute is missing, while one present but empty gives "". Callers rely on the
// difference: some test for null only, others use HasText to treat both alike.
const char* Attr(xml::Node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? a.value() : nullptr;
}

bool HasText(const char* text) { return text && *text; }

// Reuses an attribute that is already there, so writing the same name twice to a node replaces the
// value instead of adding a second attribute.
void SetAttr(xml::Node node, const char* name, const char* value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(value);
}

// Formats into a fixed buffer, and snprintf cuts off longer text. The callers here pass numbers
// only: four floats of the largest magnitude at %.3f take 179 characters with their spaces. Free
// text goes through SetAttr, which has no such limit.
template <typename... Args>
void SetAttrF(xml::Node node, const char* name, const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof(text), format, args...);
    SetAttr(node, name, text);
}

// The tolerance is half a step of the %.3f the rotations are written with. The test is per
// component, so the negated identity (w = -1), though the same rotation, does not pass and is
// written out.
bool IsIdentity(const Quat& q) {
    return std::fabs(q.x) <= 0.0005f && std::fabs(q.y) <= 0.0005f && std::fabs(q.z) <= 0.0005f &&
           std::fabs(q.w - 1.0f) <= 0.0005f;
}

// The small term under the root keeps the division finite: a zero vector comes back as zero
// instead of NaN, and a unit vector changes by less than one part in a million.
Vec3 NormalizeSoft(const Vec3& v) {
    const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + 1.1920929e-7f);
    return v * k;
}

// The offset counts from the BaseEntity address and nothing checks T here, so the caller must
// choose T from the entry's type. A wrong T reads or overwrites neighbouring members.
template <typename T>
T& MemberAt(BaseEntity* entity, const ClassDescEntry& e) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(entity) + e.memberOffset);
}

bool WritableKeyType(uint32_t type) {
    return (type >= PROP_INT && type <= PROP_NAME) || (type >= PROP_VECTOR && type <= PROP_DIRECTION);
}

// Visits the keyed entries along the chain, most derived first, skipping one
// that a more derived entry of the same key hides.
template <typename Fn>
void ForEachKeyed(const ClassDesc* top, Fn fn) {
    for (const ClassDesc* desc = top; desc; desc = desc->parent)
        for (int i = 0; i < desc->count; ++i) {
            const ClassDescEntry& e = desc->entries[i];
            if ((e.flags & DescFlags::kKeyed) && e.key && FindKeyedEntry(top, e.key) == &e) fn(e);
        }
}

// Unlike ForEachKeyed this hides nothing: an entry of a parent class is visited even when a
// derived one has the same name. The name is required because it identifies the list in the level
// file.
template <typename Fn>
void ForEachEvent(const ClassDesc* top, Fn fn) {
    for (const ClassDesc* desc = top; desc; desc = desc->parent)
        for (int i = 0; i < desc->count; ++i) {
            const ClassDescEntry& e = desc->entries[i];
            if ((e.flags & DescFlags::kEvent) && e.type == PROP_EVENT_LIST && e.memberName) fn(e);
        }
}

// Compares normalized copies, so two spellings of one path do not count as a different model. Null
// is taken as an empty name.
bool SameModelName(const char* a, const char* b) {
    PathString x = a ? a : "";
    PathString y = b ? b : "";
    PathNormalize(x);
    PathNormalize(y);
    return x == y;
}

}  // namespace

// Three answers: 1, 0, and -1 for missing or unknown text, which lets a caller keep its present
// setting. "YES" gives 1, "on" gives -1.
int ParseBool(const char* text) {
    if (!text) return -1;
    static const char* const kTrue[] = {"true", "1", "yes", "yeah", "yep"};
    static const char* const kFalse[] = {"false", "0", "no", "nope", "none"};
    for (const char* t : kTrue)
        if (StrEqualNoCase(text, t)) return 1;
    for (const char* f : kFalse)
        if (StrEqualNoCase(text, f)) return 0;
    return -1;
}

// Stops at the first entry without a target or action and returns false; the entries read before
// it stay in the list.
bool ReadFireAction(xml::Node listNode, ActionList& list) {
    for (xml::Node fire = listNode.child("FireAction"); fire; fire = fire.next_sibling("FireAction")) {
        const char* target = Attr(fire, "Target");
        if (!HasText(target)) {
            VK2_ERROR("Empty 'Target' attribute for action");
            return false;
        }
        const char* action = Attr(fire, "Action");
        if (!HasText(action)) {
            VK2_ERROR("Empty 'Action' attribute for action");
            return false;
        }
        FireAction* entry = list.PushFront();
        if (!entry) return false;
        entry->target = target;
        entry->action = action;
        const char* params = Attr(fire, "Params");
        // The null test comes first because a std::string must not be built from a null pointer.
        // Longer text is cut to kMaxFireActionParams.
        entry->params = params ? std::string(params).substr(0, kMaxFireActionParams) : std::string();
        const char* delay = Attr(fire, "Delay");
        entry->delay = delay ? StrToFloat(delay) : 0.0f;
        const char* times = Attr(fire, "TimesToFire");
        entry->timesToFire = times ? static_cast<int32_t>(StrToUInt(times)) : 1;
    }
    return true;
}

bool WriteFireAction(xml::Node listNode, const ActionList& list) {
    // Reading puts each entry at the front of the list, so entries are
    // written last first: a written level reads back in the same order.
    std::vector<const FireAction*> entries;
    // The list links forward only, so its entries are gathered first to be walked backwards. A, B,
    // C is written as C, B, A; pushing each to the front on reading gives A, B, C again.
    for (const FireAction* e = list.first; e; e = e->next) entries.push_back(e);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const FireAction* e = *it;
        xml::Node fire = xml::AppendChild(listNode, "FireAction");
        SetAttr(fire, "Target", e->target.CStr());
        SetAttr(fire, "Action", e->action.CStr());
        if (!e->params.empty()) SetAttr(fire, "Params", e->params.c_str());
        // A delay of 0 and a count of 1 are what ReadFireAction assumes when the attribute is
        // missing, so they are left out.
        if (e->delay != 0.0f) SetAttrF(fire, "Delay", "%.5f", static_cast<double>(e->delay));
        if (e->timesToFire != 1) SetAttrF(fire, "TimesToFire", "%d", e->timesToFire);
    }
    return true;
}

// Writes mostly what differs from the definition or from the value Load assumes for a missing
// attribute. A default changed here has to change in Load as well, or saved levels read back
// differently. An empty name fails before the node is touched.
bool BaseEntity::Save(xml::Node node) {
    if (m_name.IsEmpty()) {
        VK2_ERROR("BaseEntity::Save: Failed to save entity (id: %d): empty name", m_handle);
        return false;
    }
    const EntityDef* def = m_def;
    SetAttr(node, "Name", m_name.CStr());
    SetAttr(node, "Def", def ? def->name.CStr() : "***No EntityDef***");
    if (m_gameplaysMask != 0xFFFFFFFFu) SetAttrF(node, "GameplaysMask", "%u", m_gameplaysMask);
    if (m_relationshipGroup != 0) SetAttrF(node, "Relationship", "%d", static_cast<int>(m_relationshipGroup));
    const Vec3 pos = GetPos();
    // Written without a condition, because Load refuses an entity that has no Pos.
    SetAttrF(node, "Pos", "%.3f %.3f %.3f", double(pos.x), double(pos.y), double(pos.z));
    const Quat rot = GetRot();
    if (!IsIdentity(rot)) SetAttrF(node, "Rot", "%.3f %.3f %.3f %.3f", double(rot.x), double(rot.y), double(rot.z), double(rot.w));
    const rend::RenderModel* model = GetModel();
    const bool modelDiffers = model && !SameModelName(model->name.CStr(), def ? def->model.CStr() : "");
    if (modelDiffers) SetAttr(node, "Model", model->name.CStr());
    const char* skin = GetSkinName();
    // With a different model the skin is written even if it has the definition's skin name, since
    // Load hands the two to SetModelByName together.
    if (model && skin && GetSkinIndex() != 0 && (modelDiffers || StrCompare(skin, def ? def->skin.CStr() : "") != 0))
        SetAttr(node, "Skin", skin);
    const bool defShadow = def ? def->shadowCaster : true;
    // Load leaves the shadow flag alone when the attribute is missing, so only a departure from
    // the definition needs writing.
    if (HasFlag(EntityFlags::kCastShadows) != defShadow)
        SetAttr(node, "shadowCaster", HasFlag(EntityFlags::kCastShadows) ? "1" : "0");
    if (m_maxViewDist != 0.0f && m_maxViewDist != (def ? def->maxViewDist : 0.0f))
        SetAttrF(node, "maxViewDist", "%.3f", double(m_maxViewDist));
    if (!HasFlag(EntityFlags::kNoPhysics) && (m_physicsFlags & kCollisionsOffFlag)) SetAttr(node, "collision", "0");
    if (const char* bind = GetBindString()) SetAttr(node, "bindTo", bind);
    return PropertyToString(node);
}

// Each value left out here is the one LoadActionList assigns for a missing key: 0 for an integer,
// all bits set for a colour, 1 for a float, false, empty text and the identity rotation. The two
// switches have to be changed together. Vectors and directions are written whatever their value,
// because the loader has no fixed default for them.
bool BaseEntity::PropertyToString(xml::Node node) {
    ForEachKeyed(GetClassDesc(), [&](const ClassDescEntry& e) {
        switch (e.type) {
        case PROP_INT: {
            const int32_t v = MemberAt<int32_t>(this, e);
            if (v != 0) SetAttrF(node, e.key, "%d", v);
            break;
        }
        case PROP_COLOR: {
            const uint32_t v = MemberAt<uint32_t>(this, e);
            if (v != 0xFFFFFFFFu) SetAttrF(node, e.key, "0x%X", v);
            break;
        }
        case PROP_FLOAT: {
            const float v = MemberAt<float>(this, e);
            if (v != 1.0f) SetAttrF(node, e.key, "%.3f", double(v));
            break;
        }
        case PROP_BOOL:
            if (MemberAt<bool>(this, e)) SetAttr(node, e.key, "1");
            break;
        case PROP_STRING: {
            const std::string& v = MemberAt<std::string>(this, e);
            if (!v.empty()) SetAttr(node, e.key, v.c_str());
            break;
        }
        case PROP_NAME: {
            const FixedString<59>& v = MemberAt<FixedString<59>>(this, e);
            if (!v.IsEmpty()) SetAttr(node, e.key, v.CStr());
            break;
        }
        case PROP_VECTOR: {
            const Vec3& v = MemberAt<Vec3>(this, e);
            SetAttrF(node, e.key, "%.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
            break;
        }
        case PROP_QUATERNION: {
            const Quat& q = MemberAt<Quat>(this, e);
            if (!IsIdentity(q)) SetAttrF(node, e.key, "%.3f %.3f %.3f %.3f", double(q.x), double(q.y), double(q.z), double(q.w));
            break;
        }
        case PROP_DIRECTION: {
            const Vec3 v = NormalizeSoft(MemberAt<Vec3>(this, e));
            SetAttrF(node, e.key, "%.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
            break;
        }
        default: break;
        }
    });
    ForEachEvent(GetClassDesc(), [&](const ClassDescEntry& e) {
        const ActionList& list = MemberAt<ActionList>(this, e);
        // An empty list leaves no element behind; on reading, the missing element simply adds no
        // actions.
        if (list.count <= 0 || !list.first) return;
        xml::Node listNode = xml::AppendChild(node, "ActionList");
        SetAttr(listNode, "Name", e.memberName);
        // Num is not needed to read the list back: ReadFireAction goes by the FireAction children
        // themselves.
        if (list.count > 1) SetAttrF(listNode, "Num", "%d", list.count);
        WriteFireAction(listNode, list);
    });
    return true;
}

// Returns false only for a missing, empty or non-finite placement. The relationship, the mask and
// the model are already applied by then, so a failed load leaves the entity partly changed.
bool BaseEntity::Load(xml::Node node) {
    const char* relationship = Attr(node, "Relationship");
    ApplyRelationshipGroup(relationship ? static_cast<uint32_t>(StrToInt(relationship)) : 0u);
    if (const char* mask = Attr(node, "GameplaysMask")) m_gameplaysMask = StrToUInt(mask);
    const char* model = Attr(node, "Model");
    const char* skin = Attr(node, "Skin");
    // The skin goes along with a named model and may be null there; a skin on its own is looked up
    // on the model the entity already has.
    if (HasText(model)) SetModelByName(skin, model);
    else if (HasText(skin)) SetSkinIndex(FindSkin(skin));
    const char* pos = Attr(node, "Pos");
    if (!HasText(pos)) {
        VK2_ERROR("BaseEntity::Load: Empty 'Pos' attribute for entity '%s'", GetName());
        return false;
    }
    float p[3] = {0, 0, 0};
    ParseFloats(pos, p, 3);
    // Starts as the identity, so an entity saved without Rot gets no rotation.
    float r[4] = {0, 0, 0, 1};
    const char* rot = Attr(node, "Rot");
    if (HasText(rot)) ParseFloats(rot, r, 4);
    for (float v : {p[0], p[1], p[2], r[0], r[1], r[2], r[3]})
        if (!std::isfinite(v)) {
            // A placement out of the float range would spread through the
            // scene's boxes and the physics bodies.
            VK2_ERROR("BaseEntity::Load: Bad 'Pos' or 'Rot' attribute for entity '%s'", GetName());
            return false;
        }
    // Three decimals do not keep unit length: 0 0.707 0 0.707 has a length of about 0.99985, and
    // normalizing restores it.
    const Quat q = Quat(r[0], r[1], r[2], r[3]).GetNormalized();
    SetPositionRotation(q, Vec3{p[0], p[1], p[2]});
    // Only the text is kept at this point. The target may not exist until the other entities are
    // loaded, so PostSpawn resolves it.
    if (const char* bind = Attr(node, "bindTo")) m_bindString = bind;
    const int shadow = ParseBool(Attr(node, "shadowCaster"));
    if (shadow != -1) SetCastShadows(shadow == 1);
    if (const char* dist = Attr(node, "maxViewDist")) SetMaxViewDist(StrToFloat(dist));
    if (!HasFlag(EntityFlags::kNoPhysics)) {
        const int collision = ParseBool(Attr(node, "collision"));
        // Only a recognized false switches collisions off; a missing attribute or unknown text
        // switches them on, which matches Save writing nothing but "0".
        if (collision == 0) m_physicsFlags |= kCollisionsOffFlag;
        else m_physicsFlags &= ~kCollisionsOffFlag;
    }
    return LoadActionList(node);
}

// Sets the keyed properties first and then fills the action lists. Most missing keys reset their
// member to a default, so values set earlier do not survive for those types. An action list that
// fails to load is logged, and the result is still true.
bool BaseEntity::LoadActionList(xml::Node node) {
    ForEachKeyed(GetClassDesc(), [&](const ClassDescEntry& e) {
        const char* text = Attr(node, e.key);
        switch (e.type) {
        case PROP_INT: MemberAt<int32_t>(this, e) = text ? StrToInt(text) : 0; break;
        case PROP_COLOR: MemberAt<uint32_t>(this, e) = text ? StrToUInt(text) : 0xFFFFFFFFu; break;
        case PROP_FLOAT: MemberAt<float>(this, e) = text ? StrToFloat(text) : 1.0f; break;
        case PROP_BOOL: MemberAt<bool>(this, e) = ParseBool(text) == 1; break;
        case PROP_STRING: MemberAt<std::string>(this, e) = text ? text : ""; break;
        case PROP_NAME: MemberAt<FixedString<59>>(this, e) = text ? text : ""; break;
        case PROP_VECTOR:
            // No default here: without the key the member keeps the value it had before loading.
            if (text) {
                float v[3] = {0, 0, 0};
                ParseFloats(text, v, 3);
                MemberAt<Vec3>(this, e) = {v[0], v[1], v[2]};
            }
            break;
        case PROP_QUATERNION: {
            float v[4] = {0, 0, 0, 1};
            if (text) ParseFloats(text, v, 4);
            MemberAt<Quat>(this, e) = {v[0], v[1], v[2], v[3]};
            break;
        }
        case PROP_DIRECTION: {
            Vec3& d = MemberAt<Vec3>(this, e);
            if (text) {
                float v[3] = {0, 0, 0};
                ParseFloats(text, v, 3);
                d = {v[0], v[1], v[2]};
            }
            // Runs without the key too, so a direction set earlier by the entity is brought to
            // unit length as well.
            d = NormalizeSoft(d);
            break;
        }
        default: break;
        }
    });
    ForEachEvent(GetClassDesc(), [&](const ClassDescEntry& e) {
        for (xml::Node listNode = node.child("ActionList"); listNode; listNode = listNode.next_sibling("ActionList")) {
            // pugixml gives an empty string for a missing attribute, so the comparison never
            // receives null from the node.
            if (std::strcmp(listNode.attribute("Name").value(), e.memberName) != 0) continue;
            if (!ReadFireAction(listNode, MemberAt<ActionList>(this, e)))
                VK2_ERROR("Failed to load action spawner '%s' for entity '%s'", e.memberName, GetName());
            // The first list of a matching name is taken; later ones with the same name are not
            // read.
            break;
        }
    });
    return true;
}

// No bind string counts as success. The target is found through the string, so this must run once
// the entities it can refer to exist.
bool BaseEntity::PostSpawn() {
    if (m_bindString.IsEmpty()) return true;
    BaseEntity* target = nullptr;
    int bone = 0;
    // The order matters: CanBindTo is asked only after parsing has succeeded and had its chance to
    // set the target.
    if (!ParseBindString(m_bindString.CStr(), target, bone) || !CanBindTo(target)) {
        VK2_ERROR("Failed to bind '%s' using '%s' bind string", GetName(), m_bindString.CStr());
        return false;
    }
    BindToBone(bone, this, target);
    return true;
}

}  // namespace vk2::ai
