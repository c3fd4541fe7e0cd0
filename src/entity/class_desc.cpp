/*
 * Builds the entries of class descriptor tables, finds them by key, and turns the member an entry
 * describes into a Variant or sets it from text. A lookup yields an entry, which then goes with an
 * object to the two conversions. The entry's type and byte offset are applied unchecked, so it
 * must come from the descriptor of the object's own class or a base. No state is kept here.
 */
#include "entity/class_desc.h"

#include <string>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"

namespace vk2::ai {

// The entry keeps the name and key pointers, not copies, so both strings must outlive the table.
ClassDescEntry DescProperty(const char* memberName, uint32_t offset, uint32_t type, uint32_t flags,
                            const char* key, const MemberSerializer* serializer) {
    ClassDescEntry e;
    e.type = type;
    e.memberName = memberName;
    e.memberOffset = offset;
    e.flags = flags;
    e.key = key;
    e.serializer = serializer;
    return e;
}

ClassDescEntry DescAction(const char* memberName, const char* key, ActionHandler handler,
                          uint32_t parameterType) {
    ClassDescEntry e;
    e.handler = handler;
    e.type = parameterType;
    e.memberName = memberName;
    // Not the place of a member: an action is run through its handler, and its type field tells
    // the parameter's type.
    e.memberOffset = 1;
    e.flags = DescFlags::kAction;
    e.key = key;
    return e;
}

bool DescKeyMatches(const char* key, const char* name) {
    // Thus an entry without a key is found by a null or empty name, while a null name never
    // reaches StrCompare.
    if (!key) return !name || !*name;
    return name && StrCompare(key, name) == 0;
}

const ClassDescEntry* FindKeyedEntry(const ClassDesc* desc, const char* key) {
    for (; desc; desc = desc->parent)
        for (int i = 0; i < desc->count; ++i) {
            const ClassDescEntry& e = desc->entries[i];
            // A derived entry without the keyed flag does not hide a base's keyed one: an action
            // "x" from DescAction is passed over here, yet FindDescEntry returns it.
            if ((e.flags & DescFlags::kKeyed) && DescKeyMatches(e.key, key)) return &e;
        }
    return nullptr;
}

const ClassDescEntry* FindDescEntry(const ClassDesc* desc, const char* key) {
    for (; desc; desc = desc->parent)
        for (int i = 0; i < desc->count; ++i)
            if (DescKeyMatches(desc->entries[i].key, key)) return &desc->entries[i];
    return nullptr;
}

namespace {

template <typename T>
T& Member(void* object, const ClassDescEntry& e) {
    // The offset counts bytes from the object's start, and T must be the member's real type.
    return *reinterpret_cast<T*>(static_cast<char*>(object) + e.memberOffset);
}

template <typename T>
const T& Member(const void* object, const ClassDescEntry& e) {
    return *reinterpret_cast<const T*>(static_cast<const char*>(object) + e.memberOffset);
}

}  // namespace

bool SetMemberFromText(void* object, const ClassDescEntry& e, const char* text) {
    switch (e.type) {
    case PROP_INT: Member<int32_t>(object, e) = StrToInt(text); return true;
    case PROP_COLOR: {
        uint32_t color;
        // Parsing into a local keeps the old colour when the text is bad.
        if (!ParseColor(text, color)) return false;
        Member<uint32_t>(object, e) = color;
        return true;
    }
    case PROP_FLOAT: Member<float>(object, e) = StrToFloat(text); return true;
    case PROP_BOOL: Member<bool>(object, e) = StrToBool(text); return true;
    case PROP_STRING: Member<std::string>(object, e) = text ? text : ""; return true;
    case PROP_NAME: Member<FixedString<59>>(object, e) = text; return true;
    case PROP_VECTOR:
    case PROP_DIRECTION: {
        Vec3 v;
        // Text that does not parse leaves the member unchanged but still returns true; "0 0 5" is
        // stored as (0, 0, 1) for a direction, as given for a vector.
        if (ParseVec3(text, v)) Member<Vec3>(object, e) = e.type == PROP_DIRECTION ? v.GetNormalized() : v;
        return true;
    }
    case PROP_QUATERNION: {
        Quat q;
        if (ParseVec4(text, q)) Member<Quat>(object, e) = q;
        return true;
    }
    default: return false;
    }
}

bool GetMemberValue(const void* object, const ClassDescEntry& e, Variant& out) {
    switch (e.type) {
    case PROP_INT: out.SetInt(Member<int32_t>(object, e)); return true;
    case PROP_COLOR: out.SetUInt(Member<uint32_t>(object, e)); return true;
    case PROP_FLOAT: out.SetFloat(Member<float>(object, e)); return true;
    case PROP_BOOL: out.SetBool(Member<bool>(object, e)); return true;
    case PROP_STRING: out.SetString(Member<std::string>(object, e).c_str()); return true;
    case PROP_NAME: out.SetString(Member<FixedString<59>>(object, e).CStr()); return true;
    case PROP_VECTOR: out.SetVector3(Member<Vec3>(object, e)); return true;
    // Normalised again on reading, as code may have written the member directly.
    case PROP_DIRECTION: out.SetVector3(Member<Vec3>(object, e).GetNormalized()); return true;
    case PROP_QUATERNION: out.SetQuaternion(Member<Quat>(object, e)); return true;
    default: return false;
    }
}

}  // namespace vk2::ai
