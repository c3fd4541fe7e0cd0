#pragma once
// Reflected members of entity classes. Each class fills one static ClassDesc
// with its own entries and links its base's descriptor as parent, so a lookup
// by name walks from the most derived class to the root and the first match
// wins: properties that level files, scripts and console commands reach by
// key, members written to the save image, actions that events trigger, event
// lists, states and named think functions.
#include <cstddef>
#include <cstdint>

#include "entity/variant.h"

namespace vk2::ai {

class BaseEntity;
class SaveGame;

// What an action handler receives.
struct ActionArgs {
    BaseEntity* activator = nullptr;
    BaseEntity* caller = nullptr;
    Variant parameter;
};

using ActionHandler = void (BaseEntity::*)(const ActionArgs& args);
using EntityMethod = void (BaseEntity::*)();

// Writes a type-14 member to the save image and reads it back.
class MemberSerializer {
public:
    virtual void Save(void* member, SaveGame& save) const = 0;
    virtual void Load(void* member, SaveGame& save) const = 0;

protected:
    ~MemberSerializer() = default;
};

namespace DescFlags {
constexpr uint32_t kSaved = 0x2;
constexpr uint32_t kKeyed = 0x4;
constexpr uint32_t kAction = 0x8;
constexpr uint32_t kEvent = 0x10;
constexpr uint32_t kState = 0x20;
constexpr uint32_t kThinkFunction = 0x40;
}  // namespace DescFlags

// Member types of property entries (and the parameter type an action declares).
enum PropertyType : uint32_t {
    PROP_EVENT_LIST = 0,
    PROP_INT = 1,
    PROP_COLOR = 2,       // 0xAARRGGBB
    PROP_FLOAT = 3,
    PROP_BOOL = 4,        // one byte
    PROP_STRING = 5,      // std::string, any length
    PROP_NAME = 6,        // FixedString<59>
    PROP_OBJECT = 7,      // pointer to another object
    PROP_VECTOR = 8,      // Vec3
    PROP_QUATERNION = 9,  // Quat
    PROP_DIRECTION = 10,  // Vec3, normalised when set
    PROP_HANDLE = 11,     // EntityHandle
    PROP_THINK = 13,      // think callback
    PROP_SERIALIZED = 14, // member object written by its serializer
};

struct ClassDescEntry {
    ActionHandler handler = nullptr;  // action entries
    EntityMethod op1 = nullptr;       // state entries
    EntityMethod op2 = nullptr;       // state entries, named think functions
    int32_t stateId = 0;
    uint32_t type = 0;
    const char* memberName = nullptr;
    uint32_t memberOffset = 0;
    uint32_t flags = 0;
    const char* key = nullptr;
    const MemberSerializer* serializer = nullptr;
};

struct ClassDesc {
    const ClassDescEntry* entries = nullptr;
    int count = 0;
    const char* className = nullptr;
    const ClassDesc* parent = nullptr;
};

// Entry builders for a class's table.
ClassDescEntry DescProperty(const char* memberName, uint32_t offset, uint32_t type, uint32_t flags,
                            const char* key, const MemberSerializer* serializer = nullptr);
ClassDescEntry DescAction(const char* memberName, const char* key, ActionHandler handler,
                          uint32_t parameterType = 0);

// Key comparison: exact and case-sensitive; a null key matches only a null
// or empty name.
bool DescKeyMatches(const char* key, const char* name);
// The most derived entry with the keyed flag and this key.
const ClassDescEntry* FindKeyedEntry(const ClassDesc* desc, const char* key);
// The most derived entry with this key, of any kind.
const ClassDescEntry* FindDescEntry(const ClassDesc* desc, const char* key);

// The keyed conversions on the member at entry.memberOffset of object: from
// text (false for types that cannot be set and for a colour text that does
// not parse, leaving the member) and into a Variant (false for types that
// cannot be read).
bool SetMemberFromText(void* object, const ClassDescEntry& entry, const char* text);
bool GetMemberValue(const void* object, const ClassDescEntry& entry, Variant& out);

}  // namespace vk2::ai
