/*
 * Wraps GL function pointers in callable Entry objects, gathered by two macro lists into a single
 * Api table. A caller writes api.Name(...) and the Entry first runs the thread check, when it is
 * on, and then jumps through the loaded pointer. The same lists drive the declarations here and
 * the lookups in Load, so a function's type and name are written once. The context functions must
 * be used in place of SDL's own, since the check knows just the contexts that pass through them.
 * The usual order is CreateContext, Load, then calls through api.
 */
#pragma once
// OpenGL 3.3 core entry points used by the GL backend, loaded through SDL
// once a context exists. Internal to src/platform/gpu.
#include <GL/glcorearb.h>

#include <atomic>

// Declaring the window type is enough for the pointers below, so this header does not pull SDL in.
struct SDL_Window;
// Repeats SDL2's own typedef; C++ allows the repetition as long as both name the same type, so the
// two must stay identical.
typedef void* SDL_GLContext;

namespace vk2::plat::gl {

// The thread check (SetGlThreadCheck in gpu_device.h): on, every entry point
// first checks that the calling thread holds the context it calls into.
extern std::atomic<bool> g_threadCheck;
// Fails loudly (logs, then aborts or calls the test's handler) unless the
// calling thread holds a context made current through MakeContextCurrent or
// CreateContext.
void CheckCallingThread(const char* call);

// One entry point: a function pointer called through the thread check.
template <typename F>
struct Entry;
// The partial specialisation takes apart a GL function pointer type, so that operator() has the
// exact parameters of the function. For PFNGLVIEWPORTPROC it deduces R as void and A as GLint,
// GLint, GLsizei, GLsizei, and a call with a wrong number of arguments fails to compile.
template <typename R, typename... A>
struct Entry<R (*)(A...)> {
    // Null until Load fills it; an optional entry stays null when SDL finds no such function.
    R (*fn)(A...) = nullptr;
    // Full GL name, such as "glViewport", which the thread check puts into its message. It points
    // to a string literal, so nothing owns or frees it.
    const char* name = "";
    // The pointer is called without a null test: required entries are non-null once Load has
    // returned true, and an optional one has to be tested first, by its bool conversion or by a
    // has flag where there is one.
    R operator()(A... a) const {
        // Relaxed order is enough, as the flag guards no other data; a thread may notice a change
        // of it slightly late.
        if (g_threadCheck.load(std::memory_order_relaxed)) CheckCallingThread(name);
        return fn(a...);
    }
    // Explicit, so that an Entry works in if, ! and && tests but does not turn into a number by
    // accident.
    explicit operator bool() const { return fn != nullptr; }
};

// List of the required functions: Load fails if one of them is missing. To add one, write its
// PFNGL type and its name without the gl prefix; the member of Api and the lookup both follow. For
// example X(PFNGLCLEARPROC, Clear) gives the member Clear and a lookup of "glClear".
#define VK2_GL_FUNCTIONS(X)                                                                   \
    X(PFNGLGETSTRINGPROC, GetString)                                                          \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                                        \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                      \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                                          \
    X(PFNGLGETERRORPROC, GetError)                                                            \
    X(PFNGLENABLEPROC, Enable)                                                                \
    X(PFNGLDISABLEPROC, Disable)                                                              \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                          \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                                  \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                                        \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                          \
    X(PFNGLCOLORMASKIPROC, ColorMaski)                                                        \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                          \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                          \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                                      \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                          \
    X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate)                                      \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                                      \
    X(PFNGLCULLFACEPROC, CullFace)                                                            \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                          \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                                      \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                  \
    X(PFNGLPOINTSIZEPROC, PointSize)                                                          \
    X(PFNGLSCISSORPROC, Scissor)                                                              \
    X(PFNGLVIEWPORTPROC, Viewport)                                                            \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                                        \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                        \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                        \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                                    \
    X(PFNGLCLEARPROC, Clear)                                                                  \
    X(PFNGLSAMPLEMASKIPROC, SampleMaski)                                                      \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                        \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                  \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                        \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                        \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                                \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                      \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                        \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                              \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                              \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                      \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                        \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                      \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                      \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                  \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                        \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                  \
    X(PFNGLTEXIMAGE3DPROC, TexImage3D)                                                        \
    X(PFNGLTEXSUBIMAGE3DPROC, TexSubImage3D)                                                  \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                                    \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D)                              \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                                      \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, GetTexLevelParameteriv)                                \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage)                                  \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                  \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                      \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                                      \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                                \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                                      \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                          \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                                          \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                                        \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                              \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                        \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                              \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                      \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                        \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                              \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                        \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                            \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                      \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                            \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample)                \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                    \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                    \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                  \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                      \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                            \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                    \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                  \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                    \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                      \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                    \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                          \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                  \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                        \
    X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                                            \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                          \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                                        \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                          \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                          \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                        \
    X(PFNGLUNIFORM4IVPROC, Uniform4iv)                                                        \
    X(PFNGLGENQUERIESPROC, GenQueries)                                                        \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                                  \
    X(PFNGLBEGINQUERYPROC, BeginQuery)                                                        \
    X(PFNGLENDQUERYPROC, EndQuery)                                                            \
    X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)                                          \
    X(PFNGLFLUSHPROC, Flush)                                                                  \
    X(PFNGLFINISHPROC, Finish)

// Entry points that may be missing (extensions or later versions).
#define VK2_GL_OPTIONAL_FUNCTIONS(X)                                                          \
    X(PFNGLCLIPCONTROLPROC, ClipControl)                                                      \
    X(PFNGLPUSHDEBUGGROUPPROC, PushDebugGroup)                                                \
    X(PFNGLPOPDEBUGGROUPPROC, PopDebugGroup)                                                  \
    X(PFNGLGETINTERNALFORMATIVPROC, GetInternalformativ)                                      \
    X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)

// Load overwrites the table in place with no lock, so it must not run while another thread calls
// through it. The has flags are set near the end of a successful Load; after a failed one they
// still hold the values of the Load before, so read loaded first.
struct Api {
// Expands to one member per list line: X(PFNGLFLUSHPROC, Flush) becomes an Entry called Flush that
// starts with a null pointer and the name "glFlush". Load later changes the pointer alone.
#define VK2_GL_DECLARE(type, name) Entry<type> name{nullptr, "gl" #name};
    VK2_GL_FUNCTIONS(VK2_GL_DECLARE)
    VK2_GL_OPTIONAL_FUNCTIONS(VK2_GL_DECLARE)
#undef VK2_GL_DECLARE
    bool loaded = false;
    // True when glClipControl was found and the context is GL 4.5 or later or lists
    // GL_ARB_clip_control. Test it before calling ClipControl, which may be null.
    bool hasClipControl = false;
    // Needs both the push and the pop function, so that a group once opened can also be closed,
    // and then GL 4.3 or GL_KHR_debug.
    bool hasDebug = false;
    bool hasInternalFormatQuery = false;
    // Rests on the extension alone, since no core version of GL includes S3TC.
    bool hasS3tc = false;
    // GL 4.6 took anisotropic filtering into core; before that either the EXT or the ARB extension
    // will do.
    bool hasAnisotropy = false;
    // From GL 4.4 on, or through the ARB or EXT mirror clamp extension. It stands for a texture
    // wrap mode and not for a function, so there is no pointer to test.
    bool hasMirrorClampToEdge = false;
};

// The entry points, shared by every context of the process. Load needs a
// current context (it is called after each context is created); it returns
// false and names the first missing required function in *missing.
extern Api api;
// missing may be null when the caller does not want the name. The string stored there is a literal
// and stays valid. On success it is left untouched, so it tells nothing unless the result is
// false.
bool Load(const char** missing);
// Compares the name with the context's extensions one by one, so ask once and keep the answer, as
// the has flags do. It needs GetIntegerv and GetStringi loaded and a context current. The name has
// to match in full, with its GL_ prefix.
bool HasExtension(const char* name);

// Every context of the layer is created, made current, swapped and deleted
// through these, so that the thread check knows which thread holds which
// context. CreateContext leaves the new context current on the caller.
SDL_GLContext CreateContext(SDL_Window* window);
// False (SDL's error logged) when SDL refuses; with the check on, making
// current a context another thread holds fails loudly first.
bool MakeContextCurrent(SDL_Window* window, SDL_GLContext context);
// Null is ignored. The record is cleared for reuse, so a different thread that still had the
// context current fails its next check.
void DeleteContext(SDL_GLContext context);
void SwapWindow(SDL_Window* window);
// SDL applies the interval to the current context, so one has to be current on the calling thread.
void SetSwapInterval(int interval);

}  // namespace vk2::plat::gl
