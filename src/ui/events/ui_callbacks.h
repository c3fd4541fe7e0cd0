// The window script callbacks: the info record of each (id, function name,
// declared types), the registry the UI manager keeps of them, and the one
// routine that calls such a function in a window's script table.
// UI event e maps to callback id 60 + e.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"

namespace vk2 {

class ScriptDict;
class UiValue;
class vk2Unk;

// Type codes of callback arguments and results (those of the script binding).
enum UiCallbackType : int32_t {
    kCallbackNone = 0,
    kCallbackInt = 1,
    kCallbackFloat = 2,
    kCallbackText = 3,
    kCallbackBool = 4,
    kCallbackTable = 6,
    kCallbackObject = 7,
    kCallbackVec3 = 8,
    kCallbackQuat = 10,
    // 5 and 9 may be declared; they pass nothing.
};

constexpr int32_t kUiEventCallbackBase = 60;
constexpr int32_t kCallbackInit = 0;
constexpr int32_t kCallbackShutdown = 1;

struct UiCallbackInfo {
    UiCallbackInfo(int32_t id_, const char* name_) : id(id_), name(name_ ? name_ : "") {}

    int32_t id;
    FixedString<59> name;
    std::vector<int32_t> argTypes;  // in call order, without the table itself
    int32_t resultType = kCallbackNone;
};

// The info of F_Shutdown (id 1, no arguments), which the handle table calls.
const UiCallbackInfo& ShutdownCallbackInfo();

class UiCallbackRegistry {
public:
    static constexpr int kBuiltinCount = 86;

    // Empties the registry and registers the 86 built-in infos.
    void RegisterUserScriptCallbackInfo();
    // Drops every info.
    void Clear();
    // Appends an info; the argument types end at the first 0. Duplicate ids
    // are accepted. The index is sorted unless a registration is open.
    void RegisterCallbackInfo(int32_t id, const char* name, int32_t resultType,
                              std::initializer_list<int32_t> argTypes = {});
    void RegisterCallbackInfo(int32_t id, const char* name, int32_t resultType,
                              const std::vector<int32_t>& argTypes);
    // The info with that id, or null (exact match).
    const UiCallbackInfo* FindCallbackInfo(int32_t id) const;

    void BeginCallbackInfoRegistration() { m_registering = true; }
    void EndCallbackInfoRegistration();
    bool IsRegistering() const { return m_registering; }
    // The callback of UI event eventId: {60 + eventId, name, no result,
    // (object, integer, integer, integer, float, float)}. False for an event
    // outside 0 .. numEvents - 1, an empty name, or an id already taken.
    bool RegisterCallbackInfoForEvent(int32_t eventId, const char* name, int32_t numEvents);

    int Count() const { return static_cast<int>(m_infos.size()); }
    // Raised whenever infos are added or dropped (for callers that keep one).
    uint32_t Generation() const { return m_generation; }

private:
    void SortIndex();

    std::deque<UiCallbackInfo> m_infos;  // stable addresses
    std::vector<int32_t> m_index;        // positions into m_infos, by id
    bool m_registering = false;
    uint32_t m_generation = 0;
};

// One argument handed to CallUiScriptCallback; the info's declared type
// decides how it is pushed.
struct UiCallbackArg {
    enum Kind { kNil, kInt, kFloat, kBool, kText, kTable, kObject, kVec3, kQuat };
    UiCallbackArg(int v) : kind(kInt), i(v) {}
    UiCallbackArg(unsigned v) : kind(kInt), i(static_cast<int32_t>(v)) {}
    UiCallbackArg(float v) : kind(kFloat), f(v) {}
    UiCallbackArg(double v) : kind(kFloat), f(static_cast<float>(v)) {}
    UiCallbackArg(bool v) : kind(kBool), b(v) {}
    UiCallbackArg(const char* v) : kind(kText), text(v) {}
    UiCallbackArg(const ScriptDict& v) : kind(kTable), table(&v) {}
    UiCallbackArg(const ScriptDict* v) : kind(kTable), table(v) {}  // null: nil
    UiCallbackArg(vk2Unk* v) : kind(kObject), object(v) {}
    UiCallbackArg(const Vec3& v) : kind(kVec3), vec3(v) {}
    UiCallbackArg(const Quat& v) : kind(kQuat), quat(v) {}

    Kind kind = kNil;
    int32_t i = 0;
    float f = 0.0f;
    bool b = false;
    const char* text = nullptr;
    const ScriptDict* table = nullptr;
    vk2Unk* object = nullptr;
    Vec3 vec3;
    Quat quat;
};

// Calls the function info.name of the table as a method (the table first),
// pushing the arguments by the declared types; a declared argument with no
// value left in the list is pushed as nil. With a result value, one result is
// read into it by its current type (ReadCallResult). True once the function
// was found, whatever it returned; false without an info or the function.
bool CallUiScriptCallback(ScriptDict& table, const UiCallbackInfo* info, UiValue* result,
                          std::initializer_list<UiCallbackArg> args = {});

}  // namespace vk2
