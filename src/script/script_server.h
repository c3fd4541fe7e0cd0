#pragma once
// The one embedded Lua state of the process: creation on the "LuaScript"
// pool, the opened libraries, running files and texts under a common error
// handler, the last-error text, the registry of global natives and the
// script console commands.

#include <cstddef>
#include <cstdint>

#include "script/native_args.h"
#include "script/script_dict.h"
#include "script/script_types.h"

namespace vk2 {

class MemPool;

// One record of the native table. The texts are constants and not copied.
struct ScriptNative {
    const char* name;
    const char* signature;
    const char* description;
    ScriptNativeFn function;
};

class ScriptNativeVisitor {
public:
    virtual ~ScriptNativeVisitor() = default;
    // Returns false to stop the walk.
    virtual bool Visit(const char* name, const char* signature, const char* description) = 0;
};

class ScriptServer {
public:
    static constexpr int kMaxNatives = 256;
    static constexpr int kLastErrorSize = 2048;

    // The process's server runs on the "LuaScript" pool; another pool can be
    // given for a server of one's own (tests).
    explicit ScriptServer(MemPool* pool = nullptr);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    bool Init();
    // Closes the state; harmless when there is none. Always clears the last error.
    void Shutdown();
    bool IsRunning() const { return m_state != nullptr; }

    // Loads through the file server; the chunk is named by the absolute path.
    // Precompiled chunks are refused.
    bool ExecFile(const char* path);
    // ExecFile for a name that scripts give: a data script's relative name
    // only (see IsDataScriptName).
    bool ExecDataFile(const char* path);
    // A null chunk name becomes "?".
    bool ExecString(const char* text, const char* chunkName);

    void SetLastError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* GetLastError() const { return m_lastError; }

    void GetGlobals(ScriptDict& out) const;
    ScriptDict& Globals() { return m_globals; }
    void CreateTable(ScriptDict& out) const;
    // A new empty table stored in the global `name`.
    ScriptDict CreateGlobalTable(const char* name);
    // Bytes held by the state.
    size_t GetMemoryUsage() const;

    // False (nothing changes) for a name already registered (case-sensitive),
    // without a running state, or when the table is full.
    bool RegisterNative(const char* name, const char* signature, const char* description,
                        ScriptNativeFn function);
    void EnumNatives(ScriptNativeVisitor& visitor) const;
    int NativeCount() const { return m_nativeCount; }
    const ScriptNative* NativeAt(int index) const;

    // scriptRun, scriptRunFile, scriptForceGC, scriptSaveExports.
    void RegisterCommands();
    // Writes the script interface (classes and natives) to a file through the
    // file server; false when it cannot be opened.
    bool SaveExports(const char* fileName, bool listAncestors, bool skipEmptyClasses) const;

    lua_State* GetState() const { return m_state; }
    uint32_t GetStateId() const { return m_stateId; }
    int ErrorHandlerRef() const { return m_errorHandlerRef; }
    int MethodMetatableRef() const { return m_methodMetatableRef; }
    int Vec3MetatableRef() const { return m_vec3MetatableRef; }
    int Vec2MetatableRef() const { return m_vec2MetatableRef; }
    int QuatMetatableRef() const { return m_quatMetatableRef; }
    // Pushes the error handler function.
    void PushErrorHandler() const;

    // The server that owns a state (through the state's allocator data).
    static ScriptServer* FromState(lua_State* L);
    // Whether a state with that id is still open (references taken from a
    // state that has been closed since are meaningless).
    static bool IsLiveState(lua_State* L, uint32_t stateId);

    // Runs a chunk that was just loaded with `status`, restoring `top`.
    bool RunLoadedChunk(const char* name, int status, int top);

    // The time budget of script runs: a run that the game starts (a file, a
    // text, a call through ScriptDict) while no script is running gets
    // `sc_maxScriptSeconds` seconds (0: no limit); one that runs longer is
    // stopped with a Lua error, as is every running script once a quit
    // signal has come. Calls from a running script into natives and back
    // are part of the outer run.
    void BeginRun() const;
    // The same check from long library work (pattern matching) that the
    // instruction hook cannot reach: raises the budget's error (or the
    // quit's) in the running script when its time is over. Harmless on a
    // state of no server.
    static void CheckLibraryBudget(lua_State* L);

    // The memory limit of scripts: `sc_maxScriptMemoryMB` MiB (16 MiB at
    // least, 512 by default). While a script runs, an allocation that would take the state
    // past it fails and the script gets Lua's "not enough memory" error;
    // the engine's own pushes between runs are never refused (they are not
    // protected, so a failure there would end the process). After a run
    // that hit the limit its garbage is collected at once.
    size_t GetAllocatedBytes() const { return m_allocatedBytes; }
    static size_t MemoryLimitBytes();
    // Collects the garbage of a run that hit the memory limit (the server's
    // own runs and ScriptDict calls do this themselves).
    void RecoverMemory() const;

private:
    static void BudgetHook(lua_State* L, lua_Debug* ar);
    // Charges the time since the last check; true when the run must stop.
    bool IsRunOver() const;
    // Marks the run stopped and raises its error, placed at `ar` (or "?").
    void StopRun(lua_State* L, lua_Debug* ar);
    static void* Allocate(void* ud, void* ptr, size_t oldSize, size_t newSize);
    static int OnPanic(lua_State* L);
    static int ErrorHandler(lua_State* L);
    static int NativeTrampoline(lua_State* L);
    static int SetUpState(lua_State* L);
    // Forgets the state without closing it.
    void AbandonState();
    void SetRunning(bool running);

    lua_State* m_state = nullptr;
    ScriptServer* m_allocLink = nullptr;
    uint32_t m_stateId = 0;
    int m_errorHandlerRef = LUA_NOREF;
    int m_methodMetatableRef = LUA_NOREF;
    int m_vec3MetatableRef = LUA_NOREF;
    int m_vec2MetatableRef = LUA_NOREF;
    int m_quatMetatableRef = LUA_NOREF;
    ScriptDict m_globals;
    int m_nativeCount = 0;
    ScriptNative m_natives[kMaxNatives] = {};
    char m_lastError[kLastErrorSize] = {};
    MemPool* m_pool;
    // The run's budget: seconds spent, the clock at the last check, and
    // whether it was stopped (then every instruction stops it again, so that
    // a pcall inside the script cannot keep it going).
    mutable double m_runSeconds = 0;
    mutable double m_runClock = 0;
    mutable bool m_runStopped = false;
    // Bytes the state holds, and whether the limit refused an allocation
    // since the last collection.
    size_t m_allocatedBytes = 0;
    mutable bool m_memoryRefused = false;

    friend void InitObjectBinding(lua_State* L, ScriptServer& server);
    friend void InstallScriptValueTypes(lua_State* L, ScriptServer& server);
};

// The process's script server.
extern ScriptServer g_scriptServer;

}  // namespace vk2
