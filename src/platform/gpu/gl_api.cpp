/*
 * Resolves the GL functions through SDL into the one shared Api table and keeps a record of which
 * thread holds which context. CreateContext and MakeContextCurrent write the holder into a
 * ContextRecord and remember that record in t_held; with the check on, an Entry call goes through
 * CheckCallingThread, which compares the two and ends in Fail when they disagree. Load has to run
 * with a context current, as it queries the version and extensions through the entries it has just
 * filled.
 */
#include "platform/gpu/gl_api.h"

#include <SDL2/SDL.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gpu/gpu_device.h"

namespace vk2::plat::gl {

Api api;

namespace {

// A non-empty VK2_GL_THREAD_CHECK decides, with "0" alone meaning off (so "00" turns the check
// on); otherwise debug builds check and NDEBUG builds do not.
bool InitialThreadCheck() {
    const char* value = std::getenv("VK2_GL_THREAD_CHECK");
    if (value && value[0]) return std::strcmp(value, "0") != 0;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

// Which thread holds each context. Records are never freed (a deleted
// context's record is reused), so a thread may keep a pointer to its own.
struct ContextRecord {
    std::atomic<SDL_GLContext> context{nullptr};
    // Token from ThisThread of the thread holding the context; 0 means nobody.
    std::atomic<uint64_t> holder{0};
};
constexpr int kContextRecords = 64;
ContextRecord g_records[kContextRecords];
std::mutex g_recordsLock;
thread_local ContextRecord* t_held = nullptr;

// Tokens start at 1 so that 0 can stand for no holder, and they are not reused after a thread
// ends.
uint64_t ThisThread() {
    static std::atomic<uint64_t> next{1};
    thread_local uint64_t token = next.fetch_add(1);
    return token;
}

// Finds the context's record, or with create claims the first free slot seen on the way. Null
// comes back for an unknown context without create, and when all 64 slots are taken.
ContextRecord* RecordOf(SDL_GLContext context, bool create) {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    ContextRecord* free = nullptr;
    for (ContextRecord& r : g_records) {
        SDL_GLContext c = r.context.load();
        if (c == context) return &r;
        if (!c && !free) free = &r;
    }
    if (create && free) {
        free->holder.store(0);
        free->context.store(context);
    }
    return create ? free : nullptr;
}

std::atomic<GlThreadFailureHandler> g_failureHandler{nullptr};

// With a handler installed this returns, and the checked call then goes ahead; without one it
// prints a backtrace and aborts.
void Fail(const char* call, const char* why) {
    char name[32] = "?";
    pthread_getname_np(pthread_self(), name, sizeof name);
    char text[512];
    std::snprintf(text, sizeof text, "GL thread check: %s called on thread \"%s\", %s", call, name, why);
    GpuMessage(8, "%s", text);
    if (GlThreadFailureHandler handler = g_failureHandler.load()) {
        handler(call, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    // Where the call came from.
    void* frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
    std::abort();
}

// The exchange succeeds only while this thread is still the holder, so a context that another
// thread has since taken keeps its new holder.
void Release(ContextRecord* record) {
    uint64_t self = ThisThread();
    if (record) record->holder.compare_exchange_strong(self, 0);
}

}  // namespace

std::atomic<bool> g_threadCheck{InitialThreadCheck()};

void CheckCallingThread(const char* call) {
    ContextRecord* held = t_held;
    // A deleted context leaves its record with a null context, and this thread may still point to
    // that record.
    if (!held || !held->context.load())
        Fail(call, "which holds no GL context");
    else if (held->holder.load() != ThisThread())
        Fail(call, "whose GL context another thread has made current since");
}

SDL_GLContext CreateContext(SDL_Window* window) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return nullptr;
    // SDL made it current here; what this thread held before is let go.
    Release(t_held);
    ContextRecord* record = RecordOf(context, true);
    if (record) record->holder.store(ThisThread());
    t_held = record;
    return context;
}

bool MakeContextCurrent(SDL_Window* window, SDL_GLContext context) {
    ContextRecord* record = context ? RecordOf(context, true) : nullptr;
    if (record && g_threadCheck.load(std::memory_order_relaxed)) {
        uint64_t holder = record->holder.load();
        if (holder != 0 && holder != ThisThread()) Fail("SDL_GL_MakeCurrent", "while another thread holds that GL context");
    }
    if (SDL_GL_MakeCurrent(context ? window : nullptr, context) != 0) {
        GpuMessage(8, "SDL_GL_MakeCurrent failed: %s", SDL_GetError());
        return false;
    }
    // Done after SDL agreed, so a refusal leaves the records as they were.
    if (t_held != record) Release(t_held);
    if (record) record->holder.store(ThisThread());
    t_held = record;
    return true;
}

void DeleteContext(SDL_GLContext context) {
    if (!context) return;
    if (ContextRecord* record = RecordOf(context, false)) {
        if (t_held == record) t_held = nullptr;
        std::lock_guard<std::mutex> lock(g_recordsLock);
        record->holder.store(0);
        // Cleared before SDL deletes the context, because a later context may get the same
        // address.
        record->context.store(nullptr);
    }
    SDL_GL_DeleteContext(context);
}

void SwapWindow(SDL_Window* window) {
    if (g_threadCheck.load(std::memory_order_relaxed)) CheckCallingThread("SDL_GL_SwapWindow");
    SDL_GL_SwapWindow(window);
}

void SetSwapInterval(int interval) {
    if (g_threadCheck.load(std::memory_order_relaxed)) CheckCallingThread("SDL_GL_SetSwapInterval");
    SDL_GL_SetSwapInterval(interval);
}

bool HasExtension(const char* name) {
    GLint count = 0;
    api.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(api.GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

bool Load(const char** missing) {
    // Loaded again for every new context: cheap, and it never keeps entry
    // points of a library SDL has let go.
    api.loaded = false;
// A missing required function ends Load at once with api.loaded still false.
#define VK2_GL_LOAD(type, name)                                                        \
    api.name.fn = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));          \
    if (!api.name) {                                                                   \
        if (missing) *missing = "gl" #name;                                            \
        return false;                                                                  \
    }
    VK2_GL_FUNCTIONS(VK2_GL_LOAD)
#undef VK2_GL_LOAD
#define VK2_GL_LOAD_OPTIONAL(type, name) \
    api.name.fn = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    VK2_GL_OPTIONAL_FUNCTIONS(VK2_GL_LOAD_OPTIONAL)
#undef VK2_GL_LOAD_OPTIONAL

    GLint major = 0, minor = 0;
    api.GetIntegerv(GL_MAJOR_VERSION, &major);
    api.GetIntegerv(GL_MINOR_VERSION, &minor);
    // Two-digit version: 4.5 gives 45.
    int version = major * 10 + minor;
    // A non-null pointer is not enough: some GL loaders return an address for functions the
    // context lacks, so the version or the extension must vouch for it too.
    api.hasClipControl = api.ClipControl && (version >= 45 || HasExtension("GL_ARB_clip_control"));
    api.hasDebug = api.PushDebugGroup && api.PopDebugGroup && (version >= 43 || HasExtension("GL_KHR_debug"));
    api.hasInternalFormatQuery =
        api.GetInternalformativ && (version >= 42 || HasExtension("GL_ARB_internalformat_query"));
    api.hasS3tc = HasExtension("GL_EXT_texture_compression_s3tc");
    api.hasAnisotropy = version >= 46 || HasExtension("GL_EXT_texture_filter_anisotropic") ||
                        HasExtension("GL_ARB_texture_filter_anisotropic");
    api.hasMirrorClampToEdge = version >= 44 || HasExtension("GL_ARB_texture_mirror_clamp_to_edge") ||
                               HasExtension("GL_EXT_texture_mirror_clamp");
    api.loaded = true;
    return true;
}

}  // namespace vk2::plat::gl

namespace vk2::plat {

void SetGlThreadCheck(bool on) { gl::g_threadCheck.store(on); }
bool GlThreadCheckEnabled() { return gl::g_threadCheck.load(); }
GlThreadFailureHandler SetGlThreadFailureHandler(GlThreadFailureHandler handler) {
    return gl::g_failureHandler.exchange(handler);
}

}  // namespace vk2::plat
