#pragma once
// The Lua 5.1 embedding interface. We link the C++ build of the library, in
// which a script error is a C++ exception: destructors of objects in native
// frames run when an error passes through them.

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
