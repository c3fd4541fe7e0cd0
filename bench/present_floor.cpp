// The floor of a frame's present: a bare SDL2 window with a GL 3.3 core
// context of the game's size and attributes that, each frame, clears a
// texture of the window's size, draws it into the window by texel fetch with
// its rows turned (as the game's present does) and swaps. It prints the
// frame rate from the second second on. Built with the benchmarks:
//
//   DISPLAY=:99 SDL_VIDEODRIVER=x11 build/bench/present_floor [--seconds 8] [--clear-only] [--blit]
//
// --clear-only clears the window and swaps (no texture); --blit copies the
// texture with a flipped glBlitFramebuffer instead of the draw.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The program measures how fast a window can be filled and swapped when almost nothing is
// rendered. It creates the window, texture, framebuffer and shader program once, then repeats
// clear, copy and swap until the time is up, with the options choosing how the image reaches the
// window. Frames of roughly the first two seconds count as warm-up and stay out of the printed
// rate. Bad arguments return 2 and failed setup returns 1, each with a message on stderr.
const char* kVertex =
    "#version 330 core\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
// Texel fetch reads exact pixels without filtering. The row is mirrored: at height 768, window row
// 0 reads texture row 767.
const char* kPixel =
    "#version 330 core\n"
    "uniform sampler2D image;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "    ivec2 size = textureSize(image, 0);\n"
    "    ivec2 at = ivec2(gl_FragCoord.xy);\n"
    "    colour = texelFetch(image, ivec2(at.x, size.y - 1 - at.y), 0);\n"
    "}\n";
}  // namespace

int main(int argc, char** argv) {
    int seconds = 8;
    bool clearOnly = false, blit = false;
    for (int i = 1; i < argc; ++i) {
        // A trailing --seconds without a value fails the second test and ends up as an unknown
        // argument. Text that is not a number becomes 0, which the minimum below rejects.
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--clear-only")) clearOnly = true;
        else if (!std::strcmp(argv[i], "--blit")) blit = true;
        else {
            std::fprintf(stderr, "present_floor: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // Counting starts after two seconds, so three leave about one second to measure.
    if (seconds < 3) {
        std::fprintf(stderr, "present_floor: --seconds must be at least 3\n");
        return 2;
    }
    const int w = 1024, h = 768;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
        return 1;
    }
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("present_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_OPENGL);
    // A failed window skips the context creation, so one check covers both failures.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "present_floor: %s\n", SDL_GetError());
        return 1;
    }
    // Without this the swap could wait for the display's refresh, and the result would be the
    // refresh rate.
    SDL_GL_SetSwapInterval(0);
    GLuint texture = 0, fbo = 0, vao = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer reserves storage only; the clear in each frame supplies the contents.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps. Limiting the texture to level 0 makes it
    // complete with the one level it has.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), ps = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &kVertex, nullptr);
    glShaderSource(ps, 1, &kPixel, nullptr);
    glCompileShader(vs);
    glCompileShader(ps);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    GLint linked = 0;
    // A shader that failed to compile also makes the link fail, so this one check covers all three
    // steps.
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::fprintf(stderr, "present_floor: the present's program does not link\n");
        return 1;
    }
    // The vertices come from gl_VertexID and need no buffers, but a core profile still requires a
    // bound vertex array to draw.
    glGenVertexArrays(1, &vao);
    const Uint32 start = SDL_GetTicks();
    Uint32 mark = 0;
    // -1 means that the warm-up is still running.
    long frames = 0, markFrames = -1;
    while (SDL_GetTicks() - start < Uint32(seconds) * 1000u) {
        SDL_Event e;
        // Events are drained and ignored, so a request to close the window does not end the run.
        while (SDL_PollEvent(&e)) {
        }
        // Red switches between 0 and 0.5, so successive frames differ.
        glClearColor(float(frames & 1) * 0.5f, 0.2f, 0.3f, 1.0f);
        if (clearOnly) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glClear(GL_COLOR_BUFFER_BIT);
            if (blit) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                // The destination runs from h down to 0, which turns the rows over during the
                // copy.
                glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            } else {
                // The window must be the target before the draw, because sampling a texture while
                // rendering into it is undefined.
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glUseProgram(program);
                glBindVertexArray(vao);
                glBindTexture(GL_TEXTURE_2D, texture);
                glViewport(0, 0, w, h);
                // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3): one triangle that
                // covers the whole window.
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        }
        SDL_GL_SwapWindow(window);
        ++frames;
        // The mark is taken once, after a swap, so time and frame count start at the same point.
        // With 400 frames at the mark and 1600 at the end 6000 ms later, the rate is 200.
        if (markFrames < 0 && SDL_GetTicks() - start >= 2000) {
            mark = SDL_GetTicks();
            markFrames = frames;
        }
    }
    const double ms = double(SDL_GetTicks() - mark);
    std::printf("present_floor: %s, %.1f frames/s\n", clearOnly ? "clear and swap" : blit ? "texture blitted" : "texture drawn",
                ms > 0 ? double(frames - markFrames) * 1000.0 / ms : 0.0);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
