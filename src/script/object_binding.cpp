#include "script/object_binding.h"

#include <atomic>

#include "core/registry/class_registry.h"
#include "script/script_method_args.h"
#include "script/script_server.h"
#include "script/script_types.h"

namespace vk2 {

namespace {

std::atomic<uint32_t> g_nextStateId{0};

// An object's userdata holds the object pointer, a method value the method's
// function pointer (both full 64-bit pointers).
struct ObjectBox {
    vk2Unk* object;
};
struct MethodBox {
    ScriptMethodFn function;
};

// "__index" of class metatables: the key looked up in the object's metatable.
int ObjectIndex(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

// "__call" of method values: (method value, self, arguments...).
int MethodDispatch(lua_State* L) {
    auto* box = static_cast<MethodBox*>(lua_touserdata(L, 1));
    if (!box || !box->function) return 0;
    ScriptMethodArgs args(L);
    const int results = box->function(&args);
    if (results <= 0) return 0;
    const int top = lua_gettop(L);
    return results < top ? results : top;
}

void BuildClassMetatable(lua_State* L, ScriptServer& server, ClassInfo& info) {
    lua_newtable(L);
    lua_pushcfunction(L, &ObjectIndex);
    lua_setfield(L, -2, "__index");
    SetScriptTypeTag(L, -1, kObjectTag);

    // Root first, so a class's own method replaces an inherited one.
    const ClassInfo* chain[kMaxClasses];
    int depth = 0;
    for (const ClassInfo* c = &info; c && depth < kMaxClasses; c = c->parent) chain[depth++] = c;
    for (int d = depth - 1; d >= 0; --d) {
        const ScriptMethod* m = chain[d]->methods;
        for (; m && m->name; ++m) {
            auto* box = static_cast<MethodBox*>(lua_newuserdata(L, sizeof(MethodBox)));
            box->function = m->function;
            lua_rawgeti(L, LUA_REGISTRYINDEX, server.MethodMetatableRef());
            lua_setmetatable(L, -2);
            lua_setfield(L, -2, m->name);
        }
    }
    info.scriptMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    info.scriptStateId = server.GetStateId();
}

// Is the value at `index` the userdata of exactly this object?
bool IsUserdataOf(lua_State* L, int index, vk2Unk* object) {
    auto* box = static_cast<ObjectBox*>(ToTaggedUserdata(L, index, kObjectTag));
    return box && box->object == object;
}

}  // namespace

void InitObjectBinding(lua_State* L, ScriptServer& server) {
    lua_newtable(L);
    lua_pushcfunction(L, &MethodDispatch);
    lua_setfield(L, -2, "__call");
    server.m_methodMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    uint32_t id;
    do {
        id = ++g_nextStateId;
    } while (id == 0);
    server.m_stateId = id;
}

void PushScriptObject(lua_State* L, vk2Unk* object) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    ScriptServer& server = *ScriptServer::FromState(L);
    // The record is static data of the object's class; the binding keeps its
    // per-state metatable there.
    ClassInfo& info = const_cast<ClassInfo&>(*object->GetClassInfo());
    if (info.scriptStateId != server.GetStateId()) {
        BuildClassMetatable(L, server, info);
        object->SetScriptRef(LUA_NOREF);
    }
    if (object->GetScriptRef() != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, object->GetScriptRef());
        // A reference taken in an earlier state means nothing in this one.
        if (IsUserdataOf(L, -1, object)) return;
        lua_pop(L, 1);
    }
    auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
    box->object = object;
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.scriptMetatableRef);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    object->SetScriptRef(luaL_ref(L, LUA_REGISTRYINDEX));
}

vk2Unk* ToScriptObject(lua_State* L, int index) {
    auto* box = static_cast<ObjectBox*>(ToTaggedUserdata(L, index, kObjectTag));
    return box ? box->object : nullptr;
}

bool IsScriptObject(lua_State* L, int index) {
    return ToTaggedUserdata(L, index, kObjectTag) != nullptr;
}

void ForgetScriptObject(lua_State* L, int index) {
    auto* box = static_cast<ObjectBox*>(ToTaggedUserdata(L, index, kObjectTag));
    if (box) box->object = nullptr;
}

}  // namespace vk2
