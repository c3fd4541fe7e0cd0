/*
 * Gives scripts their general natives, each of which checks its arguments, pushes its results
 * through NativeArgs and returns 0, or returns a negative value with the error text on the stack
 * top. Times, camera and sound are reached through a shared table of function pointers that is
 * looked up anew at each call, so a hook filled late takes effect at once. The two profiling
 * natives run script text through the server that owns the calling state; one of them also fills a
 * table of scope names. Register passes the whole list to the server.
 */
#include "script/global_natives.h"

#include <cstring>

#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/text/fixed_string.h"
#include "script/native_args.h"
#include "script/script_profiling.h"
#include "script/script_server.h"

namespace vk2 {

// The table is built on the first call, so it can be filled during start-up in whatever order the
// systems come up.
GlobalNativeHooks& GetGlobalNativeHooks() {
    static GlobalNativeHooks hooks;
    return hooks;
}

namespace {

// Shared tail of the three clock natives. The value is narrowed to float, so resolution falls as
// the time grows: near 100000 seconds neighbouring values are 1/128 second apart.
int NoArgsTime(NativeArgs* args, const char* name, double seconds) {
    if (args->count != 0) return args->Failf("%s: bad arguments", name);
    args->PushFloat(static_cast<float>(seconds));
    return 0;
}

int TimerGetGameTime(NativeArgs* args) {
    // The clock is read before the argument count is checked, so a call with bad arguments still
    // calls the hook.
    const auto fn = GetGlobalNativeHooks().gameTime;
    return NoArgsTime(args, "TimerGetGameTime", fn ? fn() : 0.0);
}

int TimerGetRealTime(NativeArgs* args) {
    const auto fn = GetGlobalNativeHooks().realTime;
    return NoArgsTime(args, "TimerGetRealTime", fn ? fn() : 0.0);
}

int TimerGetSysFameTime(NativeArgs* args) {
    // Comes straight from the kernel clock, so it needs no hook.
    return NoArgsTime(args, "TimerGetSysFameTime", GetKernelClock().frameDelta);
}

Vec3 ActiveCameraPos() {
    Vec3 pos;
    const auto fn = GetGlobalNativeHooks().activeCameraPos;
    // The position is cleared again when the hook returns false, in case it wrote to pos before
    // giving up.
    if (!fn || !fn(pos)) pos = Vec3{};
    return pos;
}

int GetCameraPos(NativeArgs* args) {
    args->PushVec3(ActiveCameraPos());
    return 0;
}

int GetCameraPos3(NativeArgs* args) {
    const Vec3 p = ActiveCameraPos();
    // Three separate results, pushed in the order the script receives them: x, y, z.
    args->PushFloat(p.x);
    args->PushFloat(p.y);
    args->PushFloat(p.z);
    return 0;
}

int SoundPauseCategory(NativeArgs* args) {
    if (args->count != 2) return args->Fail("Usage: SoundPauseCategory( <category name>, <pause> )");
    if (args->GetType(0) != kScriptString) return args->BadType(0, "string");
    if (args->GetType(1) != kScriptBoolean) return args->BadType(1, "bool");
    const GlobalNativeHooks& hooks = GetGlobalNativeHooks();
    if (!hooks.soundCategoryId) return 0;
    const char* name = args->GetString(0);
    const int id = hooks.soundCategoryId(name);
    // Zero is a valid id; only negative ones are unknown. The name is judged before the pause hook
    // is tested, so a bad name fails even while that hook is unset.
    if (id < 0) return args->Failf("SoundPauseCategory: bad category name '%s'", name);
    if (hooks.pauseSoundCategory) hooks.pauseSoundCategory(id, args->GetBool(1));
    return 0;
}

int SoundStopCategory(NativeArgs* args) {
    if (args->count != 1) return args->Fail("Usage: SoundStopCategory( <category name> )");
    if (args->GetType(0) != kScriptString) return args->BadType(0, "string");
    const GlobalNativeHooks& hooks = GetGlobalNativeHooks();
    if (!hooks.soundCategoryId) return 0;
    const char* name = args->GetString(0);
    const int id = hooks.soundCategoryId(name);
    if (id < 0) return args->Failf("SoundStopCategory: bad category name '%s'", name);
    // As with pausing, a known name with no stop hook set is accepted and has no effect.
    if (hooks.stopSoundCategory) hooks.stopSoundCategory(id);
    return 0;
}

int RenderSetDefaultReflection(NativeArgs* args) {
    if (args->count != 1)
        return args->Fail("Usage: RenderSetDefaultReflection( 'reflection_texture_name' )");
    if (args->GetType(0) != kScriptString) return args->BadType(0, "string");
    return 0;  // accepted; the reflection texture stays as it is
}

// Does not look at the argument count, so extra arguments are ignored.
int IsPC(NativeArgs* args) {
    args->PushBool(true);
    return 0;
}

// One body serves four platform queries in the table below: IsX360, IsWindowsLive, IsPS3 and
// IsMac.
int ReturnsFalse(NativeArgs* args) {
    args->PushBool(false);
    return 0;
}

int IsEnterCancelButtonSwaped(NativeArgs* args) {
    if (args->count != 0) return args->WrongCount(0);
    args->PushBool(false);
    return 0;
}

// Returns 0 when the call is one string, otherwise the failure code with its message already
// pushed, which the callers return as it is.
int CheckProfiledText(NativeArgs* args) {
    if (args->count != 1) return args->WrongCount(1);
    if (args->GetType(0) != kScriptString) return args->BadType(0, "string");
    return 0;
}

// Profiled scopes are named "scr::" and the first 15 characters of the text;
// the names live for the whole run, since profiler nodes keep the pointer.
using ScopeName = FixedString<20>;
// A plain array, so that entries do not move when others are added. Slots below g_profiledCount
// are in use and are not rewritten; moving to a growing container would break pointers already
// given out.
ScopeName g_profiledNames[kMaxProfiledScripts];
int g_profiledCount = 0;

const char* ProfiledScopeName(const char* text) {
    // The comparison below uses the shortened name, so texts with the same first 15 characters
    // share a slot: UpdateEnemies(1) and UpdateEnemies(10) both become "scr::UpdateEnemies(1".
    ScopeName name("scr::");
    name.Append(text);
    for (int i = 0; i < g_profiledCount; ++i) {
        if (g_profiledNames[i] == name) return g_profiledNames[i].CStr();
    }
    // Reached only by names not found above. With 32 slots taken, known texts still get their
    // scope and a 33rd name gets null.
    if (g_profiledCount >= kMaxProfiledScripts) {
        VK2_ERROR("Can not profile more then %d funcs", kMaxProfiledScripts);
        return nullptr;
    }
    g_profiledNames[g_profiledCount] = name;
    // Returns the slot just filled and then counts it, so the next search includes it.
    return g_profiledNames[g_profiledCount++].CStr();
}

// A failed run raises the text itself: it is the native's one argument,
// left on the stack top.
int ExecAndProfileCode(NativeArgs* args) {
    if (const int bad = CheckProfiledText(args)) return bad;
    const char* text = args->GetString(0);
    const char* scope = ProfiledScopeName(text);
    // Without a scope name the text is not run at all, and the native fails just as it does for a
    // failed run.
    if (!scope) return -1;
    ScriptServer* server = ScriptServer::FromState(args->L);
    // Opened after the early exits so that it spans the run alone. It ends when the function is
    // left, also when a script error passes through as a C++ exception.
    ProfiledScope profile(scope);
    if (!server->ExecString(text, "ExecAndProfileCode")) return -1;
    return 0;
}

// Takes no slot in the name table, so the limit of 32 does not apply and the text may differ on
// each call. The time goes back to the script as a result instead of to a profiler scope.
int ExecAndProfileCodeOnce(NativeArgs* args) {
    if (const int bad = CheckProfiledText(args)) return bad;
    const char* text = args->GetString(0);
    ScriptServer* server = ScriptServer::FromState(args->L);
    const uint64_t start = ReadCpuTicks();
    const bool ok = server->ExecString(text, "ExecAndProfileCodeOnce");
    // Read before the outcome is tested, so that nothing but the run lies between the two
    // readings.
    const uint64_t end = ReadCpuTicks();
    // Nothing has been pushed yet, so the script text is still on top as the error value.
    if (!ok) return -1;
    args->PushFloat(static_cast<float>(CpuTicksToMs(end - start)));
    return 0;
}

}  // namespace

void GlobalScriptNatives::Register(ScriptServer& server) {
    struct Entry {
        const char* name;
        const char* signature;
        const char* description;
        ScriptNativeFn fn;
    };
    // Signature and description are text handed to the server along with the function; nothing
    // here checks them against what the function accepts or pushes, so they have to be kept in
    // step by hand.
    static const Entry kNatives[] = {
        {"TimerGetGameTime", "float TimerGetGameTime( void )", "return game time in seconds",
         TimerGetGameTime},
        {"TimerGetRealTime", "float TimerGetRealTime( void )", "return real time in seconds",
         TimerGetRealTime},
        {"TimerGetSysFameTime", "float TimerGetSysFameTime( void )",
         "return unscaled frame len in seconds", TimerGetSysFameTime},
        {"GetCameraPos", "Vec3 GetCameraPos( void )", "return the position of active camera",
         GetCameraPos},
        {"GetCameraPos3", "float, float, float GetCameraPos( void )",
         "return the position of active camera as three floats", GetCameraPos3},
        {"SoundPauseCategory", "void SoundPauseCategory( string category, bool bPause )",
         "pause/unpause all sounds for specified sound category", SoundPauseCategory},
        {"SoundStopCategory", "void SoundStopCategory( string category )",
         "stop all sounds for specified sound category", SoundStopCategory},
        {"RenderSetDefaultReflection", "void RenderSetDefaultReflection( string textureName )",
         "set reflection texture which will be used instead of 'textures/default_reflection' "
         "texture",
         RenderSetDefaultReflection},
        {"IsPC", "bool IsPC()", "return true for PC platform target", IsPC},
        {"IsX360", "bool IsX360()", "return true for XBOX360 platform target", ReturnsFalse},
        {"IsWindowsLive", "bool IsWindowsLive()", "return true for Windows LIVE platform target",
         ReturnsFalse},
        {"IsPS3", "bool IsPS3()", "return true for PS3 platform target", ReturnsFalse},
        {"IsMac", "bool IsMac()", "return true for MacOS platform target", ReturnsFalse},
        {"ExecAndProfileCode", "void ProfileCode( string execString )", "", ExecAndProfileCode},
        {"ExecAndProfileCodeOnce", "f32 ProfileCode( string execString )", "",
         ExecAndProfileCodeOnce},
        {"IsEnterCancelButtonSwaped", "bool IsEnterCancelButtonSwaped()",
         "(PS3) return true if enter and cancel button swapped in system params",
         IsEnterCancelButtonSwaped},
    };
    for (const Entry& e : kNatives) server.RegisterNative(e.name, e.signature, e.description, e.fn);
}

}  // namespace vk2
