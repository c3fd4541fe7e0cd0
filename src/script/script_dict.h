#pragma once
// A held reference to a script value, usually a table: typed reads and
// writes by key and by index, script calls with typed results, iteration.

#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "script/script_types.h"

namespace vk2 {

class vk2Unk;

class ScriptDict {
public:
    ScriptDict() = default;
    ScriptDict(const ScriptDict& other) { Assign(other); }
    ScriptDict(ScriptDict&& other) noexcept;
    ScriptDict& operator=(const ScriptDict& other) {
        Assign(other);
        return *this;
    }
    ScriptDict& operator=(ScriptDict&& other) noexcept;
    ~ScriptDict() { Release(); }

    // out refers to a new empty table in that state.
    static void CreateTable(lua_State* L, ScriptDict& out);
    // A new reference to the value at `index` of L's stack (any type).
    static ScriptDict FromStack(lua_State* L, int index);
    // The global table `name`; false (out released) when it is no table.
    static bool GetGlobalTable(ScriptDict& out, const char* name);

    // Releases ours, then takes a new reference to the source's value.
    void Assign(const ScriptDict& source);
    // Restores a call in preparation, releases the reference, becomes empty.
    void Release();
    // Becomes empty without touching the state (for a state that is gone).
    void Forget() {
        m_state = nullptr;
        m_ref = LUA_NOREF;
        m_stateId = 0;
        m_savedTop = 0;
        m_callPending = false;
    }

    // A reference whose state has been closed since counts as empty.
    bool IsValid() const;
    bool ToBool() const { return IsValid(); }
    explicit operator bool() const { return IsValid(); }
    // Both empty: true; one empty: false; else script equality (__eq applies).
    bool Equals(const ScriptDict& other) const;
    // Entries over all keys.
    int CountEntries() const;
    // The array border (lua_objlen).
    int GetLength() const;

    lua_State* GetState() const { return m_state; }
    int GetRef() const { return m_ref; }
    // Pushes the referred value (nil when empty).
    void PushSelf() const;

    // --- By key. Metamethods apply; an error raised by one is logged and the
    // access counts as failed. Getters leave `out` alone on failure.
    void SetInt(const char* name, int value);
    void SetFloat(const char* name, float value);
    void SetBool(const char* name, bool value);
    void SetString(const char* name, const char* text);  // null stores nil
    void SetDict(const char* name, const ScriptDict& dict);
    void SetNil(const char* name);
    void SetVec3(const char* name, const Vec3& v);
    // t.w = the object's userdata: UI windows keep their engine object there.
    void SetWndObject(vk2Unk* object);

    bool GetInt(const char* name, int& out) const;       // number or numeric text, halves to even
    bool GetFloat(const char* name, float& out) const;   // number or numeric text
    bool GetString(const char* name, const char*& out) const;  // string or number
    bool GetBool(const char* name, bool& out) const;     // booleans only
    bool GetFunction(ScriptDict& out, const char* name) const;
    bool GetDict(ScriptDict& out, const char* name) const;
    bool RawGetDict(ScriptDict& out, const char* name) const;  // no metamethods
    bool GetVec3(const char* name, Vec3& out) const;
    bool GetQuat(const char* name, Quat& out) const;
    // t.color truncated toward zero; the low 32 bits are 0xAARRGGBB.
    bool GetColor(uint32_t& out) const;
    bool GetWndObject(vk2Unk*& out) const;
    ScriptType GetFieldType(const char* name) const;
    // A table field: its element at the 0-based index clamped into range
    // (false when empty); any other field: GetFloat.
    bool GetFloatOrArrayItem(const char* name, int index, float& out) const;

    // Defaults: the default when the dict is empty or the field is absent or
    // of another kind.
    float GetFloatDefault(const char* name, float def) const;
    bool GetBoolDefault(const char* name, bool def) const;
    int GetIntDefault(const char* name, int def) const;
    const char* GetStringDefault(const char* name, const char* def) const;

    // --- By 0-based index (script key index + 1).
    void SetIntAt(int index, int value);
    void SetFloatAt(int index, float value);
    void SetStringAt(int index, const char* text);
    void SetDictAt(int index, const ScriptDict& dict);
    bool GetIntAt(int index, int& out) const;
    bool GetFloatAt(int index, float& out) const;
    bool GetStringAt(int index, const char*& out) const;
    bool GetBoolAt(int index, bool& out) const;
    bool GetDictAt(ScriptDict& out, int index) const;
    bool GetVec3At(int index, Vec3& out) const;
    bool GetQuatAt(int index, Quat& out) const;
    ScriptType GetTypeAt(int index) const;
    int GetIntAtDefault(int index, int def) const;
    // Store at key length + 1.
    void AppendString(const char* text);
    void AppendDict(const ScriptDict& dict);

    // --- Calls: Begin..., push arguments, then Call or a CallGet reader.
    bool BeginMethodCall(const char* name);  // t:name(...), self first
    bool BeginCall(const char* name);        // t.name(...)
    bool BeginFunctionCall();                // the referred value itself
    bool IsCallPending() const { return m_callPending; }

    void PushInt(int value) const;
    void PushUInt(uint32_t value) const;
    void PushFloat(float value) const;
    void PushBool(bool value) const;
    void PushString(const char* text) const;  // null pushes nil
    void PushDict(const ScriptDict& dict) const;
    void PushObject(vk2Unk* object) const;
    void PushVec3(const Vec3& v) const;
    void PushQuat(const Quat& q) const;

    bool Call();
    bool CallGetInt(int& out);
    bool CallGetUInt(uint32_t& out);
    bool CallGetFloat(float& out);
    bool CallGetString(const char*& out);
    bool CallGetBool(bool& out);
    bool CallGetDict(ScriptDict& out);  // out's old reference is released
    bool CallGetObject(vk2Unk*& out);
    bool CallGetVec3(Vec3& out);
    bool CallGetQuat(Quat& out);

private:
    friend class ScriptDictIterator;

    // Pushes t[name] (nil on a failed access).
    bool PushField(const char* name) const;
    bool PushRawField(const char* name) const;
    bool PushItem(int index) const;
    // Pops the value on top into t[name] / t[index + 1].
    void StoreField(const char* name) const;
    void StoreItem(int index) const;
    bool BeginPrepared(const char* name, bool keepSelf);
    // Runs the prepared call; with a result it stays on top until FinishCall.
    bool ExecuteCall(int results);
    void FinishCall();

    lua_State* m_state = nullptr;
    int m_ref = LUA_NOREF;
    uint32_t m_stateId = 0;  // the state's id when the reference was taken
    int m_savedTop = 0;
    bool m_callPending = false;
};

// Walks a table's entries. Pattern: if (Begin()) { do { ... } while (Next()); End(); }
class ScriptDictIterator {
public:
    explicit ScriptDictIterator(const ScriptDict& dict) : m_dict(dict) {}
    ~ScriptDictIterator() { End(); }
    ScriptDictIterator(const ScriptDictIterator&) = delete;
    ScriptDictIterator& operator=(const ScriptDictIterator&) = delete;

    bool Begin();
    bool Next();
    void End();

    // String and number keys (a number is converted in a copy of the key).
    bool GetKeyString(const char*& out) const;
    bool GetValueInt(int& out) const;
    bool GetValueFloat(float& out) const;
    bool GetValueString(const char*& out) const;
    bool GetValueBool(bool& out) const;
    bool GetValueFunction(ScriptDict& out) const;
    bool GetValueDict(ScriptDict& out) const;
    bool GetValueObject(vk2Unk*& out) const;
    bool GetValueVec3(Vec3& out) const;
    bool GetValueQuat(Quat& out) const;

private:
    ScriptDict m_dict;  // a reference of its own to the table
    int m_stateCode = 0;  // 0 idle, 1 on an entry, 2 ended
};

// Shared readers of a stack value by the accepted kinds.
namespace script_read {
bool Int(lua_State* L, int index, int& out);        // number/numeric text, halves to even
bool UInt(lua_State* L, int index, uint32_t& out);  // truncated via 64 bits
bool Float(lua_State* L, int index, float& out);
bool String(lua_State* L, int index, const char*& out);
bool Bool(lua_State* L, int index, bool& out);
bool Dict(lua_State* L, int index, ScriptDict& out);  // tables only
bool Function(lua_State* L, int index, ScriptDict& out);
bool Object(lua_State* L, int index, vk2Unk*& out);
bool Vector3(lua_State* L, int index, Vec3& out);
bool Quaternion(lua_State* L, int index, Quat& out);
}  // namespace script_read

}  // namespace vk2
