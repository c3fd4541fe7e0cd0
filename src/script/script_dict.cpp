/*
 * Keeps Lua values alive for C++ through slots in the Lua registry and works on them through the
 * state's stack. A keyed or indexed read pushes the referred value, fetches the entry, lets a
 * script_read function test and convert it, then pops it; a write pushes the new value first and
 * stores it from there. A script call spans several methods: a Begin method lays out error handler
 * and function, the Push methods add arguments, and Call or a CallGet method runs it and cuts the
 * stack back to the saved height. The iterator keeps its position on the same stack, so work done
 * between its steps must leave the stack as it found it.
 */
#include "script/script_dict.h"

#include <cstring>

#include "core/kernel/logger.h"
#include "script/object_binding.h"
#include "script/script_server.h"
#include "script/value_types.h"

namespace vk2 {

namespace {

// ---- Field access. Plain tables are read and written directly; a value
// with a metatable goes through a protected call, so that an __index or
// __newindex that raises an error is logged and counts as a failed access
// instead of taking the process down.

int GetThunk(lua_State* L) {  // (t, k) -> t[k]
    lua_gettable(L, 1);
    return 1;
}

int SetThunk(lua_State* L) {  // (t, k, v): t[k] = v
    lua_settable(L, 1);
    return 0;
}

// lua_equal may run an __eq metamethod, which can raise an error, so Equals reaches it only
// through this function inside a protected call.
int EqualThunk(lua_State* L) {  // (a, b) -> a == b
    lua_pushboolean(L, lua_equal(L, 1, 2));
    return 1;
}

bool HasMetatable(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return false;
    lua_pop(L, 1);
    return true;
}

void LogAccessError(lua_State* L) {
    // lua_tostring gives null for an error object that is neither a string nor a number, such as a
    // table passed to error(), hence the fallback text. The message is logged before the pop,
    // while the stack still holds it.
    const char* msg = lua_tostring(L, -1);
    VK2_ERROR("ScriptDict: %s", msg ? msg : "error in a metamethod");
    lua_pop(L, 1);
}

// Key on the stack top; replaced by t[key] (nil when the access failed).

// A metamethod the engine reaches from outside every script runs within a
// script time budget of its own, as any other call from the engine does.
int MetaCall(lua_State* L, int args, int results) {
    if (ScriptServer* server = ScriptServer::FromState(L)) server->BeginRun();
    // No error handler is given, so a failure leaves just the raw error object in place of the
    // function and its arguments. Callers must remove it, which LogAccessError does.
    return lua_pcall(L, args, results, 0);
}

// `table` must be an absolute stack index, because the pushes below would shift a relative one. On
// either outcome the key is replaced by exactly one value, so callers can pop one slot without
// looking at the result.
bool ReadKey(lua_State* L, int table) {
    if (lua_type(L, table) == LUA_TTABLE && !HasMetatable(L, table)) {
        lua_rawget(L, table);
        return true;
    }
    if (!HasMetatable(L, table)) {  // not indexable at all
        lua_pop(L, 1);
        lua_pushnil(L);
        return false;
    }
    // The stack goes from key to thunk, key, then to thunk, table, key, which puts the table at
    // index 1 inside GetThunk and the key on top, where lua_gettable expects it.
    lua_pushcfunction(L, &GetThunk);
    lua_insert(L, -2);
    lua_pushvalue(L, table);
    lua_insert(L, -2);
    if (MetaCall(L, 2, 1) != 0) {
        LogAccessError(L);
        lua_pushnil(L);
        return false;
    }
    return true;
}

// Key and value on the stack top (value above); both popped.
bool WriteKey(lua_State* L, int table) {
    if (lua_type(L, table) == LUA_TTABLE && !HasMetatable(L, table)) {
        lua_rawset(L, table);
        return true;
    }
    if (!HasMetatable(L, table)) {
        lua_pop(L, 2);
        VK2_ERROR("ScriptDict: the referred value is not a table");
        return false;
    }
    // Inserting at -3 twice turns key, value into thunk, table, key, value, the argument order
    // SetThunk needs.
    lua_pushcfunction(L, &SetThunk);
    lua_insert(L, -3);
    lua_pushvalue(L, table);
    lua_insert(L, -3);
    if (MetaCall(L, 3, 0) != 0) {
        LogAccessError(L);
        return false;
    }
    return true;
}


}  // namespace

// ---- Readers of a stack value by accepted kind.
namespace script_read {

bool Int(lua_State* L, int index, int& out) {
    // lua_isnumber also accepts text that converts, so "12" reads as 12. A rejected value returns
    // before `out` is written, and the getters with a default depend on that.
    if (!lua_isnumber(L, index)) return false;
    out = ScriptRoundToInt(lua_tonumber(L, index));
    return true;
}

bool UInt(lua_State* L, int index, uint32_t& out) {
    if (!lua_isnumber(L, index)) return false;
    out = ScriptTruncToUInt(lua_tonumber(L, index));
    return true;
}

bool Float(lua_State* L, int index, float& out) {
    if (!lua_isnumber(L, index)) return false;
    out = static_cast<float>(lua_tonumber(L, index));
    return true;
}

bool String(lua_State* L, int index, const char*& out) {
    const int t = lua_type(L, index);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return false;
    // For a number, lua_tostring changes the stack slot itself into a string; the table entry it
    // came from stays a number. The text belongs to Lua and lasts only as long as that string
    // stays reachable there.
    out = lua_tostring(L, index);
    return true;
}

bool Bool(lua_State* L, int index, bool& out) {
    // The type test keeps Lua truthiness out: nil, 0 or "true" fail here instead of being read as
    // false or true.
    if (lua_type(L, index) != LUA_TBOOLEAN) return false;
    out = lua_toboolean(L, index) != 0;
    return true;
}

bool Dict(lua_State* L, int index, ScriptDict& out) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    // FromStack builds a temporary with its own registry slot, and the move assignment releases
    // what `out` held before taking that slot over.
    out = ScriptDict::FromStack(L, index);
    return true;
}

bool Function(lua_State* L, int index, ScriptDict& out) {
    if (lua_type(L, index) != LUA_TFUNCTION) return false;
    out = ScriptDict::FromStack(L, index);
    return true;
}

bool Object(lua_State* L, int index, vk2Unk*& out) {
    vk2Unk* object = ToScriptObject(L, index);
    if (!object) return false;
    out = object;
    return true;
}

bool Vector3(lua_State* L, int index, Vec3& out) {
    const float* v = ToScriptVec3(L, index);
    if (!v) return false;
    out = Vec3(v[0], v[1], v[2]);
    return true;
}

bool Quaternion(lua_State* L, int index, Quat& out) {
    const float* q = ToScriptQuat(L, index);
    if (!q) return false;
    out = Quat(q[0], q[1], q[2], q[3]);
    return true;
}

}  // namespace script_read

// ---- Life cycle

bool ScriptDict::IsValid() const {
    // The id goes along with the pointer because a state created later can be given the address of
    // a closed one; the pointer alone could not tell them apart.
    return m_state != nullptr && m_ref != LUA_NOREF && ScriptServer::IsLiveState(m_state, m_stateId);
}

ScriptDict::ScriptDict(ScriptDict&& other) noexcept
    : m_state(other.m_state), m_ref(other.m_ref), m_stateId(other.m_stateId),
      m_savedTop(other.m_savedTop), m_callPending(other.m_callPending) {
    // Forget, not Release: the registry slot and any call in preparation now belong to this
    // object, and releasing them through `other` would free the slot under the new owner.
    other.Forget();
}

ScriptDict& ScriptDict::operator=(ScriptDict&& other) noexcept {
    // Without this test a self-move would release the slot and then copy the emptied members back.
    if (this != &other) {
        Release();
        m_state = other.m_state;
        m_ref = other.m_ref;
        m_stateId = other.m_stateId;
        m_savedTop = other.m_savedTop;
        m_callPending = other.m_callPending;
        other.Forget();
    }
    return *this;
}

void ScriptDict::CreateTable(lua_State* L, ScriptDict& out) {
    lua_newtable(L);
    out = FromStack(L, -1);
    lua_pop(L, 1);
}

ScriptDict ScriptDict::FromStack(lua_State* L, int index) {
    ScriptDict d;
    // luaL_ref returns LUA_REFNIL for nil, which is not LUA_NOREF and would pass the IsValid test.
    // Returning early makes nil and an absent argument yield an empty dict.
    if (lua_isnoneornil(L, index)) return d;
    // luaL_ref pops what it stores, so a copy is pushed and the caller's stack slot is left in
    // place.
    lua_pushvalue(L, index);
    d.m_state = L;
    d.m_stateId = ScriptServer::FromState(L)->GetStateId();
    d.m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return d;
}

// Unlike GetDict, which leaves `out` alone on failure, this releases it, so a caller never goes on
// with a table from an earlier lookup.
bool ScriptDict::GetGlobalTable(ScriptDict& out, const char* name) {
    if (!g_scriptServer.IsRunning()) {
        out.Release();
        return false;
    }
    if (!g_scriptServer.Globals().GetDict(out, name)) {
        out.Release();
        return false;
    }
    return true;
}

// The copy gets a registry slot of its own for the same value, so either dict can be released
// without affecting the other. A call in preparation on the source is not copied, and an empty
// source leaves this dict empty.
void ScriptDict::Assign(const ScriptDict& source) {
    if (this == &source) return;
    // Release comes before the push: it may finish a pending call, and the lua_settop in there
    // would cut off a value pushed earlier.
    Release();
    if (!source.IsValid()) return;
    source.PushSelf();
    m_state = source.m_state;
    m_stateId = source.m_stateId;
    m_ref = luaL_ref(m_state, LUA_REGISTRYINDEX);
}

void ScriptDict::Release() {
    // When the state has been closed, neither its stack nor its registry may be touched, so only
    // the members are reset.
    if (IsValid()) {
        if (m_callPending) FinishCall();
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_ref);
    }
    Forget();
}

void ScriptDict::PushSelf() const {
    if (IsValid())
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_ref);
    else if (m_state)
        lua_pushnil(m_state);
}

bool ScriptDict::Equals(const ScriptDict& other) const {
    if (!IsValid() && !other.IsValid()) return true;
    // Stack values can be compared only within one state, so dicts with different state pointers
    // count as unequal before anything is pushed.
    if (!IsValid() || !other.IsValid() || m_state != other.m_state) return false;
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    PushSelf();
    other.PushSelf();
    bool equal;
    // Without metatables no script code can run, so the raw comparison needs no protected call. If
    // either side has one, the stack becomes thunk, this, other, and an error in __eq is logged
    // and counts as unequal.
    if (!HasMetatable(L, -1) && !HasMetatable(L, -2)) {
        equal = lua_rawequal(L, -1, -2) != 0;
    } else {
        lua_pushcfunction(L, &EqualThunk);
        lua_insert(L, -3);
        if (MetaCall(L, 2, 1) != 0) {
            LogAccessError(L);
            equal = false;
        } else {
            equal = lua_toboolean(L, -1) != 0;
        }
    }
    lua_settop(L, top);
    return equal;
}

int ScriptDict::CountEntries() const {
    if (!IsValid()) return 0;
    lua_State* L = m_state;
    PushSelf();
    int n = 0;
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushnil(L);
        // lua_next pops the previous key and pushes the next key and value; popping only the value
        // leaves the key for the following round. For {10, 20, x = 1} this counts 3, whereas
        // GetLength gives 2. A referred value that is not a table counts 0.
        while (lua_next(L, -2)) {
            ++n;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return n;
}

int ScriptDict::GetLength() const {
    if (!IsValid()) return 0;
    PushSelf();
    // lua_objlen runs no metamethod. If the referred value is a string, the result is its length
    // in bytes.
    const int n = static_cast<int>(lua_objlen(m_state, -1));
    lua_pop(m_state, 1);
    return n;
}

// ---- Field plumbing

bool ScriptDict::PushField(const char* name) const {
    lua_State* L = m_state;
    PushSelf();
    // The height right after the push is the table's absolute index, which stays correct while
    // ReadKey pushes more. Removing that slot afterwards leaves just the field's value, or nil
    // when the access failed.
    const int table = lua_gettop(L);
    lua_pushstring(L, name ? name : "");
    const bool ok = ReadKey(L, table);
    lua_remove(L, table);
    return ok;
}

// Looks the key up with lua_rawget, so no __index runs and inherited fields are not found. A value
// that is not a table still yields one nil, which keeps the pop in ReadFieldWith correct.
bool ScriptDict::PushRawField(const char* name) const {
    lua_State* L = m_state;
    PushSelf();
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return false;
    }
    lua_pushstring(L, name ? name : "");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return true;
}

bool ScriptDict::PushItem(int index) const {
    lua_State* L = m_state;
    PushSelf();
    const int table = lua_gettop(L);
    // The script key is index + 1, so 0 reads key 1 and -1 reads key 0. Converting to lua_Number
    // before adding avoids int overflow: 2147483647 becomes 2147483648.
    lua_pushnumber(L, static_cast<lua_Number>(index) + 1);
    const bool ok = ReadKey(L, table);
    lua_remove(L, table);
    return ok;
}

// Expects the new value on top of the stack. With it at slot 5, the table goes to 6, the key to 7
// and a copy of the value to 8; WriteKey consumes 7 and 8, and the last pop removes 5 and 6.
void ScriptDict::StoreField(const char* name) const {
    lua_State* L = m_state;
    PushSelf();
    const int table = lua_gettop(L);
    // lua_pushstring turns a null pointer into nil, and Lua raises an error when storing under a
    // nil key, so a null name is replaced by a string.
    lua_pushstring(L, name ? name : "");
    lua_pushvalue(L, table - 1);  // the value
    WriteKey(L, table);
    lua_pop(L, 2);  // table and value
}

void ScriptDict::StoreItem(int index) const {
    lua_State* L = m_state;
    PushSelf();
    const int table = lua_gettop(L);
    lua_pushnumber(L, static_cast<lua_Number>(index) + 1);
    lua_pushvalue(L, table - 1);
    WriteKey(L, table);
    lua_pop(L, 2);
}

// ---- By key

#define VK2_DICT_GUARD(ret) \
    if (!IsValid()) return ret

void ScriptDict::SetInt(const char* name, int value) {
    // With an empty argument the macro becomes a bare return, so setters do nothing on an empty
    // dict. The test must precede the push, since m_state may be null or closed.
    VK2_DICT_GUARD();
    lua_pushnumber(m_state, value);
    StoreField(name);
}

void ScriptDict::SetFloat(const char* name, float value) {
    VK2_DICT_GUARD();
    lua_pushnumber(m_state, value);
    StoreField(name);
}

void ScriptDict::SetBool(const char* name, bool value) {
    VK2_DICT_GUARD();
    lua_pushboolean(m_state, value);
    StoreField(name);
}

void ScriptDict::SetString(const char* name, const char* text) {
    VK2_DICT_GUARD();
    PushString(text);
    StoreField(name);
}

void ScriptDict::SetDict(const char* name, const ScriptDict& dict) {
    VK2_DICT_GUARD();
    // PushDict yields nil for an empty dict or one from another state, so such an argument clears
    // the field in a plain table.
    PushDict(dict);
    StoreField(name);
}

void ScriptDict::SetNil(const char* name) {
    VK2_DICT_GUARD();
    lua_pushnil(m_state);
    StoreField(name);
}

void ScriptDict::SetVec3(const char* name, const Vec3& v) {
    VK2_DICT_GUARD();
    PushScriptVec3(m_state, v);
    StoreField(name);
}

void ScriptDict::SetWndObject(vk2Unk* object) {
    VK2_DICT_GUARD();
    PushScriptObject(m_state, object);
    StoreField("w");
}

// Reads t[name] with `reader`, popping the value.
template <typename Reader, typename Out>
static bool ReadFieldWith(const ScriptDict& d, bool (ScriptDict::*push)(const char*) const,
                          const char* name, Reader reader, Out& out) {
    // The push step arrives as a member pointer because PushField and PushRawField are private:
    // the calling member may name them, this free function may not. Those methods do not test
    // validity themselves, so it is tested here.
    if (!d.IsValid()) return false;
    lua_State* L = d.GetState();
    (d.*push)(name);
    // The result of the push is not needed: a failed access has left nil on the stack, and the
    // reader's own kind test decides.
    const bool ok = reader(L, -1, out);
    lua_pop(L, 1);
    return ok;
}

bool ScriptDict::GetInt(const char* name, int& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Int, out);
}
bool ScriptDict::GetFloat(const char* name, float& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Float, out);
}
bool ScriptDict::GetString(const char* name, const char*& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::String, out);
}
bool ScriptDict::GetBool(const char* name, bool& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Bool, out);
}
bool ScriptDict::GetFunction(ScriptDict& out, const char* name) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Function, out);
}
bool ScriptDict::GetDict(ScriptDict& out, const char* name) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Dict, out);
}
bool ScriptDict::RawGetDict(ScriptDict& out, const char* name) const {
    return ReadFieldWith(*this, &ScriptDict::PushRawField, name, script_read::Dict, out);
}
bool ScriptDict::GetVec3(const char* name, Vec3& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Vector3, out);
}
bool ScriptDict::GetQuat(const char* name, Quat& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, name, script_read::Quaternion, out);
}
bool ScriptDict::GetWndObject(vk2Unk*& out) const {
    return ReadFieldWith(*this, &ScriptDict::PushField, "w", script_read::Object, out);
}

bool ScriptDict::GetColor(uint32_t& out) const {
    // Read as unsigned because a colour with a high alpha exceeds the int range: 0xFF000000 is
    // 4278190080, above 2147483647.
    return ReadFieldWith(*this, &ScriptDict::PushField, "color", script_read::UInt, out);
}

ScriptType ScriptDict::GetFieldType(const char* name) const {
    if (!IsValid()) return kScriptNil;
    PushField(name);
    const ScriptType t = GetScriptType(m_state, -1);
    lua_pop(m_state, 1);
    return t;
}

bool ScriptDict::GetFloatOrArrayItem(const char* name, int index, float& out) const {
    if (!IsValid()) return false;
    lua_State* L = m_state;
    PushField(name);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        // A field that is not a table is fetched a second time by GetFloat, so an __index function
        // behind it runs twice.
        return GetFloat(name, out);
    }
    const int n = static_cast<int>(lua_objlen(L, -1));
    bool ok = false;
    if (n > 0) {
        // With three elements, index 5 is clamped to 2 and reads script key 3, while -4 is clamped
        // to 0 and reads key 1. The n > 0 test above is needed because an empty table has no last
        // element to clamp to.
        const int i = index < 0 ? 0 : (index >= n ? n - 1 : index);
        const int table = lua_gettop(L);
        lua_pushnumber(L, i + 1);
        ReadKey(L, table);
        ok = script_read::Float(L, -1, out);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return ok;
}

float ScriptDict::GetFloatDefault(const char* name, float def) const {
    // The parameter itself serves as the output: a failed read leaves it untouched, so it still
    // holds the default when returned. The other getters with a default work the same way.
    GetFloat(name, def);
    return def;
}

bool ScriptDict::GetBoolDefault(const char* name, bool def) const {
    GetBool(name, def);
    return def;
}

int ScriptDict::GetIntDefault(const char* name, int def) const {
    GetInt(name, def);
    return def;
}

const char* ScriptDict::GetStringDefault(const char* name, const char* def) const {
    GetString(name, def);
    return def;
}

// ---- By index

void ScriptDict::SetIntAt(int index, int value) {
    VK2_DICT_GUARD();
    lua_pushnumber(m_state, value);
    StoreItem(index);
}

void ScriptDict::SetFloatAt(int index, float value) {
    VK2_DICT_GUARD();
    lua_pushnumber(m_state, value);
    StoreItem(index);
}

void ScriptDict::SetStringAt(int index, const char* text) {
    VK2_DICT_GUARD();
    PushString(text);
    StoreItem(index);
}

void ScriptDict::SetDictAt(int index, const ScriptDict& dict) {
    VK2_DICT_GUARD();
    PushDict(dict);
    StoreItem(index);
}

// The counterpart of ReadFieldWith for indexes, with the same validity test, single pushed value
// and pop.
template <typename Reader, typename Out>
static bool ReadItemWith(const ScriptDict& d, int index, Reader reader, Out& out,
                         bool (ScriptDict::*push)(int) const) {
    if (!d.IsValid()) return false;
    lua_State* L = d.GetState();
    (d.*push)(index);
    const bool ok = reader(L, -1, out);
    lua_pop(L, 1);
    return ok;
}

bool ScriptDict::GetIntAt(int index, int& out) const {
    return ReadItemWith(*this, index, script_read::Int, out, &ScriptDict::PushItem);
}
bool ScriptDict::GetFloatAt(int index, float& out) const {
    return ReadItemWith(*this, index, script_read::Float, out, &ScriptDict::PushItem);
}
bool ScriptDict::GetStringAt(int index, const char*& out) const {
    return ReadItemWith(*this, index, script_read::String, out, &ScriptDict::PushItem);
}
bool ScriptDict::GetBoolAt(int index, bool& out) const {
    return ReadItemWith(*this, index, script_read::Bool, out, &ScriptDict::PushItem);
}
bool ScriptDict::GetDictAt(ScriptDict& out, int index) const {
    return ReadItemWith(*this, index, script_read::Dict, out, &ScriptDict::PushItem);
}
bool ScriptDict::GetVec3At(int index, Vec3& out) const {
    return ReadItemWith(*this, index, script_read::Vector3, out, &ScriptDict::PushItem);
}
bool ScriptDict::GetQuatAt(int index, Quat& out) const {
    return ReadItemWith(*this, index, script_read::Quaternion, out, &ScriptDict::PushItem);
}

ScriptType ScriptDict::GetTypeAt(int index) const {
    if (!IsValid()) return kScriptNil;
    PushItem(index);
    const ScriptType t = GetScriptType(m_state, -1);
    lua_pop(m_state, 1);
    return t;
}

int ScriptDict::GetIntAtDefault(int index, int def) const {
    GetIntAt(index, def);
    return def;
}

void ScriptDict::AppendString(const char* text) {
    VK2_DICT_GUARD();
    // The 0-based index equal to the length maps to the first key after the border: with two
    // entries, SetStringAt(2) writes key 3. A null text stores nil there, so the length does not
    // grow.
    const int n = GetLength();
    SetStringAt(n, text);
}

void ScriptDict::AppendDict(const ScriptDict& dict) {
    VK2_DICT_GUARD();
    const int n = GetLength();
    SetDictAt(n, dict);
}

#undef VK2_DICT_GUARD

// ---- Calls

bool ScriptDict::BeginPrepared(const char* name, bool keepSelf) {
    if (!IsValid()) return false;
    // An abandoned earlier call is dropped before the height is measured; otherwise its leftovers
    // would be counted as part of the caller's stack.
    if (m_callPending) FinishCall();
    lua_State* L = m_state;
    ScriptServer* server = ScriptServer::FromState(L);
    const int top = lua_gettop(L);
    server->PushErrorHandler();
    PushSelf();
    const int table = lua_gettop(L);
    lua_pushstring(L, name ? name : "");
    ReadKey(L, table);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return false;
    }
    // ReadKey left self below the function, but lua_pcall wants the function below its arguments.
    // The swap makes self the first argument, and popping it gives the plain call form.
    lua_insert(L, -2);  // handler, function, self
    if (!keepSelf) lua_pop(L, 1);
    // FinishCall cuts everything above this height, so when several dicts have calls pending in
    // one state, the one begun last must finish first.
    m_savedTop = top;
    m_callPending = true;
    return true;
}

bool ScriptDict::BeginMethodCall(const char* name) { return BeginPrepared(name, true); }
bool ScriptDict::BeginCall(const char* name) { return BeginPrepared(name, false); }

bool ScriptDict::BeginFunctionCall() {
    if (!IsValid()) return false;
    if (m_callPending) FinishCall();
    m_savedTop = lua_gettop(m_state);
    ScriptServer::FromState(m_state)->PushErrorHandler();
    // The value's type is not tested here; if it cannot be called, the failure comes from
    // lua_pcall in ExecuteCall.
    PushSelf();
    m_callPending = true;
    return true;
}

void ScriptDict::PushInt(int value) const {
    if (m_state) lua_pushnumber(m_state, value);
}
void ScriptDict::PushUInt(uint32_t value) const {
    // A Lua number takes the value as positive even above the int range, so 0xFFFFFFFF arrives as
    // 4294967295 and not as -1.
    if (m_state) lua_pushnumber(m_state, value);
}
void ScriptDict::PushFloat(float value) const {
    if (m_state) lua_pushnumber(m_state, value);
}
void ScriptDict::PushBool(bool value) const {
    if (m_state) lua_pushboolean(m_state, value);
}
void ScriptDict::PushString(const char* text) const {
    if (!m_state) return;
    if (text)
        lua_pushstring(m_state, text);
    else
        lua_pushnil(m_state);
}
void ScriptDict::PushDict(const ScriptDict& dict) const {
    if (!m_state) return;
    // A registry slot means something only in its own state. Otherwise nil is pushed, not nothing,
    // so that the arguments after it keep their positions.
    if (dict.IsValid() && dict.m_state == m_state)
        dict.PushSelf();
    else
        lua_pushnil(m_state);
}
void ScriptDict::PushObject(vk2Unk* object) const {
    if (m_state) PushScriptObject(m_state, object);
}
void ScriptDict::PushVec3(const Vec3& v) const {
    if (m_state) PushScriptVec3(m_state, v);
}
void ScriptDict::PushQuat(const Quat& q) const {
    if (m_state) PushScriptQuat(m_state, q);
}

bool ScriptDict::ExecuteCall(int results) {
    if (!m_callPending || !m_state) return false;
    lua_State* L = m_state;
    ScriptServer* server = ScriptServer::FromState(L);
    // The 2 stands for handler and function. With m_savedTop 4, the handler is at 5, the function
    // at 6, self at 7 and one argument at 8, so args is 8 - 4 - 2 = 2 and the handler index is 5.
    const int args = lua_gettop(L) - m_savedTop - 2;
    if (lua_pcall(L, args, results, m_savedTop + 1) != 0) {
        const char* msg = lua_tostring(L, -1);
        // The message is passed as an argument to "%s", so a percent sign in script error text is
        // not taken as a format. The error object stays on the stack until FinishCall.
        server->SetLastError("%s", msg ? msg : "(error object is not a string)");
        VK2_ERROR("%s", server->GetLastError());
        server->RecoverMemory();
        return false;
    }
    server->SetLastError("Operation success");
    return true;
}

void ScriptDict::FinishCall() {
    // Restoring the height removes handler, arguments, results or error object in one step,
    // however far the call got. The validity test skips this if the state was closed in the
    // meantime. Repeated calls do nothing, as the pending flag is cleared.
    if (m_callPending && IsValid()) lua_settop(m_state, m_savedTop);
    m_savedTop = 0;
    m_callPending = false;
}

bool ScriptDict::Call() {
    const bool ok = ExecuteCall(0);
    FinishCall();
    return ok;
}

template <typename Reader, typename Out>
static bool CallWith(ScriptDict& d, bool (ScriptDict::*exec)(int), void (ScriptDict::*finish)(),
                     Reader reader, Out& out) {
    // The result must be read before `finish` removes it from the stack, and the reader is skipped
    // when the call failed. False therefore means either a script error or a result of another
    // kind.
    const bool ok = (d.*exec)(1) && reader(d.GetState(), -1, out);
    (d.*finish)();
    return ok;
}

bool ScriptDict::CallGetInt(int& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::Int, out);
}
bool ScriptDict::CallGetUInt(uint32_t& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::UInt, out);
}
bool ScriptDict::CallGetFloat(float& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::Float,
                    out);
}
bool ScriptDict::CallGetString(const char*& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::String,
                    out);
}
bool ScriptDict::CallGetBool(bool& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::Bool, out);
}
bool ScriptDict::CallGetDict(ScriptDict& out) {
    // The output's earlier reference is released, not leaked.
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::Dict, out);
}
bool ScriptDict::CallGetObject(vk2Unk*& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::Object,
                    out);
}
bool ScriptDict::CallGetVec3(Vec3& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall, script_read::Vector3,
                    out);
}
bool ScriptDict::CallGetQuat(Quat& out) {
    return CallWith(*this, &ScriptDict::ExecuteCall, &ScriptDict::FinishCall,
                    script_read::Quaternion, out);
}

// ---- Iteration: stack while on an entry is table, key, value, key copy.

bool ScriptDictIterator::Begin() {
    // Ending first drops the slots of an earlier walk, so an iterator can be started again. Each
    // path that returns false below leaves nothing on the stack.
    End();
    if (!m_dict.IsValid()) return false;
    lua_State* L = m_dict.GetState();
    m_dict.PushSelf();
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushnil(L);
    // At the end lua_next pops the key and pushes nothing, so for an empty table only the table
    // itself remains to be popped.
    if (!lua_next(L, -2)) {
        lua_pop(L, 1);
        return false;
    }
    // GetKeyString reads this copy because lua_tostring would turn a number key into a string in
    // place, and lua_next would then fail to find its position from it.
    lua_pushvalue(L, -2);
    m_stateCode = 1;
    return true;
}

bool ScriptDictIterator::Next() {
    if (m_stateCode != 1) return false;
    lua_State* L = m_dict.GetState();
    lua_pop(L, 2);  // value and key copy
    // Continues from the original key, now on top. Existing fields may be changed or cleared
    // during the walk, but by Lua's rules adding a new key leaves the traversal undefined.
    if (lua_next(L, -2)) {
        lua_pushvalue(L, -2);
        return true;
    }
    // Only the table is left at this point, which is why End pops one slot in this state and four
    // while on an entry.
    m_stateCode = 2;
    return false;
}

void ScriptDictIterator::End() {
    // An idle iterator holds nothing on the stack (Begin popped the table).
    if (m_stateCode == 1)
        lua_pop(m_dict.GetState(), 4);
    else if (m_stateCode == 2)
        lua_pop(m_dict.GetState(), 1);
    m_stateCode = 0;
}

bool ScriptDictIterator::GetKeyString(const char*& out) const {
    if (m_stateCode != 1) return false;
    return script_read::String(m_dict.GetState(), -1, out);
}

// The value sits at -2, just below the key copy, so these readers work only while nothing else is
// on top. Converting it changes only the stack slot, not the table.
#define VK2_ITER_VALUE(Method, Type, Reader)                   \
    bool ScriptDictIterator::Method(Type& out) const {         \
        if (m_stateCode != 1) return false;                    \
        return script_read::Reader(m_dict.GetState(), -2, out); \
    }

VK2_ITER_VALUE(GetValueInt, int, Int)
VK2_ITER_VALUE(GetValueFloat, float, Float)
VK2_ITER_VALUE(GetValueString, const char*, String)
VK2_ITER_VALUE(GetValueBool, bool, Bool)
VK2_ITER_VALUE(GetValueFunction, ScriptDict, Function)
VK2_ITER_VALUE(GetValueDict, ScriptDict, Dict)
VK2_ITER_VALUE(GetValueObject, vk2Unk*, Object)
VK2_ITER_VALUE(GetValueVec3, Vec3, Vector3)
VK2_ITER_VALUE(GetValueQuat, Quat, Quaternion)

#undef VK2_ITER_VALUE

}  // namespace vk2
