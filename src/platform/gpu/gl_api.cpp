#include "platform/gpu/gl_api.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace vk2::plat::gl {

Api api;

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
#define VK2_GL_LOAD(type, name)                                                        \
    api.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));             \
    if (!api.name) {                                                                   \
        if (missing) *missing = "gl" #name;                                            \
        return false;                                                                  \
    }
    VK2_GL_FUNCTIONS(VK2_GL_LOAD)
#undef VK2_GL_LOAD
#define VK2_GL_LOAD_OPTIONAL(type, name) \
    api.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    VK2_GL_OPTIONAL_FUNCTIONS(VK2_GL_LOAD_OPTIONAL)
#undef VK2_GL_LOAD_OPTIONAL

    GLint major = 0, minor = 0;
    api.GetIntegerv(GL_MAJOR_VERSION, &major);
    api.GetIntegerv(GL_MINOR_VERSION, &minor);
    int version = major * 10 + minor;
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
