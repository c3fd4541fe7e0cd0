#pragma once
// How scripts load chunks. The base library's loaders are replaced: dofile
// and loadfile read data scripts through the file server by relative name
// only (the mounted folders and packs; a name that climbs out of them, an
// absolute path or a drive is refused, as pack entry names are), and no
// loader accepts precompiled byte code, which can crash the interpreter.
#include <cstddef>

#include "script/lua_api.h"

namespace vk2 {

// Installs dofile, loadfile, loadstring and load over the base library's.
void InstallChunkLoaders(lua_State* L);

// Precompiled Lua chunks begin with the escape character.
inline bool IsPrecompiledChunk(const char* data, size_t size)
{
    return size > 0 && data[0] == '\033';
}

// A name a script may load: relative, in the folders' key form once
// normalised, with no "." or ".." part.
bool IsDataScriptName(const char* name);

}  // namespace vk2
