/*
 * Replaces the base library's four loaders with versions that load source text only. File names
 * pass the data-script check before the file server reads them, while texts and reader functions
 * go straight to a shared text loader. Both routes test for byte code before Lua parses anything,
 * and report failure as nil and a message. Only dofile runs what it loads, and it turns that
 * failure into a raised error.
 */
#include "script/chunk_loaders.h"

#include <cstring>

#include "core/files/file_server.h"
#include "core/files/pack_format.h"
#include "core/files/read_buffers.h"
#include "core/text/path.h"

namespace vk2 {

namespace {

constexpr const char* kPrecompiledRefused = "precompiled chunks are not accepted";

// Loads a data script onto the stack: the chunk, or nil and a message.
int LoadDataScript(lua_State* L, const char* name)
{
    if (!IsDataScriptName(name)) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot load '%s': only the names of data scripts may be loaded", name);
        return 2;
    }
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(name, &buffer, &size)) {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot read '%s'", name);
        return 2;
    }
    const char* text = static_cast<const char*>(buffer);
    // Has to come before luaL_loadbuffer, which takes source and byte code alike. From here on,
    // each way out releases the buffer.
    if (IsPrecompiledChunk(text, size)) {
        ReleaseTempBuffer(buffer);
        lua_pushnil(L);
        lua_pushfstring(L, "cannot load '%s': %s", name, kPrecompiledRefused);
        return 2;
    }
    // Named like the files the server runs: by the full path.
    PathString fullPath;
    FileServer::GetFullPath(name, fullPath);
    const int status = luaL_loadbuffer(L, text, size, fullPath.CStr());
    // Lua has parsed the text by now and keeps no pointer into it, so the buffer can go before the
    // status is looked at.
    ReleaseTempBuffer(buffer);
    if (status != 0) {
        lua_pushnil(L);
        // The parser left its message on top; the nil is slid beneath it, giving nil, message in
        // return order.
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

int LoadFile(lua_State* L)
{
    return LoadDataScript(L, luaL_checkstring(L, 1));
}

int DoFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // Drops extra arguments so that the name alone sits below the chunk. The call consumes the
    // chunk, so with three results the top is 4 and 3 is returned.
    lua_settop(L, 1);
    if (LoadDataScript(L, name) != 1)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// Pushes the outcome of loading a text: the chunk, or nil and a message.
int LoadText(lua_State* L, const char* text, size_t size, const char* chunkName)
{
    if (IsPrecompiledChunk(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    if (luaL_loadbuffer(L, text, size, chunkName) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

int LoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    // Without a name, the text itself names the chunk in error messages.
    const char* chunkName = luaL_optstring(L, 2, text);
    return LoadText(L, text, size, chunkName);
}

// load(function [, name]): the pieces the function returns, joined, then
// loaded as one text.
int Load(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    // Fixes the function at slot 1 before the buffer starts, since luaL_Buffer may keep unfinished
    // pieces on the stack above it.
    lua_settop(L, 2);
    luaL_Buffer pieces;
    luaL_buffinit(L, &pieces);
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        // An empty piece ends the input just as nil does.
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&pieces);
    }
    // The joined string stays on the stack while LoadText runs, which keeps the text pointer
    // valid.
    luaL_pushresult(&pieces);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    return LoadText(L, text, size, chunkName);
}

}  // namespace

bool IsDataScriptName(const char* name)
{
    if (!name || !name[0] || FileServer::IsAbsolutePath(name))
        return false;
    PathString key(name);
    if (key.Length() != std::strlen(name))
        return false;  // cut to fit: another name
    PathNormalize(key);
    return IsPackEntryName(key.CStr());
}

void InstallChunkLoaders(lua_State* L)
{
    static const luaL_Reg kLoaders[] = {
        {"dofile", DoFile},
        {"loadfile", LoadFile},
        {"loadstring", LoadString},
        {"load", Load},
    };
    // Must run after the base library is opened; opened later, it would put its own loaders back
    // under these names.
    for (const luaL_Reg& loader : kLoaders) {
        lua_pushcfunction(L, loader.func);
        lua_setfield(L, LUA_GLOBALSINDEX, loader.name);
    }
}

}  // namespace vk2
