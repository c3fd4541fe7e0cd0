#include "script/script_server.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/console/cvar.h"
#include "core/kernel/heap.h"
#include "core/kernel/main_loop.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "script/bit_library.h"
#include "script/chunk_loaders.h"
#include "script/object_binding.h"
#include "script/pattern_guard.h"
#include "script/system_natives.h"
#include "script/value_types.h"

namespace vk2 {

ScriptServer g_scriptServer;

namespace {

// A negative budget is refused, not read as 0 (no limit): the setting keeps
// its value. Values above the range are used as its top.
bool RefuseNegativeBudget(CVar* variable, uint32_t)
{
    if (variable->GetInt() >= 0) return true;
    VK2_ERROR("%s %d refused: the script time budget is a number of seconds up to 86400, or 0 for no limit",
              variable->Name(), variable->GetInt());
    return false;
}

// Seconds a script run the game starts may take; 0 for no limit.
constinit CVar sc_maxScriptSeconds{"sc_maxScriptSeconds", "10", INT32_MIN, 86400, 0, RefuseNegativeBudget};
CVarLink g_linkMaxScriptSeconds(sc_maxScriptSeconds);

// The memory limit of the script state, in MiB.
constexpr int kDefaultScriptMemoryMB = 512;
constinit CVar sc_maxScriptMemoryMB{"sc_maxScriptMemoryMB", "512", 16, 1 << 20};
CVarLink g_linkMaxScriptMemoryMB(sc_maxScriptMemoryMB);

// The budget is checked every this many instructions (a few microseconds).
constexpr int kBudgetHookInstructions = 4096;
// Time between two checks counts at most this much: a long native call
// made by the script (a level load) is not charged to it in full, and a
// run that began without BeginRun is not charged for the time before it.
constexpr double kMaxChargedGap = 0.25;

double ClockSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace {

// Drops a reference an engine object held. When it names an object's
// userdata, the userdata forgets the object first, so a script that still
// holds it gets an error instead of reaching freed memory.
void ReleaseScriptRef(int32_t ref) {
    lua_State* L = g_scriptServer.GetState();
    if (!L || ref == LUA_NOREF || ref == LUA_REFNIL) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const bool isObject = ToTaggedUserdata(L, -1, kObjectTag) != nullptr;
    if (isObject) ForgetScriptObject(L, -1);
    lua_pop(L, 1);
    if (isObject) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

}  // namespace

ScriptServer::ScriptServer(MemPool* pool) : m_pool(pool) {
    if (this == &g_scriptServer) SetScriptRefReleaseHook(&ReleaseScriptRef);
}

ScriptServer::~ScriptServer() {
    Shutdown();
    if (this == &g_scriptServer && GetScriptRefReleaseHook() == &ReleaseScriptRef)
        SetScriptRefReleaseHook(nullptr);
}

namespace {
// The servers whose state is open. A process has one; tests make a few more.
constexpr int kMaxRunningServers = 8;
ScriptServer* g_running[kMaxRunningServers] = {};
}  // namespace

void ScriptServer::SetRunning(bool running) {
    for (ScriptServer*& slot : g_running) {
        if (slot == this) slot = nullptr;
    }
    if (!running) return;
    for (ScriptServer*& slot : g_running) {
        if (!slot) {
            slot = this;
            return;
        }
    }
    VK2_ERROR("ScriptServer: more than %d script states are open", kMaxRunningServers);
}

bool ScriptServer::IsLiveState(lua_State* L, uint32_t stateId) {
    for (const ScriptServer* s : g_running) {
        if (s && s->m_state == L && s->m_stateId == stateId) return true;
    }
    return false;
}

ScriptServer* ScriptServer::FromState(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<ScriptServer*>(ud);
}

size_t ScriptServer::MemoryLimitBytes() {
    // Before the settings are registered the value reads 0: the default.
    const int mib = sc_maxScriptMemoryMB.GetInt();
    return static_cast<size_t>(mib > 0 ? mib : kDefaultScriptMemoryMB) << 20;
}

void* ScriptServer::Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize) {
    ScriptServer* server = static_cast<ScriptServer*>(ud);
    MemPool* pool = server->m_pool;
    if (newSize == 0) {
        if (oldSize != 0) {
            pool->Free(ptr);
            server->m_allocatedBytes -= oldSize;
        }
        return nullptr;
    }
    if (newSize > oldSize) {
        // Refused only inside a run (a function is active on the main
        // thread: a coroutine runs inside its resume), whose protected call
        // catches the memory error.
        const size_t limit = MemoryLimitBytes();
        lua_Debug ar;
        if (server->m_allocatedBytes - oldSize + newSize > limit && server->m_state &&
            lua_getstack(server->m_state, 0, &ar)) {
            server->m_memoryRefused = true;
            return nullptr;
        }
    }
    void* block = pool->Alloc(newSize);
    if (oldSize == 0) {
        if (block) server->m_allocatedBytes += newSize;
        return block;
    }
    if (!block) {
        // Lua takes a shrink for granted (its collector shrinks buffers and
        // tables and cannot handle a failure there): the old block, big
        // enough already, is kept. A failed growth leaves the old block to
        // Lua, which raises its memory error.
        // The count follows Lua's idea of the block's size.
        if (newSize > oldSize) return nullptr;
        server->m_allocatedBytes -= oldSize - newSize;
        return ptr;
    }
    std::memcpy(block, ptr, oldSize < newSize ? oldSize : newSize);
    pool->Free(ptr);
    server->m_allocatedBytes += newSize - oldSize;
    return block;
}

void ScriptServer::RecoverMemory() const {
    if (!m_state || !m_memoryRefused) return;
    lua_Debug ar;
    if (lua_getstack(m_state, 0, &ar)) return;  // only between runs
    m_memoryRefused = false;
    lua_gc(m_state, LUA_GCCOLLECT, 0);
    VK2_WARNING("ScriptServer: a script reached the memory limit (%u MiB); %u KiB in use after collection",
                static_cast<unsigned>(MemoryLimitBytes() >> 20), static_cast<unsigned>(m_allocatedBytes >> 10));
}

int ScriptServer::OnPanic(lua_State* L) {
    const int t = lua_type(L, -1);
    if (t == LUA_TSTRING || t == LUA_TNUMBER)
        VK2_FATAL("Script server is panic! %s!", lua_tostring(L, -1));
    else
        VK2_FATAL("Script server is panic! Unknown error!");
    // The library ends the process next. The state is unusable now, so the
    // server lets go of it: closing it during exit would fault.
    if (ScriptServer* server = FromState(L)) server->AbandonState();
    return 0;
}

int ScriptServer::ErrorHandler(lua_State* L) {
    // The message and the heading are joined first: a message that is no
    // string or number fails here, as an error in the error handler.
    lua_settop(L, 1);
    lua_pushstring(L, "\nStack trace:\n");
    lua_concat(L, 2);
    // The lines go through a buffer, so that the trace of a runaway
    // recursion costs neither stack slots nor repeated copying.
    luaL_Buffer trace;
    luaL_buffinit(L, &trace);
    lua_Debug ar;
    char line[LUA_IDSIZE + 32];
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "lS", &ar)) break;
        std::snprintf(line, sizeof(line), "\t%s(%d)\n", ar.short_src, ar.currentline);
        luaL_addstring(&trace, line);
    }
    luaL_pushresult(&trace);
    lua_concat(L, 2);
    return 1;
}

void ScriptServer::BeginRun() const {
    if (!m_state) return;
    // Only a run from outside every script starts a budget.
    lua_Debug ar;
    if (lua_getstack(m_state, 0, &ar)) return;
    RecoverMemory();
    m_runSeconds = 0;
    m_runClock = ClockSeconds();
    if (m_runStopped) {
        m_runStopped = false;
        lua_sethook(m_state, &ScriptServer::BudgetHook, LUA_MASKCOUNT, kBudgetHookInstructions);
    }
}

bool ScriptServer::IsRunOver() const {
    const double now = ClockSeconds();
    const double gap = now - m_runClock;
    m_runSeconds += gap < 0 ? 0 : (gap > kMaxChargedGap ? kMaxChargedGap : gap);
    m_runClock = now;
    const int limit = sc_maxScriptSeconds.GetInt();
    return m_runStopped || IsQuitSignalPending() || (limit > 0 && m_runSeconds > limit);
}

void ScriptServer::StopRun(lua_State* L, lua_Debug* ar) {
    const bool quitting = IsQuitSignalPending();
    const int limit = sc_maxScriptSeconds.GetInt();
    if (!m_runStopped) {
        m_runStopped = true;
        lua_sethook(m_state, &ScriptServer::BudgetHook, LUA_MASKCOUNT, 1);
        // Threads made before keep their own hook setting.
        if (L != m_state) lua_sethook(L, &ScriptServer::BudgetHook, LUA_MASKCOUNT, 1);
    }
    // The script by its chunk name, and where it was.
    const char* source = "?";
    int line = -1;
    char where[LUA_IDSIZE] = "?";
    if (ar && lua_getinfo(L, "Sl", ar)) {
        source = ar->source ? ar->source : "?";
        if (*source == '@' || *source == '=') ++source;
        line = ar->currentline;
        std::snprintf(where, sizeof(where), "%s", ar->short_src);
    }
    char name[256];
    const size_t length = std::strcspn(source, "\r\n");
    std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(length < 200 ? length : 200), source);
    if (quitting)
        lua_pushfstring(L, "%s:%d: script '%s' stopped: the game is quitting", where, line, name);
    else
        lua_pushfstring(L, "%s:%d: script '%s' ran for more than %d s", where, line, name, limit);
    lua_error(L);
}

void ScriptServer::BudgetHook(lua_State* L, lua_Debug* ar) {
    ScriptServer* server = FromState(L);
    if (!server || !server->IsRunOver()) return;
    server->StopRun(L, ar);
}

void ScriptServer::CheckLibraryBudget(lua_State* L) {
    ScriptServer* server = FromState(L);
    if (!server || !server->m_state || !server->IsRunOver()) return;
    // Named after the nearest script function that called the library.
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (lua_getinfo(L, "S", &ar) && std::strcmp(ar.what, "C") != 0) {
            server->StopRun(L, &ar);
            return;
        }
    }
    server->StopRun(L, nullptr);
}

int ScriptServer::NativeTrampoline(lua_State* L) {
    auto fn = reinterpret_cast<ScriptNativeFn>(lua_touserdata(L, lua_upvalueindex(1)));
    NativeArgs args{L, lua_gettop(L)};
    const int result = fn(&args);
    if (result != -1) {
        const int pushed = lua_gettop(L) - args.count;
        return pushed > 0 ? pushed : 0;
    }
    const int t = lua_type(L, -1);
    if (t == LUA_TNUMBER)
        lua_tostring(L, -1);  // raised as its text
    else if (t != LUA_TSTRING)
        lua_pushstring(L, "#undefined error#");
    return lua_error(L);
}

// Everything after the state exists runs protected, so that running out of
// memory while setting up fails Init instead of ending the process.
int ScriptServer::SetUpState(lua_State* L) {
    ScriptServer& server = *static_cast<ScriptServer*>(lua_touserdata(L, 1));
    lua_settop(L, 0);

    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base},  // also opens "coroutine"
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {"bit", luaopen_bit},
    };
    // No "debug" library: data scripts could reach past every guard with it
    // (hooks, locals and upvalues of any function, metatables of any value).
    for (const luaL_Reg& lib : kLibraries) {
        lua_pushcfunction(L, lib.func);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
    InstallChunkLoaders(L);
    GuardStringPatterns(L);

    InitObjectBinding(L, server);
    InstallScriptValueTypes(L, server);
    RegisterSystemNatives(server);

    lua_pushcfunction(L, &ScriptServer::ErrorHandler);
    server.m_errorHandlerRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_getfield(L, LUA_GLOBALSINDEX, "_G");
    server.m_globals = ScriptDict::FromStack(L, -1);
    lua_pop(L, 1);
    return 0;
}

bool ScriptServer::Init() {
    if (m_state) Shutdown();
    if (!m_pool) m_pool = &LuaScriptPool();
    RegisterMemPool(m_pool);
    m_nativeCount = 0;
    m_lastError[0] = 0;

    m_allocLink = this;
    m_allocatedBytes = 0;
    m_memoryRefused = false;
    m_state = lua_newstate(&ScriptServer::Allocate, m_allocLink);
    if (!m_state) {
        m_allocLink = nullptr;
        UnregisterMemPool(m_pool);
        SetLastError("Initialization error: failed to create new lua state");
        return false;
    }
    SetRunning(true);
    lua_gc(m_state, LUA_GCSETPAUSE, 150);
    lua_atpanic(m_state, &ScriptServer::OnPanic);
    m_runStopped = false;
    m_runSeconds = 0;
    m_runClock = ClockSeconds();
    lua_sethook(m_state, &ScriptServer::BudgetHook, LUA_MASKCOUNT, kBudgetHookInstructions);

    if (lua_cpcall(m_state, &ScriptServer::SetUpState, this) != 0) {
        const char* msg = lua_tostring(m_state, -1);
        char reason[256];
        std::snprintf(reason, sizeof(reason), "%s", msg ? msg : "unknown error");
        Shutdown();
        SetLastError("Initialization error: %s", reason);
        return false;
    }
    SetLastError("Operation success");
    return true;
}

void ScriptServer::Shutdown() {
    if (m_state) {
        m_globals.Release();
        m_nativeCount = 0;
        lua_sethook(m_state, nullptr, 0, 0);
        SetRunning(false);
        lua_close(m_state);
        m_state = nullptr;
        m_allocLink = nullptr;
        m_stateId = 0;
        m_errorHandlerRef = m_methodMetatableRef = LUA_NOREF;
        m_vec3MetatableRef = m_vec2MetatableRef = m_quatMetatableRef = LUA_NOREF;
        UnregisterMemPool(m_pool);
    }
    m_lastError[0] = 0;
}

void ScriptServer::AbandonState() {
    SetRunning(false);
    m_globals.Forget();
    m_state = nullptr;
    m_allocLink = nullptr;
    m_stateId = 0;
    m_nativeCount = 0;
    m_errorHandlerRef = m_methodMetatableRef = LUA_NOREF;
    m_vec3MetatableRef = m_vec2MetatableRef = m_quatMetatableRef = LUA_NOREF;
}

void ScriptServer::SetLastError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_lastError, sizeof(m_lastError), format, args);
    va_end(args);
}

void ScriptServer::PushErrorHandler() const {
    // Every prepared call pushes the handler first: a call from outside
    // every script begins a new budget.
    BeginRun();
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_errorHandlerRef);
}

bool ScriptServer::RunLoadedChunk(const char* name, int status, int top) {
    lua_State* L = m_state;
    if (status != 0) {
        if (status == LUA_ERRSYNTAX || status == LUA_ERRMEM) {
            const char* msg = lua_tostring(L, -1);
            SetLastError("%s", msg ? msg : "(no message)");
        } else {
            SetLastError("'%s': UNKNOWN ERROR CODE!", name);
        }
        lua_settop(L, top);
        return false;
    }
    PushErrorHandler();
    lua_insert(L, -2);
    status = lua_pcall(L, 0, 0, -2);
    if (status == 0) {
        SetLastError("Operation success");
    } else if (status == LUA_ERRRUN || status == LUA_ERRMEM || status == LUA_ERRERR) {
        const char* msg = lua_tostring(L, -1);
        SetLastError("%s", msg ? msg : "(error object is not a string)");
        VK2_ERROR("%s", m_lastError);
    } else {
        SetLastError("'%s': UNKNOWN ERROR CODE!", name);
    }
    lua_settop(L, top);
    if (status != 0) RecoverMemory();
    return status == 0;
}

bool ScriptServer::ExecString(const char* text, const char* chunkName) {
    if (!m_state) {
        SetLastError("script server is not running");
        return false;
    }
    const char* name = chunkName ? chunkName : "?";
    if (!text) text = "";
    const size_t size = std::strlen(text);
    if (IsPrecompiledChunk(text, size)) {
        SetLastError("'%s': precompiled chunks are not accepted", name);
        return false;
    }
    const int top = lua_gettop(m_state);
    const int status = luaL_loadbuffer(m_state, text, size, name);
    return RunLoadedChunk(name, status, top);
}

void ScriptServer::GetGlobals(ScriptDict& out) const { out = m_globals; }

void ScriptServer::CreateTable(ScriptDict& out) const {
    if (m_state)
        ScriptDict::CreateTable(m_state, out);
    else
        out.Release();
}

ScriptDict ScriptServer::CreateGlobalTable(const char* name) {
    ScriptDict dict;
    if (!m_state || !name) return dict;
    lua_State* L = m_state;
    lua_newtable(L);
    dict = ScriptDict::FromStack(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    return dict;
}

size_t ScriptServer::GetMemoryUsage() const {
    if (!m_state) return 0;
    return static_cast<size_t>(lua_gc(m_state, LUA_GCCOUNT, 0)) * 1024u +
           static_cast<size_t>(lua_gc(m_state, LUA_GCCOUNTB, 0));
}

bool ScriptServer::RegisterNative(const char* name, const char* signature,
                                  const char* description, ScriptNativeFn function) {
    if (!m_state || !name || !function) {
        VK2_ERROR("ScriptServer::RegisterNative(): cannot register '%s'", name ? name : "(null)");
        return false;
    }
    for (int i = 0; i < m_nativeCount; ++i) {
        if (std::strcmp(m_natives[i].name, name) == 0) return false;
    }
    if (m_nativeCount >= kMaxNatives) {
        VK2_ERROR("ScriptServer::RegisterNative(): native table is full (%d), '%s' refused",
                  kMaxNatives, name);
        return false;
    }
    m_natives[m_nativeCount++] = {name, signature ? signature : "",
                                  description ? description : "", function};
    lua_pushlightuserdata(m_state, reinterpret_cast<void*>(function));
    lua_pushcclosure(m_state, &ScriptServer::NativeTrampoline, 1);
    lua_setfield(m_state, LUA_GLOBALSINDEX, name);
    return true;
}

void ScriptServer::EnumNatives(ScriptNativeVisitor& visitor) const {
    for (int i = 0; i < m_nativeCount; ++i) {
        const ScriptNative& n = m_natives[i];
        if (!visitor.Visit(n.name, n.signature, n.description)) return;
    }
}

const ScriptNative* ScriptServer::NativeAt(int index) const {
    return index >= 0 && index < m_nativeCount ? &m_natives[index] : nullptr;
}

}  // namespace vk2
